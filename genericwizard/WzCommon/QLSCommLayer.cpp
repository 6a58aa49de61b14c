/*
 * Carries a printer session over the broker pipe: Open obtains a session id, Write, Read and
 * ReadStatus use it, and Close gives it up. MakeRequest stamps the current session state into a
 * fresh record, and one of the Execute methods then connects and exchanges it. Each operation uses
 * a connection of its own, so sessionId_, the owner words and pipeName_ are what tie the
 * operations together. Apart from Open, the operations fail at once while open_ is false.
 */
#include "QLSCommLayer.h"

#include "ILogger.h"
#include "SdkPipeConnection.h"
#include "WizardUtils.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace wizard {

namespace {

constexpr uint32_t kChunk = static_cast<uint32_t>(centrepipes::kSdkChunkCapacity);

// The inner casts to uint32_t prevent sign extension. Words -1 and 1 give 0x00000001FFFFFFFF;
// widening -1 directly would set the upper 32 bits as well and wipe out word 2.
uint64_t OwnerWords(int32_t word1, int32_t word2) {
    return static_cast<uint32_t>(word1) | (static_cast<uint64_t>(static_cast<uint32_t>(word2)) << 32);
}

} // namespace

QLSCommLayer::QLSCommLayer(ILogger* logger, const QString& eventSuffix, int32_t withSession, int32_t ownerWord1,
                           int32_t ownerWord2, int32_t statusArgument1, int32_t statusArgument2)
    : logger_(logger), withSession_(withSession), ownerWord1_(ownerWord1), ownerWord2_(ownerWord2),
      eventSuffix_(eventSuffix), statusArgument1_(statusArgument1), statusArgument2_(statusArgument2) {
    if (logger_) {
        logger_->Log(u"[%s] [QLSCommLayer] [Creating] {%s}", kLevelDebug, u"wizard::QLSCommLayer::QLSCommLayer");
    }
}

QLSCommLayer::~QLSCommLayer() {
    if (logger_) {
        logger_->Log(u"[%s] [QLSCommLayer] [Destructing] {%s}", kLevelDebug, u"wizard::QLSCommLayer::~QLSCommLayer");
    }
    // An object destroyed while open still sends its close request; the result is lost here.
    if (open_) {
        Close();
    }
}

// Reads the members at call time, so a new timeout takes effect from the next request, and before
// a successful Open the session sent is -1.
centrepipes::SDKComMessage QLSCommLayer::MakeRequest(int32_t action) const {
    centrepipes::SDKComMessage record;
    record.action = action;
    record.session = sessionId_;
    record.sessionTimeout = OwnerWords(ownerWord1_, ownerWord2_);
    record.timeout = timeout_;
    record.withSession = withSession_;
    record.SetClientSuffix(eventSuffix_.left(kMaxSuffixCharacters).toStdU16String());
    return record;
}

bool QLSCommLayer::Open(const QString& printerName) {
    if (logger_) {
        logger_->Log(u"[%s] [QLSCommLayer] [Open] {%s}", kLevelDebug, u"wizard::QLSCommLayer::Open");
    }
    // A second Open is refused rather than replacing the session, whose id would otherwise be lost
    // before it could be closed.
    if (open_) {
        return false;
    }
    uint8_t id[kPrinterIdBytes] = {};
    if (!ReadPrinterId(printerName, id)) {
        return false;
    }
    pipeName_ = BrokerPipeName(id);
    centrepipes::SDKComMessage record = MakeRequest(centrepipes::kSdkActionOpenSession);
    if (!ExecuteCmd(&record) || record.result == 0) {
        return false;
    }
    // The reply's values replace the ones the constructor was given, because later requests must
    // name the session as the service returned it. The owner words are unpacked in the reverse of
    // OwnerWords. open_ is set last, after every failure exit.
    sessionId_ = record.session;
    ownerWord1_ = static_cast<int32_t>(record.sessionTimeout & 0xFFFFFFFFu);
    ownerWord2_ = static_cast<int32_t>(record.sessionTimeout >> 32);
    withSession_ = record.withSession;
    open_ = true;
    return true;
}

bool QLSCommLayer::Close() {
    if (logger_) {
        logger_->Log(u"[%s] [QLSCommLayer] [Close] {%s}", kLevelDebug, u"wizard::QLSCommLayer::Close");
    }
    if (!open_) {
        return false;
    }
    // Built and sent before the reset below, since MakeRequest needs sessionId_ and ExecuteCmd
    // needs pipeName_.
    centrepipes::SDKComMessage record = MakeRequest(centrepipes::kSdkActionCloseSession);
    const bool done = ExecuteCmd(&record) && record.result != 0;
    open_ = false;
    sessionId_ = -1;
    pipeName_.clear();
    return done;
}

bool QLSCommLayer::Write(const void* data, uint32_t length) {
    if (logger_) {
        logger_->Log(u"[%s] [QLSCommLayer] [Write] {%s}", kLevelDebug, u"wizard::QLSCommLayer::Write");
    }
    if (!open_) {
        return false;
    }
    centrepipes::SDKComMessage record = MakeRequest(centrepipes::kSdkActionWrite);
    // ExecuteWriteCmd leaves the last chunk's reply in the record, and its result is judged here.
    return ExecuteWriteCmd(&record, static_cast<const uint8_t*>(data), length) && record.result != 0;
}

bool QLSCommLayer::Read(void* buffer, uint32_t size, uint32_t* count) {
    if (logger_) {
        logger_->Log(u"[%s] [QLSCommLayer] [Read] {%s}", kLevelDebug, u"wizard::QLSCommLayer::Read");
    }
    if (!open_) {
        return false;
    }
    centrepipes::SDKComMessage record = MakeRequest(centrepipes::kSdkActionRead);
    // Tells the service how much the caller can take; the reply overwrites this field with the
    // total it actually delivers.
    record.totalSize = size;
    return ExecuteReadCmd(&record, static_cast<uint8_t*>(buffer), size, count);
}

bool QLSCommLayer::ReadStatus(uint8_t* status) {
    if (logger_) {
        logger_->Log(u"[%s] [QLSCommLayer] [ReadStatus] {%s}", kLevelDebug, u"wizard::QLSCommLayer::ReadStatus");
    }
    if (!open_) {
        return false;
    }
    centrepipes::SDKComMessage record = MakeRequest(centrepipes::kSdkActionReadStatus);
    record.force = statusArgument1_;
    record.retry = statusArgument2_;
    if (!ExecuteCmd(&record) || record.result == 0) {
        return false;
    }
    // Copies kRawStatusSize bytes, so the caller's buffer must hold at least that many. It is left
    // untouched on failure.
    std::memcpy(status, record.rawStatus.data(), kRawStatusSize);
    return true;
}

// The record is both request and reply: after success the caller's fields are gone and the
// service's stand in their place.
bool QLSCommLayer::ExecuteCmd(centrepipes::SDKComMessage* record) {
    auto pipe = SdkPipeConnection::Connect(pipeName_, SdkPipeConnection::RetryRules::CommLayer, logger_);
    return pipe && pipe->Exchange(*record, record);
}

// Sends the data in pieces of at most kChunk bytes over a single connection, waiting for a reply
// after each piece. An empty write fails without connecting.
bool QLSCommLayer::ExecuteWriteCmd(centrepipes::SDKComMessage* record, const uint8_t* data, uint32_t length) {
    if (length == 0) {
        return false;
    }
    auto pipe = SdkPipeConnection::Connect(pipeName_, SdkPipeConnection::RetryRules::CommLayer, logger_);
    if (!pipe) {
        return false;
    }
    // Rounds up, so kChunk bytes make one chunk and kChunk + 1 bytes make two.
    record->chunkCount = static_cast<int32_t>((length + kChunk - 1) / kChunk);
    record->totalSize = static_cast<int32_t>(length);
    uint32_t sent = 0;
    while (sent < length) {
        const uint32_t piece = std::min(kChunk, length - sent);
        // The record holds the previous reply by now, and a short last piece would otherwise be
        // followed by leftover bytes.
        record->data.fill(0);
        std::memcpy(record->data.data(), data + sent, piece);
        record->chunkSize = static_cast<int32_t>(piece);
        if (!pipe->Exchange(*record, record)) {
            return false;
        }
        sent += piece;
        // Only replies between chunks are checked here; a zero result after the final chunk is
        // left for Write to see.
        if (sent < length && record->result == 0) {
            return false;
        }
        // The service's iteration reply is sent back as the next chunk's record; keep the request's fields.
        record->chunkCount = static_cast<int32_t>((length + kChunk - 1) / kChunk);
        record->totalSize = length;
    }
    return true;
}

// The first exchange returns the total, the chunk count and the first chunk. Sending the record
// back then fetches the next one, so 3 chunks take 4 exchanges, the last bringing the final
// result.
bool QLSCommLayer::ExecuteReadCmd(centrepipes::SDKComMessage* record, uint8_t* buffer, uint32_t size, uint32_t* count) {
    auto pipe = SdkPipeConnection::Connect(pipeName_, SdkPipeConnection::RetryRules::CommLayer, logger_);
    if (!pipe || !pipe->Exchange(*record, record)) {
        return false;
    }
    const uint32_t total = static_cast<uint32_t>(record->totalSize);
    // Kept in a local because every later exchange overwrites the record.
    const int32_t chunks = record->chunkCount;
    std::vector<uint8_t> gathered;
    // Reserves at most 1 MiB (1048576 bytes) up front, whatever total the reply states; the vector
    // grows if more arrives.
    gathered.reserve(std::min<uint32_t>(total, 1u << 20));
    for (int32_t i = 1; i <= chunks; ++i) {
        if (record->result == 0) {
            return false;
        }
        // A chunk size from the service is only trusted within one record and the room left of its total.
        const uint32_t room = total - static_cast<uint32_t>(gathered.size());
        // A negative chunkSize turns into a huge unsigned number (-1 becomes 4294967295), so
        // kChunk or room decides instead.
        const uint32_t piece = std::min({static_cast<uint32_t>(record->chunkSize), kChunk, room});
        gathered.insert(gathered.end(), record->data.begin(), record->data.begin() + piece);
        // Marks the chunk as accepted in the record that goes back to the service.
        record->result = 1;
        if (!pipe->Exchange(*record, record)) {
            return false;
        }
    }
    if (record->result == 0) {
        return false;
    }
    // The buffer is touched only after the whole transfer succeeded. With size 10 and 4 bytes
    // gathered, 4 are copied, 6 stay zero and the count is 4; anything beyond size is dropped.
    std::memset(buffer, 0, size);
    const uint32_t copied = std::min(size, static_cast<uint32_t>(gathered.size()));
    std::memcpy(buffer, gathered.data(), copied);
    if (count) {
        *count = copied;
    }
    return true;
}

} // namespace wizard
