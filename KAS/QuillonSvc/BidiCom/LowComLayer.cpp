/*
 * Carries the printer operations over a single link, held as handle_ and open_. Write, Read and
 * ReadWithStatus need a link opened before, while ReadStatus opens one itself. A failed transfer
 * closes the link, so the caller has to open it again before the next command. Both status
 * operations collect raw bytes in the shared statusBuffer_ and parse them into the caller's
 * record; with no lock here, calls must not overlap.
 */
#include "BidiCom/LowComLayer.h"

#include "Logger/ILogger.h"
#include "Logger/LogLevel.h"
#include "Printer/PrinterInstance.h"

#include "printerstatus/RawStatus.h"
#include "printerstatus/StatusBuffer.h"

#include <vector>

namespace quillon {

namespace {

// Fills the printer name's place in the log formats when the layer has no printer.
const char16_t* const kNoPrinter = u"";

// The length limits the test to the bytes of the current reading, since the reused buffer may
// still hold an earlier reply.
bool HoldsTimeOut(const std::vector<uint8_t>& buffer, uint32_t length) {
    return printerstatus::StartsWithTimeOut(buffer.data(), length);
}

} // namespace

// Allocates the status buffer once for all later readings; the link itself is not opened until
// Open or ReadStatus.
LowComLayer::LowComLayer(PrinterInstance* printer, ILogger* logger)
    : logger_(logger), printer_(printer), statusBuffer_(printerstatus::kStatusBufferSize, 0) {
    Log(kLevelInfo, u"[%s] [LowComLayer] [Creating] [Printer instance: \"%s\"] {%s}",
        u"quillon::LowComLayer::LowComLayer");
}

// The log entry asks the printer for its name, so a non-null printer must still exist when the
// layer is destroyed.
LowComLayer::~LowComLayer() {
    Log(kLevelInfo, u"[%s] [LowComLayer] [Destructing] [Printer instance: \"%s\"] {%s}",
        u"quillon::LowComLayer::~LowComLayer");
    if (handle_ != 0) {
        CloseTomble(handle_);
        handle_ = 0;
        open_ = 0;
    }
}

// Supplies level, printer name and method in that order, so a format passed here needs exactly
// three text places.
void LowComLayer::Log(const char16_t* level, const char16_t* format, const char16_t* method) const {
    if (logger_ != nullptr) {
        logger_->Log(format, level, printer_ != nullptr ? printer_->GetName().c_str() : kNoPrinter, method);
    }
}

// Has no effect on this layer: Open does not look at any such switch.
int32_t LowComLayer::EnableCommunication(ComRequest*, int32_t) {
    return 1;
}

int32_t LowComLayer::Open(ComRequest*) {
    // An open link is reused, so repeated calls do not replace handle_ and lose the earlier one.
    if (open_ != 0) {
        return open_;
    }
    if (printer_ == nullptr) {
        return 0;
    }
    handle_ = OpenTomble(printer_->GetNarrowName().c_str());
    open_ = handle_ != 0 ? 1 : 0;
    return open_;
}

int32_t LowComLayer::Close(ComRequest*) {
    if (open_ == 0) {
        return 0;
    }
    // Cleared whatever CloseTomble returns, so the layer counts as closed even after a failed
    // close; zeroing handle_ also keeps the destructor from closing it twice.
    open_ = 0;
    const int32_t result = CloseTomble(handle_);
    handle_ = 0;
    return result;
}

int32_t LowComLayer::Write(ComRequest* request, const uint8_t* bytes, uint32_t count) {
    if (open_ == 0 || request == nullptr) {
        return 0;
    }
    const int32_t result =
        WriteTombleExEx(handle_, bytes, count, timeoutMs_, request->stopEvents, request->stopEventCount);
    // After this close a following Read returns 0 at its first test, until Open succeeds again.
    if (result == 0) {
        Close(request);
    }
    return result;
}

int32_t LowComLayer::Read(ComRequest* request, uint8_t* buffer, uint32_t size, uint32_t* bytesRead) {
    if (open_ == 0 || request == nullptr) {
        return 0;
    }
    const int32_t result =
        ReadTombleExEx(handle_, buffer, size, bytesRead, timeoutMs_, request->stopEvents, request->stopEventCount);
    if (result == 0) {
        Close(request);
    }
    return result;
}

int32_t LowComLayer::ReadWithStatus(ComRequest* request, uint8_t* buffer, uint32_t size, uint32_t* bytesRead,
                                    PrinterStatus* status) {
    if (status == nullptr) {
        return 0;
    }
    // The record is reset and stamped before the link is tested, so a call on a closed link does
    // not leave an earlier status in it.
    status->ResetForReading();
    status->noStatus = 0;
    status->StampNow();
    if (open_ == 0 || request == nullptr) {
        return 0;
    }
    std::vector<uint8_t>& statusBuffer = statusBuffer_;
    uint32_t statusLength = 0;
    // The leading "::" is needed: without it the name would mean this method, which hides the
    // library function.
    const int32_t result =
        ::ReadWithStatus(handle_, buffer, size, bytesRead, statusBuffer.data(), printerstatus::kStatusBufferSize,
                         &statusLength, timeoutMs_, request->stopEvents, request->stopEventCount);
    // Keeps the parsing within the buffer if the reported length is larger than the room given.
    if (statusLength > printerstatus::kStatusBufferSize) {
        statusLength = printerstatus::kStatusBufferSize;
    }
    if (result == 0) {
        // Closing first does not disturb the bytes tested next, as they lie in the layer's own
        // buffer.
        Close(request);
        if (!HoldsTimeOut(statusBuffer, statusLength)) {
            return 0;
        }
        // The printer said nothing in time: the record shows it (no-status flag), the call still fails.
        status->Parse(statusBuffer.data(), statusLength);
        return 0;
    }
    status->Parse(statusBuffer.data(), statusLength);
    return result;
}

int32_t LowComLayer::ReadStatus(ComRequest* request, PrinterStatus* status, int32_t reopen, int32_t, int32_t) {
    if (status == nullptr || request == nullptr) {
        return 0;
    }
    status->ResetForReading();
    status->noStatus = 0;
    // Closing here makes the Open below connect afresh; without reopen, a link already open is
    // used again.
    if (reopen != 0) {
        Close(request);
    }
    status->StampNow();
    if (Open(request) == 0) {
        return 0;
    }
    std::vector<uint8_t>& statusBuffer = statusBuffer_;
    uint32_t statusLength = 0;
    // A status read waits at most 1000 ms whatever the layer's time-out, which stays as it is.
    const int32_t result = ReadStatusExEx(handle_, statusBuffer.data(), printerstatus::kStatusBufferSize, &statusLength,
                                          kStatusReadTimeoutMs, request->stopEvents, request->stopEventCount);
    if (statusLength > printerstatus::kStatusBufferSize) {
        statusLength = printerstatus::kStatusBufferSize;
    }
    const bool timedOut = HoldsTimeOut(statusBuffer, statusLength);
    // A time-out reply counts as a failure even with a non-zero result, unlike in ReadWithStatus,
    // which goes by the result alone. After other failures nothing is parsed and the record stays
    // as reset.
    if (result == 0 || timedOut) {
        if (timedOut) {
            status->Parse(statusBuffer.data(), statusLength);
        }
        if (logger_ != nullptr) {
            logger_->Log(u"[%s] [LowComLayer] [fail to read status] {%s}", kLevelDebug,
                         u"quillon::LowComLayer::ReadStatus");
        }
        // Like every failed call, a failed status read closes the link; the next Open (or status read)
        // connects again.
        Close(request);
        return 0;
    }
    status->Parse(statusBuffer.data(), statusLength);
    return result;
}

void LowComLayer::SetTimeout(uint32_t timeoutMs) {
    // Handed over with each transfer, so a new value applies from the next Write, Read or
    // ReadWithStatus without reopening the link.
    timeoutMs_ = timeoutMs;
}

uint32_t LowComLayer::GetTimeout() {
    return timeoutMs_;
}

} // namespace quillon
