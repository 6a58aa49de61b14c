/*
 * Packs the request that names a record into 12 bytes and keeps the table in which that record
 * waits. A sender registers the record and passes its reference in a request; the receiver decodes
 * the request and copies the record out. The table and its counter are shared by all threads under
 * one mutex.
 */
#include "Notification/NotificationRequest.h"

#include "centrepipes/LittleEndian.h"

#include <map>
#include <mutex>

namespace quillon {

namespace {

std::mutex& TableLock() {
    static std::mutex lock;
    return lock;
}

std::map<uint32_t, std::vector<uint8_t>>& Table() {
    static std::map<uint32_t, std::vector<uint8_t>> table;
    return table;
}

uint32_t nextReference = 1;

} // namespace

std::vector<uint8_t> NotificationRequest::Encode() const {
    std::vector<uint8_t> out(kNotificationRequestSize, 0);
    centrepipes::WriteLeInt32(out.data(), 0, kind);
    centrepipes::WriteLe32(out.data(), 4, recordReference);
    centrepipes::WriteLe32(out.data(), 8, recordSize);
    return out;
}

// The size must match exactly, and a refused request leaves the output as it was.
bool NotificationRequest::Decode(const uint8_t* bytes, size_t size, NotificationRequest* request) {
    if (bytes == nullptr || size != kNotificationRequestSize || request == nullptr) {
        return false;
    }
    request->kind = centrepipes::ReadLeInt32(bytes, 0);
    request->recordReference = centrepipes::ReadLe32(bytes, 4);
    request->recordSize = centrepipes::ReadLe32(bytes, 8);
    return true;
}

uint32_t RegisterNotificationRecord(const std::vector<uint8_t>& record) {
    std::lock_guard<std::mutex> guard(TableLock());
    uint32_t reference = nextReference++;
    // Zero is skipped when the counter wraps, so no record is ever registered under reference 0.
    if (reference == 0) {
        reference = nextReference++;
    }
    Table()[reference] = record;
    return reference;
}

bool CopyNotificationRecord(uint32_t reference, std::vector<uint8_t>* record) {
    std::lock_guard<std::mutex> guard(TableLock());
    auto found = Table().find(reference);
    // An unknown reference and a null output both give false; the table itself is never changed
    // here.
    if (found == Table().end() || record == nullptr) {
        return false;
    }
    *record = found->second;
    return true;
}

void ReleaseNotificationRecord(uint32_t reference) {
    std::lock_guard<std::mutex> guard(TableLock());
    Table().erase(reference);
}

} // namespace quillon
