/*
 * Runs a built tool as a child process and collects its exit code, output and elapsed time.
 * RunTool sends both output streams to temporary files, reads them back after the wait, when the
 * child object is gone, and then deletes them. It swaps descriptor 2 of the whole process while it
 * spawns, so runs must not overlap with other threads that write errors.
 */
#include "ToolRunner.h"

#include "ChildProcess.h"
#include "TempMachineRoot.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace tooltest {

namespace {

std::string TempFile() {
    // mkstemp writes the final name into this array and creates the file, so the name stays taken
    // after the descriptor is closed.
    char name[] = "/tmp/kyvtool.XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd >= 0) {
        ::close(fd);
    }
    return name;
}

} // namespace

ToolResult RunTool(const std::string& tool, const std::vector<std::string>& args, int timeoutMs,
                   const std::map<std::string, std::string>& extraEnv) {
    ToolResult result;
    const std::string outFile = TempFile();
    const std::string errFile = TempFile();
    const auto start = std::chrono::steady_clock::now();
    {
        // Standard error goes to its own file: the child's descriptor 2 is redirected around the spawn.
        const int saved = ::dup(2);
        // O_CLOEXEC holds for errFd alone: dup2 clears the flag on its copy, so the child keeps
        // descriptor 2 and writes to the file.
        const int errFd = ::open(errFile.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        ::dup2(errFd, 2);
        ::close(errFd);
        kyvtest::ChildProcess child(ToolPath(tool), args, extraEnv, outFile);
        ::dup2(saved, 2);
        ::close(saved);
        if (!child.Wait(timeoutMs, &result.exitCode)) {
            result.exitCode = -1;
        }
    }
    result.elapsedMs = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    result.out = ReadFileBytes(outFile);
    result.err = ReadFileBytes(errFile);
    ::unlink(outFile.c_str());
    ::unlink(errFile.c_str());
    return result;
}

std::string ToolPath(const std::string& tool) {
    return kyvtest::BinDir() + "/" + tool;
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace tooltest
