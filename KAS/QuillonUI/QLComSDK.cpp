/*
 * Carries printer commands to the centre service as request and reply records over a named pipe.
 * Each exchange fills a record, connects, sends it and decodes the reply into the same record, so
 * callers read the service's verdict in record.result afterwards. No connection outlives its
 * operation: a session is held together by the ID that OpenPrn takes from the reply and
 * CommonFields puts into later records. Writing, reading, status and closing therefore need a
 * successful OpenPrn first, while SetPrinterWatch does not. The session fields are shared by these
 * calls without a lock.
 */
#include "QLComSDK.h"

#include "../properties/Include/ILogger.h"
#include "centrepipes/FlowNumbers.h"
#include "centrepipes/SDKComMessage.h"
#include "../properties/Include/LogLevel.h"
#include "SystemHelpers.h"
#include "platform/Event.h"
#include "platform/NamedPipe.h"
#include "platform/PipeClient.h"
#include "platform/WinError.h"
#include "centrepipes/PipeNames.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

namespace quillonUI1 {

const QString QLComSDK::kPipePrefix = QString::fromUtf8(centrepipes::kExtComPipePrefix);

namespace {

// Log formats of one Execute method, and its full name for the last placeholder. Only code2, code3
// and code4 hold a %d, so the arguments of a Log call must fit the format chosen.
struct ExchangeNames {
    const char16_t* entry;
    const char16_t* opened;
    const char16_t* code1;
    const char16_t* code2;
    const char16_t* code3;
    const char16_t* code4;
    const char16_t* mode;
    const char16_t* method;
};

// NAME must be a string literal: adjacent literals join, and the u prefix makes the whole a
// char16_t literal. The values stand in the field order of ExchangeNames, so the two must change
// together.
#define QLCOM_NAMES(NAME)                                                                                              \
    ExchangeNames {                                                                                                    \
        u"[%s] [" NAME "] {%s}", u"[%s] [" NAME "] [PIPE] [opened] {%s}",                                              \
            u"[%s] [" NAME "] [PIPE] [cannot open pipe code 1] {%s}",                                                  \
            u"[%s] [" NAME "] [PIPE] [cannot open pipe code 2] [%d] {%s}",                                             \
            u"[%s] [" NAME "] [PIPE] [cannot open pipe code 3] [%d] {%s}",                                             \
            u"[%s] [" NAME "] [PIPE] [cannot open pipe code 4] [%d] {%s}",                                             \
            u"[%s] [" NAME "] [PIPE] [cannot SetNamedPipeHandleState] {%s}", u"quillonUI1::QLComSDK::" NAME            \
    }

const ExchangeNames kCmd = QLCOM_NAMES("ExecuteCmd");
const ExchangeNames kWrite = QLCOM_NAMES("ExecuteWriteCmd");
const ExchangeNames kRead = QLCOM_NAMES("ExecuteReadCmd");

// Opens the pipe as the notification client does (busy: 3000 ms waits, four at most; missing: 18 pauses of
// 500 ms), switches it to message mode and sends the flow number.
std::unique_ptr<platform::PipeClient> Connect(ILogger* logger, const QString& name, const ExchangeNames& names) {
    const std::string pipeName = name.toStdString();
    int notFound = 0;
    int busy = 0;
    std::unique_ptr<platform::PipeClient> pipe;
    // The nullptr it returns converts to the empty pointer that Connect hands back, so a failure
    // can be logged and returned in one statement.
    const auto fail = [&](const char16_t* format, uint32_t error, bool withError) {
        if (logger != nullptr) {
            if (withError) {
                logger->Log(format, kLevelError, static_cast<int>(error), names.method);
            } else {
                logger->Log(format, kLevelError, names.method);
            }
        }
        return nullptr;
    };
    // Both counters run over the whole loop and are not reset when the pipe turns from missing to
    // busy or back. A pipe that stays missing fails on the nineteenth Open, after 18 × 500 ms = 9
    // s of pauses; one that stays busy fails on the fourth timed-out wait, after about 4 × 3 s =
    // 12 s.
    while (pipe == nullptr) {
        uint32_t error = 0;
        pipe = platform::PipeClient::Open(pipeName, platform::kPipeOpenTimeoutMs, &error);
        if (pipe != nullptr) {
            break;
        }
        if (error == platform::kErrorFileNotFound) {
            if (notFound >= 18) {
                return fail(names.code1, error, false);
            }
        } else if (error != platform::kErrorPipeBusy) {
            return fail(names.code2, error, true);
        }
        // Success means only that an instance was free at that moment. Another client can take it
        // before the next Open, so the loop tries again instead of assuming a connection.
        if (platform::WaitNamedPipe(pipeName, 3000)) {
            continue;
        }
        // Read at once, before another system call can replace the error of the wait.
        const uint32_t waitError = platform::GetLastError();
        if (waitError == platform::kErrorSemTimeout) {
            if (++busy >= 4) {
                return fail(names.code4, waitError, true);
            }
            continue;
        }
        // Covers a pipe that used up its 18 pauses while missing and then reported busy, which the
        // check after Open does not catch. A bad path name is exempt and leads to another pause.
        if (waitError != platform::kErrorBadPathname && notFound >= 18) {
            return fail(names.code3, waitError, true);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ++notFound;
    }
    if (logger != nullptr) {
        logger->Log(names.opened, kLevelDebug, names.method);
    }
    // In message mode one read returns one whole record, which Receive relies on: it makes a
    // single read per reply.
    if (!pipe->SetReadMode(platform::PipeReadMode::Message)) {
        if (logger != nullptr) {
            logger->Log(names.mode, kLevelInfo, names.method);
        }
        return nullptr;
    }
    // The flow number goes out as four bytes, lowest first, so flow 2 is 02 00 00 00. Only the low
    // byte is filled, which limits the number to 255. It must precede the first record on every
    // connection.
    const uint8_t flow[4] = {static_cast<uint8_t>(centrepipes::kFlowSdk), 0, 0, 0};
    size_t written = 0;
    if (!pipe->Write(flow, sizeof flow, &written) || written != sizeof flow) {
        return nullptr;
    }
    return pipe;
}

// A short write counts as a failure, since the other side would get a truncated record.
bool Send(platform::PipeClient& pipe, const centrepipes::SDKComMessage& record) {
    const std::vector<uint8_t> bytes = record.Encode();
    size_t written = 0;
    return pipe.Write(bytes.data(), bytes.size(), &written) && written == bytes.size();
}

// Decode gets the count actually read, not the buffer size, so it can tell a short reply from a
// full one.
bool Receive(platform::PipeClient& pipe, centrepipes::SDKComMessage* record) {
    uint8_t bytes[centrepipes::kSdkMessageSize];
    size_t read = 0;
    return pipe.Read(bytes, sizeof bytes, &read) && centrepipes::SDKComMessage::Decode(bytes, read, record);
}

// The two session parameters travel in the 8 bytes at offset 16, A first.
void SetParameters(centrepipes::SDKComMessage& record, int a, int b) {
    // The casts to uint32_t come first so that a negative A is not sign-extended over B's half: A
    // = -1 and B = 2 give 0x00000002FFFFFFFF.
    record.sessionTimeout =
        static_cast<uint64_t>(static_cast<uint32_t>(a)) | static_cast<uint64_t>(static_cast<uint32_t>(b)) << 32;
}

} // namespace

std::unique_ptr<IQLComSDK> FactoryQLComSDK::Build(ILogger* logger) {
    if (logger != nullptr) {
        logger->Log(u"[%s] Building QLComSDK {%s}", kLevelInfo, u"quillonUI1::FactoryQLComSDK::Build");
    }
    // With nothrow a failed allocation yields a null pointer instead of an exception.
    return std::unique_ptr<IQLComSDK>(new (std::nothrow) QLComSDK(logger));
}

// The logger is kept but not owned. It may be null; otherwise it must outlive this object, because
// the destructor still logs through it.
QLComSDK::QLComSDK(ILogger* logger) : logger_(logger) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] Creating QLComSDK {%s}", kLevelInfo, u"quillonUI1::QLComSDK::QLComSDK");
    }
}

QLComSDK::~QLComSDK() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] Destructing QLComSDK {%s}", kLevelInfo, u"quillonUI1::QLComSDK::~QLComSDK");
    }
}

QString QLComSDK::PipeNameOf(const QString& printerName) {
    // Zeroed beforehand because fromUtf16 without a length reads up to the terminating zero.
    char16_t id[kPrinterIdChars] = {};
    if (!ReadPrinterID(printerName, id)) {
        return QString();
    }
    return kPipePrefix + QString::fromUtf16(id);
}

// Fills in what identifies the open session, from the values stored by OpenPrn. The suffix is cut
// to leave room for its terminator, so with 32 units 31 characters remain. CreateSessionStopEvent
// refuses a longer suffix instead of cutting it.
void QLComSDK::CommonFields(centrepipes::SDKComMessage& record, const QString& suffix) const {
    record.session = sessionId_;
    SetParameters(record, parameterA_, parameterB_);
    record.timeout = commandTimeout_;
    record.withSession = sessionFlag_;
    record.SetClientSuffix(suffix.left(static_cast<int>(centrepipes::kSdkSuffixUnits) - 1).toStdU16String());
}

// Returns 0 without touching the running session when one is already open. CommonFields is not
// used here, because the flag and parameters it reads are stored only once the service has
// accepted them.
int QLComSDK::OpenPrn(const QString& printerName, const QString& suffix, int flag, int parameterA, int parameterB) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] OpenPrn {%s}", kLevelInfo, u"quillonUI1::QLComSDK::OpenPrn");
    }
    if (open_ != 0) {
        return 0;
    }
    const QString pipe = PipeNameOf(printerName);
    if (pipe.isEmpty()) {
        return 0;
    }
    // Set before the exchange, since ExecuteCmd takes the pipe's name from this field.
    pipeName_ = pipe;
    centrepipes::SDKComMessage record;
    record.action = centrepipes::kSdkActionOpenSession;
    record.session = sessionId_;
    SetParameters(record, parameterA, parameterB);
    record.withSession = flag;
    record.timeout = commandTimeout_;
    record.SetClientSuffix(suffix.left(static_cast<int>(centrepipes::kSdkSuffixUnits) - 1).toStdU16String());
    if (!ExecuteCmd(record) || record.result == 0) {
        return 0;
    }
    // The reply has overwritten the record, so this is the ID given by the service. Nothing of the
    // session is stored before this point, and a refused open leaves the object closed.
    sessionId_ = record.session;
    sessionFlag_ = flag;
    parameterA_ = parameterA;
    parameterB_ = parameterB;
    open_ = 1;
    return 1;
}

int QLComSDK::ClosePrn(const QString& suffix) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] ClosePrn {%s}", kLevelInfo, u"quillonUI1::QLComSDK::ClosePrn");
    }
    if (open_ == 0) {
        return 0;
    }
    centrepipes::SDKComMessage record;
    record.action = centrepipes::kSdkActionCloseSession;
    CommonFields(record, suffix);
    // Must run before the resets below, which clear the pipe name the exchange needs.
    const int result = ExecuteCmd(record) && record.result != 0 ? 1 : 0;
    // The local session ends whatever the service answered, so a new OpenPrn is possible after a
    // failed close, but a second ClosePrn returns 0. The command timeout is kept for the next
    // session.
    open_ = 0;
    sessionFlag_ = 1;
    sessionId_ = -1;
    parameterA_ = 0;
    parameterB_ = 0;
    pipeName_.clear();
    return result;
}

int QLComSDK::WritePrn(const uint8_t* data, int length, const QString& suffix) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] WritePrn {%s}", kLevelInfo, u"quillonUI1::QLComSDK::WritePrn");
    }
    if (open_ == 0) {
        return 0;
    }
    centrepipes::SDKComMessage record;
    record.action = centrepipes::kSdkActionWrite;
    CommonFields(record, suffix);
    // ExecuteWriteCmd also returns true when the service stops the transfer, so the last reply's
    // result has to be checked as well.
    return ExecuteWriteCmd(record, data, length) && record.result != 0 ? 1 : 0;
}

int QLComSDK::ReadPrn(uint8_t* buffer, int capacity, int* length, const QString& suffix) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] ReadPrn {%s}", kLevelInfo, u"quillonUI1::QLComSDK::ReadPrn");
    }
    // A negative capacity would turn into a huge unsigned size in the request, so it is refused
    // here.
    if (open_ == 0 || capacity < 0) {
        return 0;
    }
    centrepipes::SDKComMessage record;
    record.action = centrepipes::kSdkActionRead;
    CommonFields(record, suffix);
    record.totalSize = static_cast<uint32_t>(capacity);
    return ExecuteReadCmd(record, buffer, capacity, length) && record.result != 0 ? 1 : 0;
}

// status32 must have room for the full raw status of 32 bytes. It is written only on success and
// left as it was otherwise.
int QLComSDK::ReadStatusPrn(uint8_t* status32, const QString& suffix, int argument1, int argument2) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] ReadStatusPrn {%s}", kLevelInfo, u"quillonUI1::QLComSDK::ReadStatusPrn");
    }
    if (open_ == 0) {
        return 0;
    }
    centrepipes::SDKComMessage record;
    record.action = centrepipes::kSdkActionReadStatus;
    CommonFields(record, suffix);
    record.force = argument1;
    record.retry = argument2;
    if (!ExecuteCmd(record) || record.result == 0) {
        return 0;
    }
    std::memcpy(status32, record.rawStatus.data(), centrepipes::kSdkRawStatusSize);
    return 1;
}

// Only stores the value, which travels in the records of later session commands. It does not
// change how long Connect waits for the pipe.
void QLComSDK::SetPrnCmdTimeout(int milliseconds) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] SetPrnCmdTimeout {%s}", kLevelInfo, u"quillonUI1::QLComSDK::SetPrnCmdTimeout");
    }
    commandTimeout_ = milliseconds;
}

int QLComSDK::GetPrnCmdTimeout() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] GetPrnCmdTimeout {%s}", kLevelInfo, u"quillonUI1::QLComSDK::GetPrnCmdTimeout");
    }
    return commandTimeout_;
}

int QLComSDK::GetSessionID() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] GetSessionID {%s}", kLevelInfo, u"quillonUI1::QLComSDK::GetSessionID");
    }
    return sessionId_;
}

// Needs no session: the record carries just the action, and its other fields keep their defaults.
// Any non-zero enable switches supervision on.
int QLComSDK::SetPrinterWatch(const QString& printerName, int enable) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] SetPrinterWatch {%s}", kLevelInfo, u"quillonUI1::QLComSDK::SetPrinterWatch");
    }
    const QString pipe = PipeNameOf(printerName);
    if (pipe.isEmpty()) {
        return 0;
    }
    pipeName_ = pipe;
    centrepipes::SDKComMessage record;
    record.action = enable != 0 ? centrepipes::kSdkActionEnableSupervision : centrepipes::kSdkActionDisableSupervision;
    return ExecuteCmd(record) && record.result != 0 ? 1 : 0;
}

// True means that a reply arrived and could be decoded, not that the service accepted the command;
// callers test record.result for that.
bool QLComSDK::ExecuteCmd(centrepipes::SDKComMessage& record) {
    if (logger_ != nullptr) {
        logger_->Log(kCmd.entry, kLevelInfo, kCmd.method);
    }
    auto pipe = Connect(logger_, pipeName_, kCmd);
    return pipe != nullptr && Send(*pipe, record) && Receive(*pipe, &record);
}

// Sends the data chunk by chunk over one connection and waits for a reply after each chunk. The
// record is reused throughout, so later chunks start from the fields of the previous reply, with
// data and chunkSize set anew.
bool QLComSDK::ExecuteWriteCmd(centrepipes::SDKComMessage& record, const uint8_t* data, int length) {
    if (logger_ != nullptr) {
        logger_->Log(kWrite.entry, kLevelInfo, kWrite.method);
    }
    if (data == nullptr || length <= 0) {
        return false;
    }
    auto pipe = Connect(logger_, pipeName_, kWrite);
    if (pipe == nullptr) {
        return false;
    }
    const size_t total = static_cast<size_t>(length);
    // Rounds up: 2500 bytes in chunks of 1024 give (2500 + 1023) / 1024 = 3, sent as 1024, 1024
    // and 452 bytes.
    record.chunkCount =
        static_cast<int32_t>((total + centrepipes::kSdkChunkCapacity - 1) / centrepipes::kSdkChunkCapacity);
    record.totalSize = static_cast<uint32_t>(total);
    size_t sent = 0;
    while (sent < total) {
        const size_t chunk = std::min(centrepipes::kSdkChunkCapacity, total - sent);
        // Clears the rest of a short last chunk, which would otherwise carry bytes left from the
        // previous record.
        record.data.fill(0);
        std::memcpy(record.data.data(), data + sent, chunk);
        record.chunkSize = static_cast<int32_t>(chunk);
        if (!Send(*pipe, record) || !Receive(*pipe, &record)) {
            return false;
        }
        sent += chunk;
        // The service wants no more data. The exchange itself worked, so this still returns true
        // and WritePrn turns the zero result into a failure.
        if (record.result == 0) {
            break;
        }
    }
    return true;
}

// The first reply brings the total and the first chunk. Each chunk is acknowledged by sending the
// record back, and the answer brings the next one; the answer to the last acknowledgement carries
// the final result. *length and buffer are written only when that result is non-zero.
bool QLComSDK::ExecuteReadCmd(centrepipes::SDKComMessage& record, uint8_t* buffer, int capacity, int* length) {
    if (logger_ != nullptr) {
        logger_->Log(kRead.entry, kLevelInfo, kRead.method);
    }
    auto pipe = Connect(logger_, pipeName_, kRead);
    if (pipe == nullptr || !Send(*pipe, record) || !Receive(*pipe, &record)) {
        return false;
    }
    // Sizes travel as 32-bit words; read as unsigned, a total beyond the broker's limit is refused before
    // anything is allocated for it.
    const auto totalOf = [](const centrepipes::SDKComMessage& r) { return static_cast<uint32_t>(r.totalSize); };
    if (totalOf(record) > kMaxTransfer) {
        return false;
    }
    // Sized once from the first reply. Bytes that no chunk delivers stay zero.
    std::vector<uint8_t> work(totalOf(record), 0);
    size_t filled = 0;
    // chunkCount is read again on each round from the latest reply, as Receive overwrites the
    // record.
    for (int k = 1; k <= record.chunkCount; ++k) {
        const uint32_t chunkSize = static_cast<uint32_t>(record.chunkSize);
        // The first test keeps the copy inside the record's data, the second inside work. A
        // negative size becomes a huge unsigned value and fails too, and the subtraction cannot
        // wrap because filled never exceeds work.size().
        if (chunkSize > centrepipes::kSdkChunkCapacity || chunkSize > work.size() - filled) {
            return false;
        }
        std::memcpy(work.data() + filled, record.data.data(), chunkSize);
        filled += chunkSize;
        record.result = 1;
        if (!Send(*pipe, record) || !Receive(*pipe, &record)) {
            return false;
        }
        if (record.result == 0) {
            break;
        }
    }
    if (record.result != 0) {
        // The final reply states the total again, and a larger one than was allocated would make
        // the copy below read past the end of work.
        if (totalOf(record) > work.size()) {
            return false;
        }
        if (length != nullptr) {
            *length = static_cast<int>(totalOf(record));
        }
        // The unused part of the buffer is zeroed. With a total of 2500 and a capacity of 1000,
        // *length is 2500 and the first 1000 bytes are copied.
        if (buffer != nullptr && capacity > 0) {
            std::memset(buffer, 0, static_cast<size_t>(capacity));
            std::memcpy(buffer, work.data(), std::min<size_t>(totalOf(record), static_cast<size_t>(capacity)));
        }
    }
    return true;
}

std::unique_ptr<platform::Event> CreateSessionStopEvent(const QString& suffix) {
    if (suffix.size() >= static_cast<int>(centrepipes::kSdkSuffixUnits)) {
        return nullptr;
    }
    return platform::Event::Create("Global\\KyvSDKSE" + suffix.toStdString(), true, false);
}

int SetSessionStopEvent(platform::Event* event) {
    return event != nullptr && event->Set() ? 1 : 0;
}

int ResetSessionStopEvent(platform::Event* event) {
    return event != nullptr && event->Reset() ? 1 : 0;
}

// Takes the owner's pointer by reference and empties it, so a second call on the same pointer
// returns 0.
int CloseSessionStopEvent(std::unique_ptr<platform::Event>& event) {
    if (event == nullptr) {
        return 0;
    }
    event.reset();
    return 1;
}

} // namespace quillonUI1
