/*
 * Carries a printer session as SDKComMessage records over the broker pipe found from the printer's
 * stored ID. Open obtains a session number, which Request then stamps on the later session
 * records, so the session outlives the separate pipe connection each step makes. SendCommand
 * writes the command in chunks over one connection and collects the answer over a second. Close
 * ends the session and clears its number and names. GetRawStatus builds its own record and uses
 * its own pipe name, so it works with or without a session.
 */
#include "properties/CoreServices/DeviceCommunicationQuillonManager.h"

#include "BrokerConnection.h"
#include "PrinterIdLookup.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace coreservices {

namespace {

// Both the smallest buffer GetRawStatus accepts and the exact number of bytes it copies.
constexpr int kRawStatusSize = 32;
// What a read waits beyond the command time-out: the centre answers once its printer exchange is done.
constexpr int kAnswerMarginMs = 30000;

// Building a std::u16string from a null pointer is undefined, so a missing name becomes an empty
// one.
const char16_t* Text(const char16_t* text) {
    return text != nullptr ? text : u"";
}

// "\\.\pipe\ExtCom" + the printer's stored ID; empty when it has none.
std::u16string BrokerPipeOf(const char16_t* printerName) {
    char16_t id[kPrinterIdUnits] = {};
    if (!ReadPrinterId(printerName, id)) {
        return std::u16string();
    }
    return kBrokerPipePrefix + std::u16string(id);
}

} // namespace

DeviceCommunicationQuillonManager::DeviceCommunicationQuillonManager(quillonUI1::ILogger* logger)
    : DeviceCommunicationManagerBase(logger, u"DeviceCommunicationQuillonManager") {}

DeviceCommunicationQuillonManager::~DeviceCommunicationQuillonManager() {
    if (state_ == kStateOpen) {
        Close();
    }
}

// A time-out of 30000 ms gives a wait of 60000 ms. Zero or a negative time-out gives 0, without
// the margin.
int DeviceCommunicationQuillonManager::AnswerTimeout() const {
    return timeoutMs_ > 0 ? timeoutMs_ + kAnswerMarginMs : 0;
}

// Built from the members as they are at the call, so they must be set before it and cleared only
// after it.
centrepipes::SDKComMessage DeviceCommunicationQuillonManager::Request(int32_t action) const {
    centrepipes::SDKComMessage record;
    record.action = action;
    record.session = session_;
    record.timeout = timeoutMs_;
    record.withSession = requestFlag_;
    record.SetClientSuffix(stopEventName_);
    return record;
}

void DeviceCommunicationQuillonManager::ClearSession() {
    session_ = -1;
    sessionPipe_.clear();
    stopEventName_.clear();
}

bool DeviceCommunicationQuillonManager::Open(const char16_t* printerName, const char16_t* stopEventName,
                                             uint8_t requestFlag) {
    LogOpen(printerName, stopEventName, nullptr);
    bool opened = false;
    std::u16string stopName = Text(stopEventName);
    if (state_ == kStateInitialized && printerName != nullptr && stopName.size() < kStopEventSuffixLimit) {
        std::u16string pipe = BrokerPipeOf(printerName);
        if (!pipe.empty()) {
            // Set before the exchange because the connection and Request read them; session_ is
            // still -1 in this record. A refused open clears the pipe and the stop name again.
            sessionPipe_ = pipe;
            requestFlag_ = requestFlag;
            stopEventName_ = stopName;
            centrepipes::SDKComMessage record = Request(centrepipes::kSdkActionOpenSession);
            BrokerConnection connection(sessionPipe_, BrokerConnection::Retry::kSingleRecord, AnswerTimeout());
            // Two things must hold: the exchange itself went through, and the centre service's
            // reply, returned in the same record, carries a nonzero result.
            opened = connection.Exchange(&record) && record.result != 0;
            if (opened) {
                session_ = record.session;
                state_ = kStateOpen;
            } else {
                ClearSession();
            }
        }
    }
    LogOpen(printerName, stopEventName, ComponentLog::Outcome(opened));
    return opened;
}

bool DeviceCommunicationQuillonManager::Close() {
    log_.Step(kLevelInfo, u"Close");
    if (state_ != kStateOpen) {
        log_.Step(kLevelInfo, u"Close", kFail);
        return false;
    }
    // Must be built before ClearSession, which wipes the session number it carries. The block
    // below also ends the connection before the pipe name is emptied.
    centrepipes::SDKComMessage record = Request(centrepipes::kSdkActionCloseSession);
    bool closed = false;
    {
        BrokerConnection connection(sessionPipe_, BrokerConnection::Retry::kSingleRecord, AnswerTimeout());
        closed = connection.Exchange(&record) && record.result != 0;
    }
    ClearSession();
    state_ = kStateInitialized;
    log_.Step(kLevelInfo, u"Close", kPass);
    if (!closed) {
        log_.Step(kLevelInfo, u"Close", kFail);
    }
    return closed;
}

bool DeviceCommunicationQuillonManager::SendChunks(const char* command, int commandLength) {
    BrokerConnection connection(sessionPipe_, BrokerConnection::Retry::kChunked, AnswerTimeout());
    centrepipes::SDKComMessage record = Request(centrepipes::kSdkActionWrite);
    const size_t length = static_cast<size_t>(commandLength);
    // Rounds up, so a partly filled last chunk counts: 2500 bytes make 3 chunks, of 1024, 1024 and
    // 452 bytes.
    record.chunkCount =
        static_cast<int32_t>((length + centrepipes::kSdkChunkCapacity - 1) / centrepipes::kSdkChunkCapacity);
    record.totalSize = static_cast<int32_t>(length);
    size_t sent = 0;
    while (sent < length) {
        size_t chunk = std::min(centrepipes::kSdkChunkCapacity, length - sent);
        // The record is reused for every chunk, so the data is zeroed to keep earlier bytes from
        // trailing a short last chunk.
        record.data.fill(0);
        std::memcpy(record.data.data(), command + sent, chunk);
        record.chunkSize = static_cast<int32_t>(chunk);
        if (!connection.Exchange(&record)) {
            return false;
        }
        sent += chunk;
    }
    // The verdict is the one in the reply to the last chunk; SendCommand passes only positive
    // lengths, so at least one exchange has been made.
    return record.result != 0;
}

bool DeviceCommunicationQuillonManager::ReceiveChunks(char* answer, int capacity, int* answerLength) {
    BrokerConnection connection(sessionPipe_, BrokerConnection::Retry::kChunked, AnswerTimeout());
    // A negative capacity counts as no room, which keeps the cast from turning it into a huge
    // size.
    const size_t room = capacity > 0 ? static_cast<size_t>(capacity) : 0;
    centrepipes::SDKComMessage record = Request(centrepipes::kSdkActionRead);
    record.totalSize = static_cast<int32_t>(room);
    if (!connection.Exchange(&record)) {
        return false;
    }
    // The reassembly buffer never holds more than the caller can take.
    const size_t total = static_cast<uint32_t>(record.totalSize);
    std::vector<uint8_t> assembled(std::min(total, room), 0);
    size_t position = 0;
    for (int32_t chunk = 1; chunk <= record.chunkCount; ++chunk) {
        // The unsigned cast turns a negative size into a huge one, which the next check rejects.
        // That check also keeps position at or below total, so the subtraction cannot wrap: with a
        // total of 1500 and 1024 bytes taken, 476 more pass and 477 fail.
        size_t size = static_cast<uint32_t>(record.chunkSize);
        if (size > centrepipes::kSdkChunkCapacity || size > total - position) {
            return false;
        }
        // Bytes beyond the caller's room are counted but not stored. With room for 1000 and a
        // total of 1500, the first chunk stores 1000 bytes, the second none, and the reported
        // length is 1000.
        if (position < assembled.size()) {
            std::memcpy(assembled.data() + position, record.data.data(), std::min(size, assembled.size() - position));
        }
        position += size;
        // Sends the record back as the acknowledgement of this chunk; the reply brings the next
        // chunk, or a result of 0 that ends the read as failed. The last chunk is acknowledged
        // too, and its reply gives the final result.
        record.result = 1;
        if (!connection.Exchange(&record)) {
            return false;
        }
        if (record.result == 0) {
            break;
        }
    }
    if (record.result == 0) {
        return false;
    }
    if (answer != nullptr && room > 0) {
        // Zeroing the whole buffer leaves zeros after a shorter answer. An answer that fills the
        // room has no terminator, so callers must go by the length.
        std::memset(answer, 0, room);
        std::memcpy(answer, assembled.data(), assembled.size());
    }
    if (answerLength != nullptr) {
        *answerLength = static_cast<int>(assembled.size());
    }
    return true;
}

bool DeviceCommunicationQuillonManager::SendCommand(const char* command, int commandLength, char* answer, int capacity,
                                                    int* answerLength) {
    log_.Step(kLevelInfo, u"SendCommand");
    bool sent = false;
    // Nothing is read in this case, so answer and *answerLength keep what the caller put there.
    if (state_ == kStateOpen && commandLength == 0) {
        sent = true;
    } else if (state_ == kStateOpen && command != nullptr && commandLength > 0) {
        sent = SendChunks(command, commandLength) && ReceiveChunks(answer, capacity, answerLength);
    }
    log_.Step(kLevelInfo, u"SendCommand", ComponentLog::Outcome(sent));
    return sent;
}

bool DeviceCommunicationQuillonManager::GetRawStatus(const char16_t* printerName, uint8_t* buffer, int size) {
    log_.Step(kLevelInfo, u"GetRawStatus");
    bool read = false;
    if (state_ >= kStateInitialized && printerName != nullptr && buffer != nullptr && size >= kRawStatusSize) {
        // Kept apart from sessionPipe_, so reading another printer's status does not redirect the
        // open session's commands.
        statusPipe_ = BrokerPipeOf(printerName);
        if (!statusPipe_.empty()) {
            // Not made by Request: no session number is set, and the time-out travels in
            // sessionTimeout instead. The stop name is the open session's, or empty without one.
            centrepipes::SDKComMessage record;
            record.action = centrepipes::kSdkActionReadStatus;
            record.sessionTimeout = static_cast<int64_t>(timeoutMs_);
            record.SetClientSuffix(stopEventName_);
            BrokerConnection connection(statusPipe_, BrokerConnection::Retry::kSingleRecord, AnswerTimeout());
            read = connection.Exchange(&record) && record.result != 0;
            if (read) {
                std::memcpy(buffer, record.rawStatus.data(), kRawStatusSize);
            }
        }
    }
    log_.Step(kLevelInfo, u"GetRawStatus", ComponentLog::Outcome(read));
    return read;
}

int DeviceCommunicationQuillonManager::GetRawStatusBufferSize() {
    return kRawStatusSize;
}

} // namespace coreservices
