/*
 * Frames command texts for the printer and turns its replies into text for the log; it keeps no
 * state and sends nothing itself.
 */
#include "BidiCom/PrinterCommand.h"

#include <cstdio>

namespace quillon {

size_t FormatCommand(const std::string& text, uint8_t* buffer) {
    if (buffer == nullptr || text.size() > kMaxCommandText) {
        return 0;
    }
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it
        // is unsigned they fail the second.
        if (c < 0x20 || c > 0x7E) {
            return 0;
        }
    }
    size_t n = 0;
    buffer[n++] = kCommandStart;
    for (const char c : text) {
        buffer[n++] = static_cast<uint8_t>(c);
    }
    buffer[n++] = kCommandEnd;
    // The longest text, 45 characters, puts CR at index 46 and this terminator at 47; the returned
    // 47 leaves the terminator out.
    buffer[n] = 0;
    return n;
}

std::string SessionCommandText(int32_t session) {
    char text[kCommandBufferSize];
    std::snprintf(text, sizeof(text), kCommandSetSession, static_cast<int>(session));
    return text;
}

std::u16string ReplyToWide(const uint8_t* reply, size_t length, size_t* converted) {
    std::u16string wide;
    for (size_t i = 0; reply != nullptr && i < length && wide.size() < kReplyBufferSize - 1; ++i) {
        if (reply[i] == 0) {
            break;
        }
        wide.push_back(reply[i] < 0x80 ? static_cast<char16_t>(reply[i]) : u'\uFFFD');
    }
    if (converted != nullptr) {
        *converted = wide.size();
    }
    return wide;
}

} // namespace quillon
