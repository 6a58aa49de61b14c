/*
 * Carries out the two exchanges on a device's link and turns what comes back into a status record.
 * Both reset and stamp the record first, so a call that ends early leaves it not valid but with a
 * fresh time. Lengths reported by the link are cut to the buffer sizes before use.
 */
#include "LowComManager.h"

#include "printerstatus/RawStatus.h"
#include "printerstatus/StatusBuffer.h"

#include <cctype>
#include <cstring>

namespace KyvMclInternal {

namespace {

void ResetRecord(DeviceStatus* record) {
    record->ResetForReading();
    record->StampNow();
}

bool IsWhiteSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

} // namespace

LowComManager::LowComManager() = default;

LowComManager::~LowComManager() = default;

bool LowComManager::ReadStatus(const DeviceContext& context, uint32_t timeoutMs, DeviceStatus* record) const {
    ResetRecord(record);
    if (context.link == 0) {
        return false;
    }
    uint8_t buffer[printerstatus::kStatusBufferSize] = {};
    uint32_t length = 0;
    const bool read = ReadStatusExEx(context.link, buffer, sizeof buffer, &length, timeoutMs, context.StopEvents(),
                                     context.StopEventCount()) != 0;
    // Parse reads as many bytes as it is told, so the length must not pass the end of the buffer.
    if (length > sizeof buffer) {
        length = sizeof buffer;
    }
    const bool timedOut = printerstatus::StartsWithTimeOut(buffer, length);
    if (read || timedOut) {
        record->Parse(buffer, length);
    }
    // A read the link reports as good still fails here if its text is the time-out.
    return read && !timedOut;
}

bool LowComManager::WriteRead(const DeviceContext& context, const char* command, uint32_t length, char* answer,
                              uint32_t answerSize, int* answerLength, DeviceStatus* record, uint32_t timeoutMs) const {
    ResetRecord(record);
    *answerLength = 0;
    if (context.link == 0) {
        return false;
    }
    if (WriteTombleExEx(context.link, command, length, timeoutMs, context.StopEvents(), context.StopEventCount()) ==
        0) {
        return false;
    }
    uint8_t status[printerstatus::kStatusBufferSize] = {};
    uint32_t replyLength = 0;
    uint32_t statusLength = 0;
    const bool read = ReadWithStatus(context.link, answer, answerSize, &replyLength, status, sizeof status,
                                     &statusLength, timeoutMs, context.StopEvents(), context.StopEventCount()) != 0;
    // Keeps the last byte out of the text: with answerSize 16, a reported 16 becomes 15. Size 0 is
    // handled apart because 0 - 1 would wrap to a huge unsigned value.
    if (replyLength >= answerSize) {
        replyLength = answerSize > 0 ? answerSize - 1 : 0;
    }
    if (statusLength > sizeof status) {
        statusLength = sizeof status;
    }
    *answerLength = TrimAnswer(answer, static_cast<int>(replyLength));
    if (!read && !printerstatus::StartsWithTimeOut(status, statusLength)) {
        return false;
    }
    record->Parse(status, statusLength);
    return read;
}

// For two spaces, "OK", CR and LF with length 6, leading is 2, trailing is 2 and kept is 2; "OK"
// moves to the start and the other four bytes are zeroed.
int LowComManager::TrimAnswer(char* answer, int length) {
    if (answer == nullptr || length <= 0) {
        return 0;
    }
    int leading = 0;
    while (leading < length && answer[leading] != '\0' && IsWhiteSpace(answer[leading])) {
        ++leading;
    }
    int trailing = 0;
    // Stopping at leading keeps white space from being counted twice, so an answer of blanks alone
    // gives kept 0 and not a negative length.
    while (length - trailing > leading && answer[length - 1 - trailing] != '\0' &&
           IsWhiteSpace(answer[length - 1 - trailing])) {
        ++trailing;
    }
    const int kept = length - leading - trailing;
    if (leading > 0) {
        std::memmove(answer, answer + leading, static_cast<size_t>(kept));
    }
    if (kept < length) {
        std::memset(answer + kept, 0, static_cast<size_t>(length - kept));
    }
    return kept;
}

} // namespace KyvMclInternal
