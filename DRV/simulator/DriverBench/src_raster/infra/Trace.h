#pragma once
// The engine's debug trace and the switch behind it. Lines go to the debug output of the platform layer
// (<root>/log/debug.log). The switch is the DWORD "KASDRVK" under HKEY_LOCAL_MACHINE\Software\Kyvern Duvo
// Printer, read once per process at the first trace: 0 or absent = off, 1..199 = trace lines, 200 and up =
// trace lines and bitmap dumps. "-v" (enableTrace) switches the lines on without reading it (no dumps).
// Formats are in the wide printf dialect ("%S" is narrow text). Process-wide state, one engine thread.
#include "platform/WinFormat.h"

#include <functional>
#include <string>

namespace kyvgdi {

class Trace {
public:
    enum class DumpKind { InputPage = 0, ResizedPage = 1 };

    // True when trace lines are on; reads the switch on the first call.
    static bool isEnabled();
    // Lines on, switch never read, no dumps.
    static void enableTrace();
    // Bitmap dumps on (reads the switch when still pending).
    static bool dumpPages();
    // Path of the next dump of a kind ("<data>/tmp/kyvx0page%d.bmp", "<data>/tmp/kyvx0_resized_page%d.bmp"),
    // formatted with the kind's counter; commitDump increments that counter after a dump.
    static std::string nextDumpPath(DumpKind kind);
    static int dumpCounter(DumpKind kind);
    static void commitDump(DumpKind kind);

    // Writes one formatted line (cut at 2023 characters); the trailing "\r\n" is dropped.
    static void write(const std::string& line);

    // Tests: receive every line instead of the debug output (empty function: back to the debug output), and
    // forget the switch so that the next trace reads it again.
    static void setSink(std::function<void(const std::string&)> sink);
    static void resetForTesting();
};

// Formats and writes a trace line when the trace is on; nothing is formatted otherwise.
template <typename... Args> void trace(const char* format, const Args&... args) {
    if (!Trace::isEnabled()) {
        return;
    }
    Trace::write(platform::WinFormatW(std::string(format), args...));
}

} // namespace kyvgdi
