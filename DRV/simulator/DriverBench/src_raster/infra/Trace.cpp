/*
 * Holds the process-wide trace state, loads it from the registry on first use and delivers
 * finished lines to a sink or the debug output. isEnabled and dumpPages both trigger the pending
 * read, so either may be called first. Dump files are numbered per kind: a caller asks for a path,
 * writes the file, then commits it.
 */
#include "infra/Trace.h"

#include "platform/DebugOutput.h"
#include "platform/MachineRoot.h"
#include "platform/Path.h"
#include "platform/Registry.h"

namespace kyvgdi {
namespace {
constexpr const char* kSwitchKey = "Software\\Kyvern Duvo Printer";
constexpr const char* kSwitchValue = "KASDRVK";
constexpr uint32_t kDumpThreshold = 200;
constexpr size_t kMaxLineCharacters = 2023; // a 2024-character buffer with its terminator
constexpr const char* kDumpFolder = "tmp";
constexpr const char* kInputPageTemplate = "kyvx0page%d.bmp";
constexpr const char* kResizedPageTemplate = "kyvx0_resized_page%d.bmp";

bool gEnabled = false;
bool gPending = true;
bool gDumpPages = false;
int gCounters[2] = {0, 0};
std::function<void(const std::string&)> gSink;

void readSwitch() {
    // Cleared before the read, so an absent value leaves tracing off and is not looked up again.
    gPending = false;
    uint32_t value = 0;
    if (platform::registry::GetDword(platform::registry::Root::LocalMachine, kSwitchKey, kSwitchValue, &value) != 0) {
        return;
    }
    // A value of 50 turns on lines only, 200 turns on lines and dumps.
    gDumpPages = value >= kDumpThreshold;
    gEnabled = value != 0;
}

// Cuts UTF-8 text after max code points.
std::string cutCharacters(const std::string& text, size_t max) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so the cut
        // falls before a lead byte. With max 2, the four bytes of "aéb" are cut to the three bytes
        // of "aé".
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (count == max) {
                return text.substr(0, i);
            }
            ++count;
        }
    }
    return text;
}
} // namespace

bool Trace::isEnabled() {
    if (gPending) {
        readSwitch();
    }
    return gEnabled;
}

void Trace::enableTrace() {
    gEnabled = true;
    // Without this, the next isEnabled would read the registry and could switch the lines off
    // again.
    gPending = false;
    gDumpPages = false;
}

bool Trace::dumpPages() {
    if (gPending) {
        readSwitch();
    }
    return gDumpPages;
}

std::string Trace::nextDumpPath(DumpKind kind) {
    const std::string folder = platform::JoinPath(platform::DataFolder(), kDumpFolder);
    platform::MakeFolders(folder);
    const char* name = kind == DumpKind::InputPage ? kInputPageTemplate : kResizedPageTemplate;
    // Using the counter does not advance it, so the same path comes back until commitDump is
    // called.
    return platform::JoinPath(folder, platform::WinFormat(name, gCounters[static_cast<int>(kind)]));
}

int Trace::dumpCounter(DumpKind kind) {
    return gCounters[static_cast<int>(kind)];
}

void Trace::commitDump(DumpKind kind) {
    ++gCounters[static_cast<int>(kind)];
}

void Trace::write(const std::string& formatted) {
    // The cut comes before the line ending is dropped, so "\r\n" counts towards the limit.
    std::string line = cutCharacters(formatted, kMaxLineCharacters);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    if (gSink) {
        gSink(line);
        return;
    }
    platform::OutputDebugLine(line);
}

void Trace::setSink(std::function<void(const std::string&)> sink) {
    gSink = std::move(sink);
}

void Trace::resetForTesting() {
    gEnabled = false;
    gPending = true;
    gDumpPages = false;
    // The sink is not touched here; a test clears it through setSink.
    gCounters[0] = gCounters[1] = 0;
}

} // namespace kyvgdi
