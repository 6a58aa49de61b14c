/*
 * Starts an emulator process on a random loopback address, trying up to five addresses, and then
 * connects the control channel to it.
 */
#include "LoopbackEmulator.h"

#include <random>

namespace tooltest {

std::string RandomLoopbackHost() {
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> part(1, 254);
    return "127." + std::to_string(part(generator)) + "." + std::to_string(part(generator)) + "." +
           std::to_string(part(generator));
}

bool LoopbackEmulator::Start() {
    for (int attempt = 0; attempt < 5; ++attempt) {
        kyvemu::EmulatorProcessOptions options;
        host_ = RandomLoopbackHost();
        options.listen = host_ + ":9100";
        process_ = std::make_unique<kyvemu::EmulatorProcess>(options);
        if (!process_->Start()) {
            // The next pass replaces process_, so after five failures lastError_ holds the text of
            // the last try alone.
            lastError_ = process_->LastError() + " " + process_->ErrorOutput();
            continue;
        }
        if (!control_.Connect(process_->ControlPath())) {
            lastError_ = control_.LastError();
            // A failed connection ends the call without another try.
            return false;
        }
        return true;
    }
    return false;
}

} // namespace tooltest
