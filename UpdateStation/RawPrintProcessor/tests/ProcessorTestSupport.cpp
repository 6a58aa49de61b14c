/*
 * Gives a test its own trace setting and a way to read back what was traced. The constructor
 * writes the switch and makes the processor forget the value it remembered; the log is then read
 * from the file anew at each query, so a query sees lines written since the last one.
 */
#include "ProcessorTestSupport.h"

#include "kyvprn/processor/raw/Allocator.h"

#include "platform/Registry.h"

#include <fstream>
#include <sstream>

namespace rawtest {
namespace {
constexpr const char* kSwitchKey = "Software\\Kyvern Duvo Printer";
} // namespace

// The value is written before the switch is forgotten, so that the next trace finds the new one.
// The 64-bit parameter leaves room for a negative "not set" beside the full DWORD range.
ProcessorRoot::ProcessorRoot(int64_t trace) {
    using namespace platform::registry;
    if (trace >= 0) {
        SetDword(Root::LocalMachine, kSwitchKey, "KASDRVK", static_cast<uint32_t>(trace));
    }
    kyvprn::processor::raw::Allocator::forgetTraceSwitchForTesting();
}

// Runs while root_ still exists, and keeps this test's switch from carrying over into the next
// test.
ProcessorRoot::~ProcessorRoot() {
    kyvprn::processor::raw::Allocator::forgetTraceSwitchForTesting();
}

std::vector<std::string> ProcessorRoot::debugLines() const {
    std::vector<std::string> lines;
    std::istringstream in(readFile(root_.Path() + "/log/debug.log"));
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

bool ProcessorRoot::logged(const std::string& text) const {
    for (const auto& line : debugLines()) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// A file that cannot be opened gives an empty string, so debugLines returns no lines before a log
// exists.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace rawtest
