/*
 * Keeps a worker thread connected as a client to a named pipe, reads records into a buffer
 * supplied by the caller and hands each accepted one to an event sink. Start stores the settings
 * and launches run, which calls ManageConnection once per connection and pauses between attempts.
 * The open, reads, writes and pauses all wait on stopEvent_ too, so setting it releases the worker
 * from any of them. The buffer given to Start is used in place and must stay valid while the
 * thread runs.
 */
#include "KASClientManager.h"

#include "CentrePipeConnector.h"
#include "centrepipes/LittleEndian.h"
#include "../../Include/PrintLog.h"

#include "platform/PipeClient.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include <cstring>

namespace Tarn {

namespace {

constexpr const char* kPipePrefix = "\\\\.\\pipe\\";
constexpr const char* kKeyServerAddress = "serveraddress";
constexpr const char* kKeyShutdownTimeout = "shutdowntimeout";
// The pipe name is kept in 512 UTF-16 units, terminator included.
constexpr size_t kPipeNameUnits = 511;
// A write that has not completed within about ten seconds is given up (the centre reads at once).
constexpr uint32_t kWriteTimeoutMs = 9900;
constexpr const char16_t* kLogPrefix = u"[KASClientManager] [ManageCommunication]";

// The cut is made in UTF-16 because the limit counts those units. The prefix takes 9 of the 511,
// so an address keeps at most 502.
std::string BoundedPipeName(const std::string& address) {
    std::u16string name = platform::Utf8ToUtf16(kPipePrefix + address);
    if (name.size() > kPipeNameUnits) {
        name.resize(kPipeNameUnits);
    }
    return platform::Utf16ToUtf8(name);
}

} // namespace

KASClientManager::KASClientManager(IKASClientManagerEvent* sink, const ConfigList& keys, const ConfigList& values)
    : stopEvent_(platform::Event::CreateUnnamed(true, false)), sink_(sink) {
    const std::string* address = FindConfigValue(keys, values, kKeyServerAddress);
    pipeName_ = BoundedPipeName(address != nullptr ? *address : std::string());
    shutdownTimeout_ = ConfigInt32(keys, values, kKeyShutdownTimeout, 0);
}

KASClientManager::~KASClientManager() {
    stopEvent_->Set();
    EndThread();
}

bool KASClientManager::Start(int32_t clientKind, int32_t reconnectDelayMs, int32_t replyMode, int32_t sizeCheck,
                             uint8_t* readBuffer, int32_t readSize) {
    // The worker reads the fields below without a lock, so they may change only while no thread is
    // running.
    if (GetState() != kStateIdle) {
        return false;
    }
    clientKind_ = clientKind;
    replyMode_ = replyMode;
    sizeCheck_ = sizeCheck;
    readBuffer_ = readBuffer;
    readSize_ = readSize;
    backoff_ = ReconnectBackoff(static_cast<uint32_t>(reconnectDelayMs > 0 ? reconnectDelayMs : 0));
    // Stop leaves the event set; without this reset run would leave at its first check.
    stopEvent_->Reset();
    SetShutdownTimeout(shutdownTimeout_ > 0 ? static_cast<unsigned>(shutdownTimeout_) : 0);
    return StartThread(0);
}

void KASClientManager::Stop() {
    stopEvent_->Set();
    TerminateThread(shutdownTimeout_ > 0 ? static_cast<unsigned>(shutdownTimeout_) : 0);
}

// A short write passes under kSizeCheckAny but fails under kSizeCheckExact, and any other check
// value fails even a complete write.
bool KASClientManager::WriteWhole(platform::PipeClient& pipe, const uint8_t* data, size_t size) {
    size_t written = 0;
    if (!pipe.Write(data, size, &written, kWriteTimeoutMs, {stopEvent_.get()})) {
        return false;
    }
    return sizeCheck_ == kSizeCheckAny || (sizeCheck_ == kSizeCheckExact && written == size);
}

// True means the pause ran its course, false that a stop was requested.
bool KASClientManager::Pause(uint32_t ms) {
    return platform::WaitForOne(stopEvent_.get(), ms) != platform::kWaitObject0;
}

// Returns false if the connection failed before the client kind was sent, true once reading began;
// run resets the backoff only on true.
bool KASClientManager::ManageConnection() {
    CentrePipeOpen outcome = CentrePipeOpen::NotOpened;
    std::unique_ptr<platform::PipeClient> pipe = OpenCentrePipe(pipeName_, kLogPrefix, &outcome, {stopEvent_.get()},
                                                                nullptr, [this](uint32_t ms) { return Pause(ms); });
    if (!pipe) {
        if (!stopEvent_->IsSignalled() && sink_ != nullptr) {
            sink_->OnNoConnection();
        }
        return false;
    }
    uint8_t kind[4];
    // The first message is the kind in four little-endian bytes, so kind 3 goes out as 03 00 00
    // 00.
    centrepipes::WriteLe32(kind, 0, static_cast<uint32_t>(clientKind_));
    if (!WriteWhole(*pipe, kind, sizeof(kind))) {
        return false;
    }
    const size_t readSize = readSize_ > 0 ? static_cast<size_t>(readSize_) : 0;
    for (;;) {
        // Clearing keeps the tail of a longer earlier record from showing behind a shorter new
        // one.
        if (readBuffer_ != nullptr) {
            std::memset(readBuffer_, 0, readSize);
        }
        size_t read = 0;
        // A record longer than the buffer fails with "more data" and ends the connection, as a short one does
        // under the exact size check.
        if (readBuffer_ == nullptr ||
            !pipe->Read(readBuffer_, readSize, &read, platform::kInfinite, {stopEvent_.get()})) {
            return true;
        }
        if ((sizeCheck_ == kSizeCheckExact && read != readSize) ||
            (sizeCheck_ != kSizeCheckExact && sizeCheck_ != kSizeCheckAny)) {
            return true;
        }
        lastRecordSize_ = read;
        if (sink_ != nullptr) {
            // The sink gets the addresses of the reply fields. They are not cleared between
            // records, so a reply it leaves untouched is sent again.
            sink_->OnProcessingData(&reply_, &replySize_);
        }
        if (replyMode_ == kReplyAfterEachRecord) {
            const size_t size = reply_ != nullptr && replySize_ > 0 ? static_cast<size_t>(replySize_) : 0;
            if (!WriteWhole(*pipe, reply_, size)) {
                return true;
            }
        }
    }
}

void KASClientManager::run() {
    while (!stopEvent_->IsSignalled() && !StopEvent()->IsSignalled()) {
        PrintLog(kLogDebug, u"[ThreadID: %d] [KASClientManager] [ManageCommunication]", CurrentThreadId());
        if (ManageConnection()) {
            backoff_.Reset();
        }
        // The pause also follows a served connection, but then starts from the reset backoff.
        if (!Pause(backoff_.NextPause())) {
            break;
        }
    }
}

} // namespace Tarn
