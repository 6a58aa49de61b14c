#pragma once
// Runs a built tool to its end for a test, with its standard output and standard error captured apart.
#include <map>
#include <string>
#include <vector>

namespace tooltest {

struct ToolResult {
    int exitCode = -1; // -1: killed after the time-out
    std::string out;
    std::string err;
    long elapsedMs = 0;
};

// Runs build/bin/<tool> with the arguments and the test's environment plus extraEnv; kills it after timeoutMs.
ToolResult RunTool(const std::string& tool, const std::vector<std::string>& args, int timeoutMs = 20000,
                   const std::map<std::string, std::string>& extraEnv = {});

// build/bin/<tool>.
std::string ToolPath(const std::string& tool);

// A file's whole contents ("" when it cannot be read).
std::string ReadFileBytes(const std::string& path);
// Writes the bytes to the file; true on success.
bool WriteFileBytes(const std::string& path, const std::string& bytes);

} // namespace tooltest
