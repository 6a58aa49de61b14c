/*
 * Runs the emulator as a child process whose files lie in a temporary folder of its own. Start
 * forks, learns through a pipe whether the program could be executed, and then polls the ready
 * file for the address. A pid_ above 0 means a child not yet collected; Reap collects it and keeps
 * its exit code, and IsRunning, WaitForExit and Stop build on that. The folder and its paths
 * outlive the child, so its error output can still be read.
 */
#include "emulator/EmulatorProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <limits.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace kyvemu {

namespace {

// How often a wait looks again at the ready file or the child.
constexpr auto kPollStep = std::chrono::milliseconds(5);

bool IsExecutable(const std::string& path) {
    return !path.empty() && ::access(path.c_str(), X_OK) == 0;
}

std::string ProgramFolder() {
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so the path is built from the length it returns.
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0) {
        return std::string();
    }
    std::string path(buffer, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A file that cannot be opened gives empty text, which Start takes as not ready yet.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Works one level deep: a subfolder would stay, and the folder with it, since rmdir removes only
// empty ones.
void RemoveFolder(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir != nullptr) {
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") {
                ::unlink((folder + "/" + name).c_str());
            }
        }
        ::closedir(dir);
    }
    ::rmdir(folder.c_str());
}

} // namespace

EmulatorProcess::EmulatorProcess(EmulatorProcessOptions options) : options_(std::move(options)) {}

EmulatorProcess::~EmulatorProcess() {
    // The child goes first, because it may still write into the folder removed next.
    Stop(3000);
    if (!folder_.empty()) {
        RemoveFolder(folder_);
    }
}

// The test folder from the environment comes first, then the running program's own folder. The
// last choice is returned unchecked; Start finds out whether it can be executed.
std::string EmulatorProcess::DefaultProgram() {
    const char* binDir = std::getenv("KYV_TEST_BIN_DIR");
    if (binDir != nullptr && IsExecutable(std::string(binDir) + "/kyvern-emulator")) {
        return std::string(binDir) + "/kyvern-emulator";
    }
    std::string folder = ProgramFolder();
    if (IsExecutable(folder + "/kyvern-emulator")) {
        return folder + "/kyvern-emulator";
    }
    return folder + "/../bin/kyvern-emulator";
}

// Can be called again once the earlier child was collected; the folder is then used again.
bool EmulatorProcess::Start() {
    if (pid_ > 0) {
        lastError_ = "already started";
        return false;
    }
    std::string program = options_.program.empty() ? DefaultProgram() : options_.program;
    if (!IsExecutable(program)) {
        lastError_ = "emulator program not found or not executable: " + program;
        return false;
    }
    if (folder_.empty()) {
        // Unix socket paths are short (108 bytes): keep the folder near the root.
        const char* tmp = std::getenv("TMPDIR");
        // A base of at most 59 characters, 14 for the folder and 8 for "/control" make 81, well
        // within a socket path.
        std::string base = (tmp != nullptr && std::strlen(tmp) > 0 && std::strlen(tmp) < 60) ? tmp : "/tmp";
        std::string pattern = base + "/kyvemu.XXXXXX";
        // mkdtemp writes the chosen name over the X characters, so it needs a writable copy that
        // ends in zero.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) == nullptr) {
            lastError_ = "cannot make a temporary folder under " + base + ": " + std::strerror(errno);
            return false;
        }
        folder_ = name.data();
    }
    // These names are the same at each start, so an old ready file is removed before the fork;
    // otherwise the wait below would take the earlier run's address.
    readyFile_ = folder_ + "/ready";
    controlPath_ = folder_ + "/control";
    errorFile_ = folder_ + "/stderr.log";
    ::unlink(readyFile_.c_str());

    std::vector<std::string> args = {program,      "--listen",     options_.listen, "--control",
                                     controlPath_, "--ready-file", readyFile_};
    if (!options_.profile.empty()) {
        args.push_back("--profile");
        args.push_back(options_.profile);
    }
    if (!options_.journalFile.empty()) {
        args.push_back("--journal");
        args.push_back(options_.journalFile);
    }
    args.insert(args.end(), options_.extraArgs.begin(), options_.extraArgs.end());
    std::vector<char*> argv;
    for (auto& arg : args) {
        // Points into the strings of args, which must not change from here until the child has
        // used them.
        argv.push_back(&arg[0]);
    }
    argv.push_back(nullptr);

    std::string outFile = folder_ + "/stdout.log";
    // Everything the child needs is made here: after the fork it only makes system calls.
    int errorPipe[2];
    // Close-on-exec is what reports success: a working execve closes the child's end and the
    // parent reads nothing, while a failure sends its errno.
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
        lastError_ = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        lastError_ = std::string("cannot fork: ") + std::strerror(errno);
        ::close(errorPipe[0]);
        ::close(errorPipe[1]);
        return false;
    }
    if (pid == 0) {
        // The emulator ends with its starter, however that ends (a test killed part way leaves no printer).
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the starter ended before prctl took effect, the signal would never come; a changed
        // parent shows that case.
        if (::getppid() != parent) {
            ::_exit(127);
        }
        const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int err = ::open(errorFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // dup2 leaves close-on-exec off on 0, 1 and 2, so these three stay open in the emulator
        // while the descriptors opened above close.
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) {
            const int error = errno;
            (void)!::write(errorPipe[1], &error, sizeof(error));
            ::_exit(127);
        }
        ::execve(program.c_str(), argv.data(), environ);
        const int error = errno;
        (void)!::write(errorPipe[1], &error, sizeof(error));
        ::_exit(127);
    }
    ::close(errorPipe[1]);
    int startError = 0;
    ssize_t got;
    // Ends only when no write end is open, which is why the parent has just closed its own.
    do {
        got = ::read(errorPipe[0], &startError, sizeof(startError));
    } while (got < 0 && errno == EINTR);
    ::close(errorPipe[0]);
    if (got == sizeof(startError)) {
        // The child that failed to start is collected here, as pid_ was never set and Reap would
        // not see it.
        int status = 0;
        ::waitpid(pid, &status, 0);
        lastError_ = "cannot start " + program + ": " + std::strerror(startError);
        return false;
    }
    pid_ = pid;
    exitCode_ = -1;

    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.readyTimeoutMs);
    while (true) {
        std::string ready = ReadFile(readyFile_);
        // The line end shows that the address was written completely; without it the file is read
        // again.
        if (!ready.empty() && ready.back() == '\n') {
            address_ = ready.substr(0, ready.size() - 1);
            // The last colon splits host from port: "localhost:4000" gives "localhost" and 4000,
            // and colons within the host stay there.
            size_t colon = address_.rfind(':');
            host_ = address_.substr(0, colon);
            port_ = static_cast<uint16_t>(std::atoi(address_.c_str() + colon + 1));
            return true;
        }
        if (Reap(false)) {
            lastError_ = "the emulator ended with exit code " + std::to_string(exitCode_) +
                         " before it was ready: " + ErrorOutput();
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            lastError_ = "the emulator was not ready within " + std::to_string(options_.readyTimeoutMs) + " ms";
            // With 0 the child gets a single look after SIGTERM and is then killed. Stop leaves
            // lastError_ alone.
            Stop(0);
            return false;
        }
        std::this_thread::sleep_for(kPollStep);
    }
}

// True means that no child is left, also when none was started. With wait set it blocks until the
// child ends.
bool EmulatorProcess::Reap(bool wait) {
    if (pid_ <= 0) {
        return true;
    }
    int status = 0;
    pid_t done;
    do {
        done = ::waitpid(pid_, &status, wait ? 0 : WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done == 0) {
        return false;
    }
    if (done == pid_) {
        // An end by signal becomes 128 plus its number, so SIGKILL gives 137.
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // Cleared at once, since the system may give the number to another process, which Stop must
    // not signal.
    pid_ = -1;
    return true;
}

bool EmulatorProcess::IsRunning() {
    return !Reap(false);
}

bool EmulatorProcess::WaitForExit(int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!Reap(false)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(kPollStep);
    }
    return true;
}

// True only for an exit code of 0, also when the child had already ended by itself; a child that
// had to be killed gives false.
bool EmulatorProcess::Stop(int timeoutMs) {
    if (pid_ <= 0) {
        return exitCode_ == 0;
    }
    ::kill(pid_, SIGTERM);
    if (!WaitForExit(timeoutMs)) {
        ::kill(pid_, SIGKILL);
        // Waits without a limit, because SIGKILL cannot be caught or ignored.
        Reap(true);
        return false;
    }
    return exitCode_ == 0;
}

std::string EmulatorProcess::ErrorOutput() const {
    return errorFile_.empty() ? std::string() : ReadFile(errorFile_);
}

} // namespace kyvemu
