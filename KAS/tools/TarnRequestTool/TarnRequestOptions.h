#pragma once
// The command line of TarnRequestTool: -i file1 {-s ip:port|-p pipe} [-a size] -o file2.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnrequest {

enum class Transport { kNone, kTcp, kPipe };

struct TarnRequestOptions {
    std::string inputFile;
    std::string serverAddress; // IPv4 address and port joined by a colon
    std::string pipeName;      // "\\.\pipe\NAME"
    uint32_t answerSize = 4096;
    std::string outputFile;
    Transport transport = Transport::kNone; // the last of -s and -p given
};

// Longest text of one argument, in bytes (the tool keeps its texts in buffers of 1024 characters).
constexpr size_t kMaxArgumentText = 1023;

enum class ParseStatus { kOk, kError };

// Reads the arguments (without the program name). Warnings and the usage go to standard output, the missing
// transport message to standard error, as the tool prints them; programPath names the tool in the usage an
// unknown option prints. kError means exit code 1. Never throws.
ParseStatus ParseTarnRequestArguments(const std::vector<std::string>& args, const std::string& programPath,
                                      TarnRequestOptions* options);

// The usage text with the given tool name.
void PrintTarnRequestUsage(const std::string& toolName);

// "--help", "-h", "-?" or "/?" alone: the usage and exit code 0, without the argument-length warning.
bool IsHelpRequest(const std::vector<std::string>& args);

} // namespace tarnrequest
