/*
 * Sends print job bytes to the centre through a named pipe, in records that are each answered
 * before the next one goes out. Open finds the pipe of the printer and obtains a session number,
 * Write sends data under that number and Close gives it up. Each of these opens its own pipe
 * connection in Exchange, so only the pipe name and the session number last between calls. The
 * methods return 0 for success and another number for failure.
 */
#include "QuillonPrinterJobPort.h"

#include "CentrePipeConnector.h"
#include "Centre/DeviceCommunicationQuillonManager.h"
#include "centrepipes/FlowNumbers.h"
#include "centrepipes/LittleEndian.h"
#include "../../Include/PrintLog.h"

#include "platform/Text.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Tarn {

namespace {

constexpr uint32_t kRecordWriteTimeoutMs = 5000;
// Added to the centre's own command time-out while waiting for its answer.
constexpr uint32_t kAnswerMarginMs = 5000;

} // namespace

std::unique_ptr<IPrinterJobPort> QuillonPrinterJobPort::Create() {
    return std::unique_ptr<IPrinterJobPort>(new (std::nothrow) QuillonPrinterJobPort());
}

QuillonPrinterJobPort::~QuillonPrinterJobPort() {
    if (open_) {
        Close();
    }
}

centrepipes::SDKComMessage QuillonPrinterJobPort::Request(int32_t action) const {
    centrepipes::SDKComMessage record;
    record.action = action;
    record.session = sessionId_;
    // The record's field is signed, so a larger time-out is cut to the highest positive value and
    // does not turn negative.
    record.timeout = static_cast<int32_t>(std::min<uint32_t>(commandTimeout_, 0x7FFFFFFF));
    record.withSession = 0;
    return record;
}

// Returns whether the exchange of records worked, not whether the centre agreed. The answer
// replaces the contents of record, and CodeOf reads the verdict from there.
bool QuillonPrinterJobPort::Exchange(centrepipes::SDKComMessage* record, const uint8_t* data, uint32_t length,
                                     const char16_t* operation) {
    const std::u16string prefix = std::u16string(u"[QuillonPrinterJobPort] [") + operation + u"]";
    CentrePipeOpen outcome = CentrePipeOpen::NotOpened;
    std::unique_ptr<platform::PipeClient> pipe = OpenCentrePipe(pipeName_, prefix, &outcome);
    if (!pipe) {
        return false;
    }
    uint8_t flow[4];
    // The flow number goes out first, as four little-endian bytes of its own, ahead of the first
    // record.
    centrepipes::WriteLe32(flow, 0, static_cast<uint32_t>(centrepipes::kFlowSdk));
    size_t moved = 0;
    if (!pipe->Write(flow, sizeof(flow), &moved, kRecordWriteTimeoutMs) || moved != sizeof(flow)) {
        return false;
    }
    const uint32_t answerTimeout = commandTimeout_ + kAnswerMarginMs;
    // A request without data is one record; a write carries its data in pieces, one record each.
    const uint32_t pieces = data == nullptr
                                ? 1
                                : static_cast<uint32_t>((uint64_t(length) + centrepipes::kSdkChunkCapacity - 1) /
                                                        centrepipes::kSdkChunkCapacity);
    // The piece count is rounded up: a length equal to the chunk capacity gives one piece, one
    // byte more gives two. The sum is made in 64 bits, so a length near the 32-bit limit does not
    // wrap.
    if (data != nullptr) {
        record->chunkCount = static_cast<int32_t>(pieces);
        record->totalSize = static_cast<int32_t>(length);
    }
    uint32_t sent = 0;
    for (uint32_t piece = 0; piece < pieces; ++piece) {
        if (data != nullptr) {
            const uint32_t size =
                std::min<uint32_t>(static_cast<uint32_t>(centrepipes::kSdkChunkCapacity), length - sent);
            // Clears what the last piece or answer left in the buffer, so a short last piece is
            // followed by zeros and not by old bytes.
            record->data.fill(0);
            std::memcpy(record->data.data(), data + sent, size);
            record->chunkSize = static_cast<int32_t>(size);
            sent += size;
        }
        const std::vector<uint8_t> bytes = record->Encode();
        if (!pipe->Write(bytes.data(), bytes.size(), &moved, kRecordWriteTimeoutMs) || moved != bytes.size()) {
            PrintLog(kLogDebug, u"[ThreadID: %d] %s [cannot write record %d]", CurrentThreadId(), prefix,
                     static_cast<int>(piece));
            return false;
        }
        uint8_t answer[centrepipes::kSdkMessageSize];
        if (!pipe->Read(answer, sizeof(answer), &moved, answerTimeout) ||
            !centrepipes::SDKComMessage::Decode(answer, moved, record)) {
            PrintLog(kLogDebug, u"[ThreadID: %d] %s [cannot read answer %d]", CurrentThreadId(), prefix,
                     static_cast<int>(piece));
            return false;
        }
        // The centre refused a piece before the last: the rest is not sent.
        if (piece + 1 < pieces && record->result == 0) {
            // True, since the exchange itself worked; the zero result left in record makes CodeOf
            // report the refusal.
            return true;
        }
    }
    return true;
}

// Joins both kinds of failure in one number. A broken exchange gives 1, a refusal with error code
// 5 gives 5, and only a result of 1 gives 0.
int QuillonPrinterJobPort::CodeOf(bool exchanged, const centrepipes::SDKComMessage& answer) {
    if (!exchanged) {
        return 1;
    }
    if (answer.result == 1) {
        return 0;
    }
    // A refusal without a code is still a refusal.
    return answer.errorCode != 0 ? answer.errorCode : 1;
}

int QuillonPrinterJobPort::Open(const std::u16string& printerName) {
    std::u16string printerId;
    if (open_ || !DeviceCommunicationQuillonManager::ReadPrinterID(printerName, &printerId)) {
        PrintLog(kLogDebug, u"[ThreadID: %d] [QuillonPrinterJobPort] [Open] [%s] [fail]", CurrentThreadId(),
                 printerName);
        return 1;
    }
    pipeName_ = platform::Utf16ToUtf8(DeviceCommunicationQuillonManager::BrokerPipeName(printerId));
    // There is no session yet, and Request copies this value into the opening record. The real
    // number comes with the answer.
    sessionId_ = -1;
    centrepipes::SDKComMessage record = Request(centrepipes::kSdkActionOpenSession);
    // CodeOf takes record by reference, so it sees the answer that Exchange has put there. Passing
    // a copy could hand it the request.
    const int code = CodeOf(Exchange(&record, nullptr, 0, u"Open"), record);
    if (code == 0) {
        open_ = true;
        sessionId_ = record.session;
    } else {
        pipeName_.clear();
    }
    PrintLog(kLogDebug, u"[ThreadID: %d] [QuillonPrinterJobPort] [Open] [%s] [%s]", CurrentThreadId(), printerName,
             code == 0 ? u"pass" : u"fail");
    return code;
}

int QuillonPrinterJobPort::Write(const uint8_t* data, uint32_t length) {
    if (!open_ || (data == nullptr && length != 0)) {
        return 1;
    }
    // Nothing to send counts as success without contacting the centre.
    if (length == 0) {
        return 0;
    }
    centrepipes::SDKComMessage record = Request(centrepipes::kSdkActionWrite);
    const int code = CodeOf(Exchange(&record, data, length, u"Write"), record);
    PrintLog(kLogDebug, u"[ThreadID: %d] [QuillonPrinterJobPort] [Write] [%u bytes] [%s]", CurrentThreadId(), length,
             code == 0 ? u"pass" : u"fail");
    return code;
}

int QuillonPrinterJobPort::Close() {
    if (!open_) {
        return 1;
    }
    centrepipes::SDKComMessage record = Request(centrepipes::kSdkActionCloseSession);
    const int code = CodeOf(Exchange(&record, nullptr, 0, u"Close"), record);
    // The port is closed on this side even if the centre refused or could not be reached. So Open
    // can be called again, and the destructor does not repeat the request.
    open_ = false;
    sessionId_ = -1;
    pipeName_.clear();
    return code;
}

} // namespace Tarn
