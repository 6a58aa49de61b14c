/*
 * Starts lpadmin in the background to add or delete print queues on the server chosen with
 * SetCupsQueueServer. Both operations go through RunLpadmin, which does nothing while the server
 * is empty, so the server must be set first. A failed start goes to the debug output; what lpadmin
 * itself reports goes only to its log file.
 */
#include "CupsQueues.h"

#include "platform/DebugOutput.h"
#include "platform/MachineRoot.h"
#include "platform/Process.h"

#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace kyvipp {
namespace {

std::mutex serverMutex;
std::string queueServer;

const char* Lpadmin() {
    for (const char* path : {"/usr/sbin/lpadmin", "/usr/bin/lpadmin"}) {
        struct stat info {};
        if (::stat(path, &info) == 0) {
            return path;
        }
    }
    return nullptr;
}

void RunLpadmin(std::vector<std::string> arguments) {
    std::string server;
    {
        // Copied so that the lock is not held while the process starts.
        std::lock_guard<std::mutex> lock(serverMutex);
        server = queueServer;
    }
    const char* lpadmin = Lpadmin();
    if (server.empty() || lpadmin == nullptr) {
        return;
    }
    std::vector<std::string> argv = {lpadmin};
    // "yes" needs no -h, as lpadmin then uses its default server; "localhost:8631" gives "lpadmin
    // -h localhost:8631 -p ...".
    if (server != "yes") {
        argv.push_back("-h");
        argv.push_back(server);
    }
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    platform::ProcessOptions options;
    options.detached = true;
    options.outputFile = platform::LogFolder() + "/kyvipp-cups.log";
    uint32_t error = 0;
    if (!platform::Process::Start(argv, options, &error)) {
        platform::OutputDebugLine("kyvipp: cannot start lpadmin (error " + std::to_string(error) + ")");
    }
}

} // namespace

void SetCupsQueueServer(const std::string& server) {
    std::lock_guard<std::mutex> lock(serverMutex);
    queueServer = server == "no" ? "" : server;
}

void AddCupsQueue(const std::string& queue, const std::string& description, const std::string& uri) {
    RunLpadmin({"-p", queue, "-D", description, "-v", uri, "-m", "everywhere", "-E"});
}

void DeleteCupsQueue(const std::string& queue) {
    RunLpadmin({"-x", queue});
}

} // namespace kyvipp
