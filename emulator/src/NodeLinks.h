#pragma once
// What the printer's device nodes (the Unix-socket USB node and the pseudo-terminal node) share: links into the
// printer made as a TCP connection would make them, and the reads of a node's exchanges.
#include <chrono>
#include <cstddef>
#include <string>

namespace kyvemu {

class PrinterServer;

namespace nodelinks {

using Clock = std::chrono::steady_clock;

// Reads fd until its end, the deadline or the stop flag; false when it did not end in time.
bool ReadToEnd(int fd, int stopFd, Clock::time_point deadline, std::string* bytes);

// The length of the first whole answer (text, zero, the frame's length in 2 bytes big-endian, frame), or 0
// while it is not whole.
size_t WholeAnswerLength(const std::string& answer);

// A new link of the printer; our end of it, or -1 when the printer takes no link (switched off, too many).
int OpenLink(PrinterServer& printer);

// The printer's status, as a link half-closed at once gets it (empty when no link could be made).
std::string ReadStatus(PrinterServer& printer, int stopFd, int timeoutMs);

} // namespace nodelinks
} // namespace kyvemu
