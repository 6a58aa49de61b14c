#pragma once
// TarnRequestTool: sends one request, read from a file, to the framework service over TCP or its named pipe,
// and writes the service's answer unchanged to another file. It does not look into either.
#include <string>
#include <vector>

namespace tarnrequest {

enum ExitCode : int {
    kExitDone = 0,        // answer written
    kExitCommandLine = 1, // command-line error
    kExitFailure = 2,     // transport or file failure
};

class TarnRequestTool {
public:
    // Runs one command line (programPath as typed, then the arguments) and returns the exit code. Blocks for
    // the service's answer. Never throws.
    int Run(const std::string& programPath, const std::vector<std::string>& args);
};

} // namespace tarnrequest
