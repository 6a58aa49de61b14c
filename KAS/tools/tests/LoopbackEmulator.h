#pragma once
// A virtual printer on a loopback address of its own at port 9100 (127.a.b.c picked at random per test), so
// tests that run at once never meet on one printer.
#include "emulator/EmulatorControl.h"
#include "emulator/EmulatorProcess.h"

#include <memory>
#include <string>

namespace tooltest {

// A random loopback address 127.a.b.c (a, b, c from 1 to 254).
std::string RandomLoopbackHost();

class LoopbackEmulator {
public:
    // Starts the emulator on a random 127.a.b.c:9100 (another address when that one is taken) and connects
    // its control channel. False with LastError() when it cannot.
    bool Start();

    const std::string& Host() const { return host_; }
    // "127.a.b.c:9100".
    std::string Address() const { return host_ + ":9100"; }
    kyvemu::EmulatorControl& Control() { return control_; }
    const std::string& LastError() const { return lastError_; }

private:
    std::unique_ptr<kyvemu::EmulatorProcess> process_;
    kyvemu::EmulatorControl control_;
    std::string host_;
    std::string lastError_;
};

} // namespace tooltest
