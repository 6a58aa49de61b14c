/*
 * Turns the tracks set on the owned command into one byte block. A caller asks getMagBufferSize
 * for the length, provides that much memory and passes it to getMagBuffer, which writes the block
 * and then swaps in an empty command. The size has to be asked first, since afterwards it is 0.
 * Both methods count with payloadSize, so the counted and the written layout must change together.
 */
#include "magnetic/MagCommandParserManager.h"

#include "infra/Trace.h"
#include "platform/WinFormat.h"

#include <cstring>

namespace kyvgdi {
namespace {
constexpr int kMagSync = 7;

size_t payloadSize(const StdLMagCommand& command) {
    size_t n = 0;
    for (int t = 1; t <= StdLMagCommand::kTracks; ++t) {
        if (command.length(t) > 0) {
            // The 6 extra bytes are ESC, the three of "Dm;", the semicolon after the first data
            // byte, and CR.
            n += command.length(t) + 6;
        }
    }
    return n;
}
} // namespace

MagCommandParserManager::MagCommandParserManager() : command_(std::make_unique<StdLMagCommand>()) {
    trace("[KYVERN UNIDRIVER][Object LifeLine] +MagCommandParserManager (%lx)\r\n", this);
}

MagCommandParserManager::~MagCommandParserManager() {
    cleanUp();
    trace("[KYVERN UNIDRIVER][Object LifeLine] -MagCommandParserManager (%lx)\r\n", this);
}

size_t MagCommandParserManager::getMagBufferSize() const {
    const size_t n = payloadSize(*command_);
    if (n == 0) {
        return 0;
    }
    // 22 is two Psync sequences of 11 bytes, which holds while kMagSync has one digit. One track
    // of 10 bytes gives n = 16, a 13-byte tag with Size=27, and 16 + 6 + 13 + 22 = 57.
    return n + 6 + platform::WinFormat("<MAG Size=%lu>", n + 11).size() + 22;
}

bool MagCommandParserManager::getMagBuffer(uint8_t* block) {
    if (block == nullptr) {
        return false;
    }
    const size_t n = payloadSize(*command_);
    trace("[KYVERN UNIDRIVER][MagCommandParserManager::getMagBuffer] MAG global : %d  (psync:%d)\r\n", n, 11);
    if (n > 0) {
        const std::string text =
            platform::WinFormat("\033Psync;%d;1\r<MAG Size=%lu>\033Psync;%d;0\r", kMagSync, n + 11, kMagSync);
        uint8_t* at = block;
        std::memcpy(at, text.data(), text.size());
        at += text.size();
        for (int t = 1; t <= StdLMagCommand::kTracks; ++t) {
            const size_t length = command_->length(t);
            if (length == 0) {
                continue;
            }
            const uint8_t* data = command_->track(t);
            *at++ = 0x1B;
            std::memcpy(at, "Dm;", 3);
            at += 3;
            *at++ = data[0];
            *at++ = ';';
            // Empty tracks were skipped above, so length - 1 cannot wrap.
            std::memcpy(at, data + 1, length - 1);
            at += length - 1;
            *at++ = 0x0D;
        }
        std::memcpy(at, "</MAG>", 6);
    }
    cleanUp();
    return true;
}

void MagCommandParserManager::cleanUp() {
    trace("[KYVERN UNIDRIVER][MagCommandParserManager::cleanUp] (ptr:%lx)\r\n", this);
    // The old command is destroyed here, so a pointer taken earlier from command() dangles.
    command_ = std::make_unique<StdLMagCommand>();
}

} // namespace kyvgdi
