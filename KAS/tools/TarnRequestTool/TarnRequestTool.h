#pragma once
// TarnRequestTool: sends one request, read from a file, to the framework service over TCP or its named pipe,
// and writes the service's answer unchanged to another file. It does not look into either.
//
// Where this tool goes its own way, and why:
// - Over TCP the answer is read until the answer size is reached or the service closes the connection, not in
//   one receive: an answer that arrives in pieces would otherwise be cut. A service that closes without a
//   byte has not answered: "Error socket answer", exit code 2 (no empty output file is written).
// - A command line without "-i" or "-o" ends with 1 and the "missing argment" warning of that option, rather
//   than with a file failure (2) later on.
// - A value longer than 1023 characters (the tool's text buffers) ends with 1 rather than being cut.
// - An empty input file also says so on standard error ("Empty input file: nothing to send"; exit code 2).
// - The messages of a file, address or pipe that cannot be used name it and say why ("Unable to open input file:
//   NAME (No such file or directory)"); an error answer is written as it came and also shown on standard error.
// - "--help" (or "-h") alone shows the usage with this machine's addresses and ends with 0.
// - A user outside the group kyvern is told so before the pipe is tried (exit code 3); over TCP the service
//   itself answers such a user with its access error.
#include <string>
#include <vector>

namespace tarnrequest {

enum ExitCode : int {
    kExitDone = 0,        // answer written
    kExitCommandLine = 1, // command-line error
    kExitFailure = 2,     // transport or file failure
    kExitNotMember = 3,   // the machine's pipes refused the user: not in the group kyvern
};

class TarnRequestTool {
public:
    // Runs one command line (programPath as typed, then the arguments) and returns the exit code. Blocks for
    // the service's answer. Never throws.
    int Run(const std::string& programPath, const std::vector<std::string>& args);
};

} // namespace tarnrequest
