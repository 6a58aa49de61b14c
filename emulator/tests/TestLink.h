#pragma once
// A plain TCP client of the virtual printer for tests: sends bytes and reads answers as a link reader
// would (text, zero, two length bytes, frame).
#include <cstdint>
#include <string>

namespace emutest {

class TestLink {
public:
    TestLink() = default;
    ~TestLink();
    TestLink(const TestLink&) = delete;
    TestLink& operator=(const TestLink&) = delete;

    bool Connect(const std::string& host, uint16_t port);
    bool Send(const std::string& bytes);
    // ESC text CR.
    bool SendCommand(const std::string& text) { return Send("\x1b" + text + "\r"); }
    // One urgent (out-of-band) byte: a status request.
    bool SendUrgent();
    // Shuts the sending direction: the printer sees the client half-close.
    void HalfClose();
    // One answer with its frame (text, zero, length, frame); empty when none came within timeoutMs.
    std::string ReadAnswer(int timeoutMs = 5000);
    // One answer without frame (text and zero).
    std::string ReadTextAnswer(int timeoutMs = 5000);
    // True when nothing arrives within ms (the connection stays open).
    bool NothingFor(int ms);
    // True when the printer closes the connection within timeoutMs (what came before is in *rest).
    bool WaitClosed(int timeoutMs, std::string* rest = nullptr);

private:
    bool Fill(int timeoutMs);

    int fd_ = -1;
    std::string buffer_;
    bool closed_ = false;
};

// The reply text of an answer (up to its zero).
std::string ReplyText(const std::string& answer);

} // namespace emutest
