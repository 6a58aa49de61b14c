#pragma once
// What one KyvDiscovery command line asks for, the reader of the command line and the usage text.
#include <ostream>
#include <string>
#include <vector>

namespace kyvdiscovery {

constexpr const char* kDefaultGroup = "224.75.89.86";
constexpr int kDefaultPort = 9100;
constexpr int kDefaultTtl = 32;

struct DiscoveryOptions {
    std::string interface; // --interface: send through this local address only; empty: every interface
    std::string logName;   // --log, --verbose: "-" standard output, two or more characters a file, else no log
    bool list = false;     // --list: list the network interfaces and end
    int udpPort = kDefaultPort;
    int tcpPort = kDefaultPort;
    std::string group; // --group; the default group when still empty after parsing
    int delay = 0;     // --delay, milliseconds; 0 waits for the user
    int ttl = kDefaultTtl;
    bool refresh = false;  // --refresh: send the discovery request only
    std::string awakeHost; // --awake: the host to wake, empty for every printer ("all")
    bool awake = false;
};

// Reads the arguments (without the program name) from left to right; a later option overrides an earlier one.
// A port (--port, --uport) outside 1 to 65535 is a command-line error.
// False on a command-line error or the help option: the error's message line (if any) and then the usage have
// been written to out, and the program ends with exit code 1. programPath is the program as typed, for the usage.
bool ParseDiscoveryArguments(const std::vector<std::string>& args, const std::string& programPath,
                             DiscoveryOptions* options, std::ostream& out);

// Writes the usage text, one line at a time.
void PrintDiscoveryUsage(const std::string& programPath, std::ostream& out);

} // namespace kyvdiscovery
