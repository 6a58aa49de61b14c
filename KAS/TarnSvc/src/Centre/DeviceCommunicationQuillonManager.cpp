/*
 * Talks to a printer through the centre's pipes, with fixed-size records that serve as request and
 * answer alike. Each operation connects anew, announces its flow number and then exchanges
 * records, so what lasts between calls is the session number, the pipe name and the suffix held
 * here. Initialize must come first, then Open; SendCommand and Close need the open session, while
 * status and supervision calls use a pipe name of their own and also work without one. The int
 * results are 0, 1 for a failure on this side or in the exchange, or the error code from the
 * centre.
 */
#include "Centre/DeviceCommunicationQuillonManager.h"

#include "CentrePipeConnector.h"
#include "centrepipes/FlowNumbers.h"
#include "centrepipes/LittleEndian.h"
#include "../../Include/PrintLog.h"

#include "platform/PipeClient.h"
#include "platform/PrinterApi.h"
#include "platform/Text.h"
#include "centrepipes/PipeNames.h"
#include "centrepipes/StoredPrinterId.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Tarn {

namespace {

constexpr const char16_t* kBrokerPipePrefix = centrepipes::kExtComPipePrefixW;
// The pipe names and the suffix are kept in fixed buffers of these sizes (terminator included).
constexpr size_t kPipeNameUnits = 512;
constexpr size_t kSuffixUnits = 260;
constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kCr = 0x0D;
// Bound of a record write, and what a read waits beyond the centre's own command time-out (the centre answers
// once its printer exchange is done).
constexpr uint32_t kRecordWriteTimeoutMs = 30000;
constexpr uint32_t kAnswerMarginMs = 30000;

// Leaves room for the terminator: with 260 units a text of 259 characters stays whole and one of
// 260 is cut to 259. units must be at least 1.
std::u16string Bounded(const std::u16string& text, size_t units) {
    return text.size() < units ? text : text.substr(0, units - 1);
}

// A short write counts as a failure, because the other side could not decode part of a record.
bool WriteRecord(platform::PipeClient& pipe, const centrepipes::SDKComMessage& record) {
    const std::vector<uint8_t> bytes = record.Encode();
    size_t written = 0;
    return pipe.Write(bytes.data(), bytes.size(), &written, kRecordWriteTimeoutMs) && written == bytes.size();
}

// Decode gets the number of bytes really read, so it can judge a short record. If the read itself
// fails, the record keeps its old content.
bool ReadRecord(platform::PipeClient& pipe, centrepipes::SDKComMessage* record, uint32_t timeoutMs) {
    uint8_t bytes[centrepipes::kSdkMessageSize];
    size_t read = 0;
    return pipe.Read(bytes, sizeof(bytes), &read, timeoutMs) && centrepipes::SDKComMessage::Decode(bytes, read, record);
}

} // namespace

// Returns nullptr for an unknown kind, so the caller must check the result.
std::unique_ptr<IDeviceCommunicationManager> IDeviceCommunicationManager::Create(const std::string& kind) {
    if (kind != kDeviceCommunicationKind) {
        return nullptr;
    }
    return std::make_unique<DeviceCommunicationQuillonManager>();
}

DeviceCommunicationQuillonManager::DeviceCommunicationQuillonManager() = default;

// Closing an open session is a full exchange with the centre, so the destructor may wait on the
// pipe.
DeviceCommunicationQuillonManager::~DeviceCommunicationQuillonManager() {
    if (state_ == kStateOpen) {
        Close();
    }
}

// Leaves a ready or open manager as it is, so a repeated call does not lose the session.
bool DeviceCommunicationQuillonManager::Initialize() {
    if (state_ != kStateReady && state_ != kStateOpen) {
        state_ = kStateReady;
    }
    return true;
}

// Writes printerId only on success.
bool DeviceCommunicationQuillonManager::ReadPrinterID(const std::u16string& printerName, std::u16string* printerId) {
    // Only a value of exactly 40 characters and the terminator is an ID.
    const centrepipes::StoredPrinterId stored = centrepipes::ReadStoredPrinterId(printerName.c_str());
    if (!stored.IsId()) {
        return false;
    }
    *printerId = stored.text;
    return true;
}

// Asks just that an ESC and a CR both occur somewhere, in either order: the bytes 1B 52 0D pass
// and so do 0D 1B, while a text with one of the two does not.
bool DeviceCommunicationQuillonManager::IsEscapeCommand(const uint8_t* bytes, uint32_t length) {
    if (bytes == nullptr || length == 0) {
        return false;
    }
    const uint8_t* end = bytes + length;
    return std::find(bytes, end, kEsc) != end && std::find(bytes, end, kCr) != end;
}

std::u16string DeviceCommunicationQuillonManager::BrokerPipeName(const std::u16string& printerId) {
    return Bounded(kBrokerPipePrefix + printerId, kPipeNameUnits);
}

// Leaves sidePipeName_ alone, as the calls that use it set it anew. The -1 goes out as the session
// number of the next Open.
void DeviceCommunicationQuillonManager::ClearSession() {
    sessionId_ = -1;
    openPipeName_.clear();
    suffix_.clear();
}

// Copies the current session state into a new record, so Open must set sessionFlag_ and suffix_
// before it calls this, and Close must call it before ClearSession.
centrepipes::SDKComMessage DeviceCommunicationQuillonManager::SessionRequest(int32_t action) const {
    centrepipes::SDKComMessage record;
    record.action = action;
    record.session = sessionId_;
    record.timeout = commandTimeout_;
    record.withSession = sessionFlag_ ? 1 : 0;
    record.SetClientSuffix(suffix_);
    return record;
}

// Returns a pipe that is ready for records, or nullptr. The caller owns it, and the connection
// closes when the caller's pointer goes. OpenCentrePipe gets no stop events from here, so an
// absent or busy pipe holds the caller until its retries run out.
std::unique_ptr<platform::PipeClient> DeviceCommunicationQuillonManager::Connect(bool sidePipe,
                                                                                 const char16_t* operation) {
    const std::u16string prefix = std::u16string(u"[DeviceCommunicationQuillonManager] [") + operation + u"]";
    PrintLog(kLogDebug, u"[ThreadID: %d] %s", CurrentThreadId(), prefix);
    CentrePipeOpen outcome = CentrePipeOpen::NotOpened;
    std::unique_ptr<platform::PipeClient> pipe =
        OpenCentrePipe(platform::Utf16ToUtf8(sidePipe ? sidePipeName_ : openPipeName_), prefix, &outcome);
    if (outcome == CentrePipeOpen::ModeFailed) {
        PrintLog(kLogDebug, u"[ThreadID: %d] %s [PIPE] [cannot SetNamedPipeHandleState]", CurrentThreadId(), prefix);
    }
    if (!pipe) {
        return nullptr;
    }
    // The flow number goes out before the first record, as four bytes with the lowest first.
    uint8_t flow[4];
    centrepipes::WriteLe32(flow, 0, static_cast<uint32_t>(centrepipes::kFlowSdk));
    size_t written = 0;
    if (!pipe->Write(flow, sizeof(flow), &written, kRecordWriteTimeoutMs) || written != sizeof(flow)) {
        return nullptr;
    }
    return pipe;
}

// Overwrites the record with the answer. True means that the exchange worked, not that the centre
// did what was asked; the caller must still look at record->result. After false the record may
// still hold the request.
bool DeviceCommunicationQuillonManager::ExecuteCmd(centrepipes::SDKComMessage* record, bool sidePipe) {
    std::unique_ptr<platform::PipeClient> pipe = Connect(sidePipe, u"ExecuteCmd");
    // A command time-out of 5000 ms gives a wait of 35000 ms. A negative one counts as 0 here and
    // leaves the margin of 30000 ms.
    const uint32_t answerTimeout = static_cast<uint32_t>(std::max(commandTimeout_, 0)) + kAnswerMarginMs;
    return pipe && WriteRecord(*pipe, *record) && ReadRecord(*pipe, record, answerTimeout);
}

// Sends the data in pieces over one connection and waits for an answer after each piece. As in
// ExecuteCmd, true speaks for the exchange alone, and the record then holds the answer to the last
// piece. A length of 0 would send no record at all; SendCommand returns before that.
bool DeviceCommunicationQuillonManager::ExecuteWriteCmd(centrepipes::SDKComMessage* record, const uint8_t* data,
                                                        uint32_t length) {
    std::unique_ptr<platform::PipeClient> pipe = Connect(false, u"ExecuteWriteCmd");
    if (!pipe) {
        return false;
    }
    const uint32_t answerTimeout = static_cast<uint32_t>(std::max(commandTimeout_, 0)) + kAnswerMarginMs;
    // Rounds up: with pieces of 1024 bytes, 2500 bytes give (2500 + 1023) / 1024 = 3 pieces of
    // 1024, 1024 and 452 bytes. The sum is done in 64 bits, so a length near the 32-bit limit does
    // not wrap.
    const uint32_t pieces = static_cast<uint32_t>((static_cast<uint64_t>(length) + centrepipes::kSdkChunkCapacity - 1) /
                                                  centrepipes::kSdkChunkCapacity);
    record->chunkCount = static_cast<int32_t>(pieces);
    record->totalSize = static_cast<int32_t>(length);
    uint32_t sent = 0;
    for (uint32_t piece = 0; piece < pieces; ++piece) {
        const uint32_t size = std::min<uint32_t>(static_cast<uint32_t>(centrepipes::kSdkChunkCapacity), length - sent);
        // The record holds the previous answer by now; clearing the field keeps its remains out of
        // a last piece that does not fill it.
        record->data.fill(0);
        std::memcpy(record->data.data(), data + sent, size);
        record->chunkSize = static_cast<int32_t>(size);
        sent += size;
        // The next piece is built on the answer; only the answer to the last piece is the centre's result.
        if (!WriteRecord(*pipe, *record) || !ReadRecord(*pipe, record, answerTimeout)) {
            return false;
        }
    }
    return true;
}

// Sends the read request, takes the first piece from its answer, then confirms each piece to get
// the next record. True also covers a result of 0 from the centre; answer and answerLength are
// then untouched, and the caller must look at record->result.
bool DeviceCommunicationQuillonManager::ExecuteReadCmd(centrepipes::SDKComMessage* record, uint8_t* answer,
                                                       uint32_t answerSize, uint32_t* answerLength) {
    std::unique_ptr<platform::PipeClient> pipe = Connect(false, u"ExecuteReadCmd");
    const uint32_t answerTimeout = static_cast<uint32_t>(std::max(commandTimeout_, 0)) + kAnswerMarginMs;
    if (!pipe || !WriteRecord(*pipe, *record) || !ReadRecord(*pipe, record, answerTimeout)) {
        return false;
    }
    // The announced total comes from the centre: gather no more than it announced and the caller can take,
    // and no piece beyond the chunk field's 1024 bytes.
    const size_t room = std::min<size_t>(static_cast<uint32_t>(record->totalSize), answerSize);
    std::vector<uint8_t> gathered;
    gathered.reserve(room);
    const int32_t iterations = record->chunkCount;
    for (int32_t piece = 1; piece <= iterations; ++piece) {
        // With a total of 1500 and an answerSize of 1200, room is 1200: the first piece gives 1024
        // bytes and the second, of 476, is cut to 176. Once room is used up further pieces add
        // nothing, but they are still confirmed so that the exchange runs to its end.
        const size_t size = std::min<size_t>({static_cast<size_t>(static_cast<uint32_t>(record->chunkSize)),
                                              centrepipes::kSdkChunkCapacity, room - gathered.size()});
        gathered.insert(gathered.end(), record->data.begin(), record->data.begin() + static_cast<std::ptrdiff_t>(size));
        // The received record goes back as the confirmation, with result set to 1.
        record->result = 1;
        if (!WriteRecord(*pipe, *record) || !ReadRecord(*pipe, record, answerTimeout)) {
            return false;
        }
        if (record->result == 0) {
            return true;
        }
    }
    // The test matters for an answer without pieces: with a chunkCount of 0 the loop has not
    // looked at the result.
    if (record->result != 0) {
        if (answer != nullptr && answerSize > 0) {
            // Zeroes the whole buffer first, so no old bytes remain behind a short answer. The
            // copy fits because room is at most answerSize.
            std::memset(answer, 0, answerSize);
            std::memcpy(answer, gathered.data(), gathered.size());
        }
        if (answerLength != nullptr) {
            *answerLength = static_cast<uint32_t>(gathered.size());
        }
    }
    return true;
}

// Needs kStateReady, so it fails with 1 before Initialize and while a session is open. The pipe
// name, the flag and the suffix are set before the request because the request and the connection
// are built from them; if no session comes about, ClearSession takes the name and the suffix back.
int DeviceCommunicationQuillonManager::Open(const std::u16string& printerName, const char16_t* clientEventSuffix,
                                            bool sessionFlag) {
    PrintLog(kLogDebug, u"[ThreadID: %d] [DeviceCommunicationQuillonManager] [Open] [%s]", CurrentThreadId(),
             printerName);
    std::u16string printerId;
    if (state_ != kStateReady || !ReadPrinterID(printerName, &printerId)) {
        PrintLog(kLogDebug, u"[ThreadID: %d] [DeviceCommunicationQuillonManager] [Open] [%s] [fail]", CurrentThreadId(),
                 printerName);
        return 1;
    }
    openPipeName_ = BrokerPipeName(printerId);
    sessionFlag_ = sessionFlag;
    suffix_ = clientEventSuffix != nullptr ? Bounded(clientEventSuffix, kSuffixUnits) : std::u16string();
    centrepipes::SDKComMessage record = SessionRequest(centrepipes::kSdkActionOpenSession);
    const bool exchanged = ExecuteCmd(&record, false);
    if (exchanged && record.result == 1) {
        state_ = kStateOpen;
        // The session number comes from the centre's answer and goes into the later session
        // requests.
        sessionId_ = record.session;
        PrintLog(kLogDebug, u"[ThreadID: %d] [DeviceCommunicationQuillonManager] [Open] [%s] [pass]", CurrentThreadId(),
                 printerName);
        return 0;
    }
    ClearSession();
    const int code = exchanged ? record.errorCode : 1;
    if (code != 0) {
        PrintLog(kLogDebug, u"[ThreadID: %d] [DeviceCommunicationQuillonManager] [Open] [%s] [fail]", CurrentThreadId(),
                 printerName);
    }
    return code;
}

// Ends the session on this side whatever the centre answers, so a centre that is gone cannot keep
// the manager from a new Open. The return value still reports the failure.
int DeviceCommunicationQuillonManager::Close() {
    PrintLog(kLogDebug, u"[ThreadID: %d] [DeviceCommunicationQuillonManager] [Close]", CurrentThreadId());
    if (state_ != kStateOpen) {
        PrintLog(kLogDebug, u"[ThreadID: %d] [DeviceCommunicationQuillonManager] [Close] [fail]", CurrentThreadId());
        return 1;
    }
    centrepipes::SDKComMessage record = SessionRequest(centrepipes::kSdkActionCloseSession);
    const bool exchanged = ExecuteCmd(&record, false);
    // Must follow the exchange, which needs the session number and the pipe name.
    ClearSession();
    state_ = kStateReady;
    const int code = !exchanged ? 1 : (record.result == 1 ? 0 : record.errorCode);
    if (exchanged && record.result == 1) {
        PrintLog(kLogDebug, u"[ThreadID: %d] [DeviceCommunicationQuillonManager] [Close] [pass]", CurrentThreadId());
    } else if (code != 0) {
        PrintLog(kLogDebug, u"[ThreadID: %d] [DeviceCommunicationQuillonManager] [Close] [fail]", CurrentThreadId());
    }
    return code;
}

// Works in two exchanges, each on its own connection: the command is written, and the answer is
// read if the write's result is not 0. The answer buffer is filled only when the read succeeds as
// well.
int DeviceCommunicationQuillonManager::SendCommand(const uint8_t* command, uint32_t length, uint8_t* answer,
                                                   uint32_t answerSize, uint32_t* answerLength) {
    PrintLog(kLogDebug, u"[ThreadID: %d] [DeviceCommunicationQuillonManager] [SendCommand]", CurrentThreadId());
    auto fail = [](int code) {
        PrintLog(kLogDebug, u"[ThreadID: %d] [DeviceCommunicationQuillonManager] [SendCommand] [fail]",
                 CurrentThreadId());
        return code;
    };
    if (state_ != kStateOpen) {
        return fail(1);
    }
    // An empty command succeeds without any exchange and leaves answerLength as it was.
    if (length == 0) {
        PrintLog(kLogDebug, u"[ThreadID: %d] [DeviceCommunicationQuillonManager] [SendCommand] [pass]",
                 CurrentThreadId());
        return 0;
    }
    // Data without both ESC and CR is not sent to the centre. The call still succeeds, with an
    // answer length of 0.
    if (!IsEscapeCommand(command, length)) {
        if (answerLength != nullptr) {
            *answerLength = 0;
        }
        PrintLog(kLogDebug,
                 u"[ThreadID: %d] [DeviceCommunicationQuillonManager] [SendCommand] [bypass, no escape command] [pass]",
                 CurrentThreadId());
        return 0;
    }
    centrepipes::SDKComMessage write = SessionRequest(centrepipes::kSdkActionWrite);
    if (!ExecuteWriteCmd(&write, command, length)) {
        return fail(1);
    }
    if (write.result == 0) {
        return write.errorCode != 0 ? fail(write.errorCode) : 0;
    }
    centrepipes::SDKComMessage read = SessionRequest(centrepipes::kSdkActionRead);
    // Tells the centre how many bytes the caller can take.
    read.totalSize = static_cast<int32_t>(answerSize);
    // Set before the read, so a failed one reports 0 and not the caller's old value.
    if (answerLength != nullptr) {
        *answerLength = 0;
    }
    if (!ExecuteReadCmd(&read, answer, answerSize, answerLength)) {
        return fail(1);
    }
    if (read.result == 0) {
        return read.errorCode != 0 ? fail(read.errorCode) : 0;
    }
    PrintLog(kLogDebug, u"[ThreadID: %d] [DeviceCommunicationQuillonManager] [SendCommand] [pass]", CurrentThreadId());
    return 0;
}

// Works with or without an open session, and also for a printer other than the opened one, since
// the record is built without the session number. The status buffer must hold at least
// kSdkRawStatusSize bytes and is written only when the centre reports a result of 1; sessionWord
// may be null.
int DeviceCommunicationQuillonManager::GetRawStatus(const std::u16string& printerName, uint8_t* status,
                                                    uint32_t statusSize, int32_t* sessionWord) {
    PrintLog(kLogDebug, u"[ThreadID: %d] [DeviceCommunicationQuillonManager] [GetRawStatus]", CurrentThreadId());
    auto fail = [](int code) {
        PrintLog(kLogDebug, u"[ThreadID: %d] [DeviceCommunicationQuillonManager] [GetRawStatus] [fail]",
                 CurrentThreadId());
        return code;
    };
    std::u16string printerId;
    if ((state_ != kStateReady && state_ != kStateOpen) || status == nullptr ||
        statusSize < centrepipes::kSdkRawStatusSize || !ReadPrinterID(printerName, &printerId)) {
        return fail(1);
    }
    // A separate name from openPipeName_, so a status call for another printer does not redirect
    // the open session.
    sidePipeName_ = BrokerPipeName(printerId);
    centrepipes::SDKComMessage record;
    record.action = centrepipes::kSdkActionReadStatus;
    record.SetClientSuffix(suffix_);
    if (!ExecuteCmd(&record, true)) {
        return fail(1);
    }
    if (record.result != 1) {
        return record.errorCode != 0 ? fail(record.errorCode) : 0;
    }
    std::memcpy(status, record.rawStatus.data(), centrepipes::kSdkRawStatusSize);
    if (sessionWord != nullptr) {
        *sessionWord = record.session;
    }
    PrintLog(kLogDebug, u"[ThreadID: %d] [DeviceCommunicationQuillonManager] [GetRawStatus] [pass]", CurrentThreadId());
    return 0;
}

// The smallest buffer that GetRawStatus accepts.
int DeviceCommunicationQuillonManager::GetRawStatusSize() const {
    return static_cast<int>(centrepipes::kSdkRawStatusSize);
}

// Holds for the exchanges that follow. The value is stored unchecked and goes to the centre as it
// is in session requests; only the waits on this side treat a negative one as 0.
void DeviceCommunicationQuillonManager::SetCommandTimeout(int milliseconds) {
    PrintLog(kLogDebug, u"[ThreadID: %d] [DeviceCommunicationQuillonManager] [SetCommandTimeout] [%d]",
             CurrentThreadId(), milliseconds);
    commandTimeout_ = milliseconds;
}

int DeviceCommunicationQuillonManager::GetCommandTimeout() const {
    PrintLog(kLogDebug, u"[ThreadID: %d] [DeviceCommunicationQuillonManager] [GetCommandTimeout] [%d]",
             CurrentThreadId(), commandTimeout_);
    return commandTimeout_;
}

// Like GetRawStatus, needs no session and goes through the side pipe. Enabling and disabling
// differ just in the action number of the record.
int DeviceCommunicationQuillonManager::SetSupervision(const std::u16string& printerName, bool enable) {
    PrintLog(kLogDebug, u"[ThreadID: %d] [DeviceCommunicationQuillonManager] [SetSupervision] [%s]", CurrentThreadId(),
             printerName);
    auto fail = [&printerName](int code) {
        PrintLog(kLogDebug, u"[ThreadID: %d] [DeviceCommunicationQuillonManager] [SetSupervision] [%s] [fail]",
                 CurrentThreadId(), printerName);
        return code;
    };
    std::u16string printerId;
    if ((state_ != kStateReady && state_ != kStateOpen) || !ReadPrinterID(printerName, &printerId)) {
        return fail(1);
    }
    sidePipeName_ = BrokerPipeName(printerId);
    centrepipes::SDKComMessage record;
    record.action = enable ? centrepipes::kSdkActionEnableSupervision : centrepipes::kSdkActionDisableSupervision;
    if (!ExecuteCmd(&record, true)) {
        return fail(1);
    }
    if (record.result != 1) {
        return record.errorCode != 0 ? fail(record.errorCode) : 0;
    }
    PrintLog(kLogDebug, u"[ThreadID: %d] [DeviceCommunicationQuillonManager] [SetSupervision] [%s] [pass]",
             CurrentThreadId(), printerName);
    return 0;
}

} // namespace Tarn
