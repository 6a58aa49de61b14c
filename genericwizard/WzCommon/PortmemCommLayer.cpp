/*
 * Talks to a printer over one portmem handle, with open_ guarding every transfer. Open keeps the
 * handle only if the printer accepts the error management command, and Close takes that setting
 * back before it releases the handle. Read and Write use the adjustable timeout_, while the
 * commands of Open and Close and the status reading have fixed ones. ReadStatus passes its raw
 * answer through ParseStatusReply and closes the layer when it gets no usable status, so a caller
 * must then call Open again.
 */
#include "PortmemCommLayer.h"

#include "ILogger.h"

#include <platform/Text.h>

#include <cstring>
#include <string>

namespace wizard {

namespace {

constexpr char kEsc = 0x1B;
constexpr char kCr = 0x0D;
constexpr const char* kPemOn = "Pem;2";
constexpr const char* kPemOff = "Pem;0";
constexpr const char* kOk = "OK";
constexpr size_t kReplySize = 512;
constexpr size_t kStatusBufferSize = 1024;

// Offsets in a status reply, counted from the text's zero byte.
constexpr size_t kMainMarker = 3;
constexpr uint8_t kMainMarkerValue = 16;
constexpr size_t kMainStart = 4;
constexpr size_t kMainSize = 16;
// The marker follows directly on the main block: 4 + 16 = 20.
constexpr size_t kSessionMarker = 20;
constexpr uint8_t kSessionMarkerValue = 2;
constexpr size_t kFirstExtensionMarker = 23;
constexpr uint8_t kExtensionMarkerValue = 4;
constexpr size_t kExtensionSize = 4;
constexpr size_t kExtensionCount = 4;

} // namespace

PortmemCommLayer::PortmemCommLayer(ILogger* logger, const TombleEvent* stopEvents, int32_t stopEventCount)
    : logger_(logger), stopEvents_(stopEvents), stopEventCount_(stopEventCount) {
    if (logger_) {
        logger_->Log(u"[%s] [PortmemCommLayer] [Creating] {%s}", kLevelDebug,
                     u"wizard::PortmemCommLayer::PortmemCommLayer");
    }
}

PortmemCommLayer::~PortmemCommLayer() {
    if (logger_) {
        logger_->Log(u"[%s] [PortmemCommLayer] [Destructing] {%s}", kLevelDebug,
                     u"wizard::PortmemCommLayer::~PortmemCommLayer");
    }
    // Resets the printer's error management and frees the handle if the caller did not close the
    // layer.
    if (open_) {
        Close();
    }
}

// Tests handle_ nowhere and does not look at open_, because Open has to use it before open_ is
// set. For "Pem;2" it writes 7 bytes: ESC, five characters and CR.
bool PortmemCommLayer::SendCommand(const char* text) {
    std::string frame(1, kEsc);
    frame += text;
    frame += kCr;
    return WriteTombleExEx(handle_, frame.data(), static_cast<uint32_t>(frame.size()), kPemTimeoutMs, stopEvents_,
                           stopEventCount_) != 0;
}

bool PortmemCommLayer::Open(const QString& printerName) {
    if (logger_) {
        logger_->Log(u"[%s] [PortmemCommLayer] [Open] {%s}", kLevelDebug, u"wizard::PortmemCommLayer::Open");
    }
    if (open_) {
        return false;
    }
    const std::string name = platform::Utf8ToAnsi(printerName.toStdString());
    // The limit counts ANSI bytes, so it is checked after the conversion; with the terminator
    // counted, 220 bytes of name still pass.
    if (name.size() + 1 > kMaxNameBytes) {
        return false;
    }
    handle_ = OpenTomble(name.c_str());
    if (handle_ == 0) {
        return false;
    }
    // Zero-filled so that a short reply is a terminated string for the comparison below.
    char reply[kReplySize] = {};
    uint32_t count = 0;
    // The order matters: the reply is read only after a successful write, and compared only after
    // a successful read. The whole text must equal "OK"; a longer reply that starts with it is
    // refused.
    const bool ok =
        SendCommand(kPemOn) &&
        ReadTombleExEx(handle_, reply, sizeof(reply), &count, kPemTimeoutMs, stopEvents_, stopEventCount_) != 0 &&
        std::strcmp(reply, kOk) == 0;
    if (!ok) {
        // A printer that refuses the error management is not ours to keep: release the link.
        CloseTomble(handle_);
        handle_ = 0;
        if (logger_) {
            logger_->Log(u"[%s] [PortmemCommLayer] [Open] [fail] {%s}", kLevelError, u"wizard::PortmemCommLayer::Open");
        }
        return false;
    }
    // Set only now, so Close and the destructor do nothing for a link that was never accepted.
    open_ = true;
    return true;
}

bool PortmemCommLayer::Write(const void* data, uint32_t length) {
    if (logger_) {
        logger_->Log(u"[%s] [PortmemCommLayer] [Write] {%s}", kLevelDebug, u"wizard::PortmemCommLayer::Write");
    }
    if (!open_) {
        return false;
    }
    return WriteTombleExEx(handle_, data, length, timeout_, stopEvents_, stopEventCount_) != 0;
}

bool PortmemCommLayer::Read(void* buffer, uint32_t size, uint32_t* count) {
    if (logger_) {
        logger_->Log(u"[%s] [PortmemCommLayer] [Read] {%s}", kLevelDebug, u"wizard::PortmemCommLayer::Read");
    }
    if (!open_) {
        return false;
    }
    return ReadTombleExEx(handle_, buffer, size, count, timeout_, stopEvents_, stopEventCount_) != 0;
}

bool PortmemCommLayer::ReadStatus(uint8_t* status) {
    if (logger_) {
        logger_->Log(u"[%s] [PortmemCommLayer] [ReadStatus] {%s}", kLevelDebug,
                     u"wizard::PortmemCommLayer::ReadStatus");
    }
    if (!open_) {
        return false;
    }
    uint8_t reply[kStatusBufferSize] = {};
    uint32_t length = 0;
    const bool ok =
        ReadStatusExEx(handle_, reply, sizeof(reply), &length, kStatusTimeoutMs, stopEvents_, stopEventCount_) != 0;
    // A time-out can also arrive as a successful read whose text begins with the portmem time-out
    // message, so the text is checked as well as the result.
    if (!ok || std::strncmp(reinterpret_cast<const char*>(reply), PORTMEM_TIME_OUT_TEXT,
                            std::strlen(PORTMEM_TIME_OUT_TEXT)) == 0) {
        if (logger_) {
            logger_->Log(u"[%s] [PortmemCommLayer] [fail to read status] {%s}", kLevelDebug,
                         u"wizard::PortmemCommLayer::ReadStatus");
        }
        Close();
        return false;
    }
    // The reported length is capped at the buffer size, which keeps the parser inside the buffer.
    const bool framed = ParseStatusReply(reply, length < sizeof(reply) ? length : sizeof(reply), lastStatus_);
    if (!framed) {
        // An answer without its status frame tells nothing of the printer: it is no reading.
        if (logger_) {
            logger_->Log(u"[%s] [PortmemCommLayer] [no status frame] {%s}", kLevelDebug,
                         u"wizard::PortmemCommLayer::ReadStatus");
        }
        Close();
        return false;
    }
    // The caller's buffer must hold kRawStatusSize bytes; it is written only on success.
    std::memcpy(status, lastStatus_, kRawStatusSize);
    return true;
}

bool PortmemCommLayer::Close() {
    if (logger_) {
        logger_->Log(u"[%s] [PortmemCommLayer] [Close] {%s}", kLevelDebug, u"wizard::PortmemCommLayer::Close");
    }
    if (!open_) {
        return false;
    }
    // The reply is read to take it off the link and is otherwise ignored. A failure here does not
    // stop the closing, and the method's result comes from CloseTomble alone.
    if (SendCommand(kPemOff)) {
        char reply[kReplySize] = {};
        uint32_t count = 0;
        ReadTombleExEx(handle_, reply, sizeof(reply), &count, kPemTimeoutMs, stopEvents_, stopEventCount_);
    }
    const bool closed = CloseTomble(handle_) != 0;
    handle_ = 0;
    open_ = false;
    return closed;
}

// Finds the first zero byte and measures all offsets from it. With a two-letter text the zero is
// at index 2, the main marker at 5, the main block at 6 to 21, the session marker at 22 and the
// first extension marker at 25. Such a reply needs at least 23 bytes to be accepted.
bool PortmemCommLayer::ParseStatusReply(const uint8_t* reply, size_t length, uint8_t* block) {
    const void* zero = std::memchr(reply, 0, length);
    if (!zero) {
        return false;
    }
    const size_t n = static_cast<size_t>(static_cast<const uint8_t*>(zero) - reply);
    // Whether the bytes [from, from + count) after the zero lie inside the reply.
    auto inside = [&](size_t from, size_t count) { return n + from + count <= length; };
    // Each bounds test stands before the read it protects, so short replies are refused without
    // reading past their end.
    if (!inside(kMainMarker, 1) || reply[n + kMainMarker] != kMainMarkerValue || !inside(kSessionMarker, 1) ||
        reply[n + kSessionMarker] != kSessionMarkerValue || !inside(kMainStart, kMainSize)) {
        return false;
    }
    // Filled apart from block, so that a refused reply leaves the caller's bytes untouched and
    // extensions that do not arrive stay zero.
    uint8_t parsed[kRawStatusSize] = {};
    std::memcpy(parsed, reply + n + kMainStart, kMainSize);
    // The first extension is announced by bit 0x08 of the main block's first byte, each further one by bit
    // 0x80 of the previous extension's first byte.
    bool announced = (parsed[0] & 0x08) != 0;
    for (size_t i = 0; i < kExtensionCount && announced; ++i) {
        // An extension takes five bytes, marker included, so the markers lie 23, 28, 33 and 38
        // bytes after the zero, and their words go to offsets 16, 20, 24 and 28 of the block.
        const size_t marker = kFirstExtensionMarker + i * (kExtensionSize + 1);
        // A truncated or wrongly marked extension ends the chain but does not spoil the reply: the
        // main block and the extensions before it are still delivered.
        if (!inside(marker, 1 + kExtensionSize) || reply[n + marker] != kExtensionMarkerValue) {
            break;
        }
        uint8_t* target = parsed + kMainSize + i * kExtensionSize;
        std::memcpy(target, reply + n + marker + 1, kExtensionSize);
        announced = (target[0] & 0x80) != 0;
    }
    std::memcpy(block, parsed, kRawStatusSize);
    return true;
}

} // namespace wizard
