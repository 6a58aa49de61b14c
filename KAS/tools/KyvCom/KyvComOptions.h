#pragma once
// What one KyvCom command line asks for, and the reader of the command line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kyvcom {

struct KyvComOptions {
    std::string printerName;        // -p: a spooler printer, used as given; empty: detect a suite printer
    std::string networkHost;        // -i: a network printer reached over TCP port 9100
    uint32_t timeoutMs = 30000;     // -t: time-out of the printer link's reads and writes
    std::string firmwareFile;       // -f, or the file part of -d
    std::string firmwareOutputFile; // -o: write the firmware block there instead of sending it
    std::string printFile;          // -b
    bool hasFirmwareTarget = false; // -d gave a target character
    char firmwareTarget = 0;
    std::string registryKey; // -r: "sync" or ROOT\sub-key
    bool readFlag = false;   // -read
    bool statusFlag = false; // -status
    bool blockFlag = false;  // -sendblk
    bool usbFlag = false;    // -usbprint
    std::string commandText; // a printer command text (without ESC and CR)
};

// Longest text of one item of the command line, in bytes.
constexpr size_t kMaxArgumentText = 255;

enum class ParseStatus {
    kOk,
    kUsage,   // an unknown option or an option without its value: print the usage, exit code 2
    kBadValue // a value that cannot be taken (too long, a time-out that is no number): *error says which
};

// Reads the arguments (without the program name) from left to right; a later value replaces an earlier one.
// Never throws; *error receives the reason of kBadValue (one line, no line end).
ParseStatus ParseKyvComArguments(const std::vector<std::string>& args, KyvComOptions* options, std::string* error);

} // namespace kyvcom
