/*
 * Turns notification records and requests into fixed-size little-endian buffers and back, and
 * keeps the process-wide table that lends records out by number. Each Encode starts from a
 * zero-filled buffer and writes fields at fixed offsets; the matching Decode checks the size first
 * and then reads the same offsets, so the two must change together. The table functions share one
 * mutex and one counter. A record is registered, copied out by its reference and finally released.
 */
#include "Notification/NotificationRecords.h"

#include <map>
#include <mutex>

namespace quillon {

namespace {

// Writes the lowest byte first whatever the machine's byte order: 2026 is 0x7EA and becomes EA 07
// 00 00. The caller must have sized the buffer, since nothing is checked here.
void PutInt(std::vector<uint8_t>& out, size_t offset, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        out[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// The bytes are gathered in an unsigned value so that shifting the top one never touches a sign
// bit; FF FF FF FF comes back as -1.
int32_t GetInt(const uint8_t* in, size_t offset) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        v |= static_cast<uint32_t>(in[offset + static_cast<size_t>(i)]) << (8 * i);
    }
    return static_cast<int32_t>(v);
}

// A null-terminated UTF-16LE field of `units` characters (terminator included).
void PutText(std::vector<uint8_t>& out, size_t offset, size_t units, const std::u16string& text) {
    // One unit is kept for the terminator, which is not written but left over from the zero-filled
    // buffer. With 52 units, a text of 51 characters fits whole and one of 60 is cut to 51.
    const size_t count = text.size() < units ? text.size() : units - 1;
    for (size_t i = 0; i < count; ++i) {
        out[offset + 2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
        out[offset + 2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
    }
}

// Stops at the first zero or at the end of the field, so a field without a terminator yields all
// its units and the read never runs into the next field.
std::u16string GetText(const uint8_t* in, size_t offset, size_t units) {
    std::u16string text;
    for (size_t i = 0; i < units; ++i) {
        const char16_t c = static_cast<char16_t>(in[offset + 2 * i] | in[offset + 2 * i + 1] << 8);
        if (c == 0) {
            break;
        }
        text.push_back(c);
    }
    return text;
}

// A static inside a function is built on first use and its construction is thread-safe, so the
// lock exists before its first caller needs it, even during start-up.
std::mutex& TableLock() {
    static std::mutex lock;
    return lock;
}

std::map<uint32_t, std::vector<uint8_t>>& Table() {
    static std::map<uint32_t, std::vector<uint8_t>> table;
    return table;
}

// Read and advanced only under TableLock.
uint32_t nextReference = 1;

} // namespace

// The offsets follow from the field widths: 12 + 2 * 221 = 454 for the printer ID, which ends at
// 454 + 2 * 256 = 966. The last two of the 968 bytes stay zero.
std::vector<uint8_t> QLUINotification::Encode() const {
    std::vector<uint8_t> out(kQLUINotificationSize, 0);
    PutInt(out, 0, actionId);
    PutInt(out, 4, printerDrvTypeID);
    PutInt(out, 8, printerPortTypeID);
    PutText(out, 12, 221, printerName);
    PutText(out, 454, 256, printerID);
    return out;
}

// Only the size is checked, not the action, so a caller that cares about the action must test it
// afterwards. A refused buffer leaves the record untouched.
bool QLUINotification::Decode(const std::vector<uint8_t>& bytes, QLUINotification* record) {
    if (bytes.size() != kQLUINotificationSize || record == nullptr) {
        return false;
    }
    record->actionId = GetInt(bytes.data(), 0);
    record->printerDrvTypeID = GetInt(bytes.data(), 4);
    record->printerPortTypeID = GetInt(bytes.data(), 8);
    record->printerName = GetText(bytes.data(), 12, 221);
    record->printerID = GetText(bytes.data(), 454, 256);
    return true;
}

size_t PMNotification::SizeForAction(int32_t action) {
    switch (action) {
    case 1:
        return kPMNotificationAction1Size;
    case 2:
        return kPMNotificationAction2Size;
    case 3:
        return kPMNotificationAction3Size;
    case 4:
        return kPMNotificationAction4Size;
    default:
        return 0;
    }
}

// An unknown action gives an empty vector. Action 4 has no branch because its record is the action
// number alone.
std::vector<uint8_t> PMNotification::Encode() const {
    std::vector<uint8_t> out(SizeForAction(actionId), 0);
    if (out.empty()) {
        return out;
    }
    PutInt(out, 0, actionId);
    if (actionId == 1) {
        PutInt(out, 4, criticityLevel);
        PutInt(out, 8, messageID);
        PutText(out, 12, 256, printerID);
        // 12 + 2 * 256 = 524, and the name's 52 units end at 628, the size of action 1.
        PutText(out, 524, 52, printerName);
    } else if (actionId == 2) {
        PutText(out, 4, 52, printerName);
        for (size_t i = 0; i < 12; ++i) {
            // The twelve values start after the name, at 4 + 2 * 52 = 108, and end at 108 + 48 =
            // 156, where the printer ID begins.
            PutInt(out, 108 + 4 * i, values[i]);
        }
        PutText(out, 156, 256, printerID);
    } else if (actionId == 3) {
        PutText(out, 4, 256, printerID);
    }
    return out;
}

bool PMNotification::Decode(const std::vector<uint8_t>& bytes, PMNotification* record) {
    if (bytes.size() < 4 || record == nullptr) {
        return false;
    }
    // The action is read before the full size check because it decides which size is right; the
    // four-byte minimum above makes this read possible.
    const int32_t action = GetInt(bytes.data(), 0);
    if (SizeForAction(action) == 0 || bytes.size() != SizeForAction(action)) {
        return false;
    }
    *record = PMNotification();
    // The record was reset just before, so fields that this action does not carry hold their
    // defaults and not values from an earlier use.
    record->actionId = action;
    if (action == 1) {
        record->criticityLevel = GetInt(bytes.data(), 4);
        record->messageID = GetInt(bytes.data(), 8);
        record->printerID = GetText(bytes.data(), 12, 256);
        record->printerName = GetText(bytes.data(), 524, 52);
    } else if (action == 2) {
        record->printerName = GetText(bytes.data(), 4, 52);
        for (size_t i = 0; i < 12; ++i) {
            record->values[i] = GetInt(bytes.data(), 108 + 4 * i);
        }
        record->printerID = GetText(bytes.data(), 156, 256);
    } else if (action == 3) {
        record->printerID = GetText(bytes.data(), 4, 256);
    }
    return true;
}

std::vector<uint8_t> NotificationRequest::Encode() const {
    std::vector<uint8_t> out(kNotificationRequestSize, 0);
    PutInt(out, 0, kind);
    PutInt(out, 4, static_cast<int32_t>(recordReference));
    PutInt(out, 8, static_cast<int32_t>(recordSize));
    return out;
}

bool NotificationRequest::Decode(const uint8_t* bytes, size_t size, NotificationRequest* request) {
    if (bytes == nullptr || size != kNotificationRequestSize || request == nullptr) {
        return false;
    }
    request->kind = GetInt(bytes, 0);
    request->recordReference = static_cast<uint32_t>(GetInt(bytes, 4));
    request->recordSize = static_cast<uint32_t>(GetInt(bytes, 8));
    return true;
}

uint32_t RegisterNotificationRecord(const std::vector<uint8_t>& record) {
    std::lock_guard<std::mutex> guard(TableLock());
    uint32_t reference = nextReference++;
    // After 0xFFFFFFFF the unsigned counter wraps to 0, which is skipped, so 0 is never handed out
    // as a reference.
    if (reference == 0) {
        reference = nextReference++;
    }
    Table()[reference] = record;
    return reference;
}

// The copy is made under the lock, so the caller's record stays valid after another thread
// releases the reference. On failure the output is not changed.
bool CopyNotificationRecord(uint32_t reference, std::vector<uint8_t>* record) {
    std::lock_guard<std::mutex> guard(TableLock());
    auto found = Table().find(reference);
    if (found == Table().end() || record == nullptr) {
        return false;
    }
    *record = found->second;
    return true;
}

void ReleaseNotificationRecord(uint32_t reference) {
    std::lock_guard<std::mutex> guard(TableLock());
    // Erasing an unknown reference does nothing, so a second release is harmless.
    Table().erase(reference);
}

} // namespace quillon
