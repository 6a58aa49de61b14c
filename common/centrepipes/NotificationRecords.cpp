/*
 * Converts the two notification records to and from fixed-size byte buffers, with integers and
 * UTF-16 texts at set offsets. Encoding starts from a zeroed buffer, so short texts end in zeros.
 * Decoding accepts only the exact size; for PMNotification the action ID in the first word decides
 * that size and the layout that follows.
 */
#include "centrepipes/NotificationRecords.h"

#include "centrepipes/LittleEndian.h"

namespace centrepipes {

namespace {
// Field lengths in 16-bit units, terminator included. The offsets below follow from them: 12 + 2 *
// 221 = 454, 12 + 2 * 256 = 524 and 4 + 2 * 52 = 108. Changing one moves every field after it.
constexpr size_t kNameUnits = 221;
constexpr size_t kIdUnits = 256;
constexpr size_t kShortNameUnits = 52;
} // namespace

std::vector<uint8_t> QLUINotification::Encode() const {
    std::vector<uint8_t> out(kQLUINotificationSize, 0);
    WriteLeInt32(out.data(), 0, actionId);
    WriteLeInt32(out.data(), 4, printerDrvTypeID);
    WriteLeInt32(out.data(), 8, printerPortTypeID);
    WriteLeText16(out.data(), 12, kNameUnits, printerName);
    WriteLeText16(out.data(), 454, kIdUnits, printerID);
    return out;
}

bool QLUINotification::Decode(const std::vector<uint8_t>& bytes, QLUINotification* record) {
    // Refused input leaves the record untouched.
    if (bytes.size() != kQLUINotificationSize || record == nullptr) {
        return false;
    }
    record->actionId = ReadLeInt32(bytes.data(), 0);
    record->printerDrvTypeID = ReadLeInt32(bytes.data(), 4);
    record->printerPortTypeID = ReadLeInt32(bytes.data(), 8);
    record->printerName = ReadLeText16(bytes.data(), 12, kNameUnits);
    record->printerID = ReadLeText16(bytes.data(), 454, kIdUnits);
    return true;
}

// A result of 0 marks an unknown action: Encode then returns an empty vector and Decode refuses
// the bytes.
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

std::vector<uint8_t> PMNotification::Encode() const {
    std::vector<uint8_t> out(SizeForAction(actionId), 0);
    if (out.empty()) {
        return out;
    }
    WriteLeInt32(out.data(), 0, actionId);
    if (actionId == 1) {
        WriteLeInt32(out.data(), 4, criticityLevel);
        WriteLeInt32(out.data(), 8, messageID);
        WriteLeText16(out.data(), 12, kIdUnits, printerID);
        WriteLeText16(out.data(), 524, kShortNameUnits, printerName);
    } else if (actionId == 2) {
        WriteLeText16(out.data(), 4, kShortNameUnits, printerName);
        for (size_t i = 0; i < 12; ++i) {
            WriteLeInt32(out.data(), 108 + 4 * i, values[i]);
        }
        // Offset 156 follows the twelve values: 108 + 12 * 4.
        WriteLeText16(out.data(), 156, kIdUnits, printerID);
    } else if (actionId == 3) {
        WriteLeText16(out.data(), 4, kIdUnits, printerID);
    }
    // Action 4 has no branch above, so its record carries the action ID and zeros.
    return out;
}

bool PMNotification::Decode(const std::vector<uint8_t>& bytes, PMNotification* record) {
    // The action word must be present before it can be read; the full size is checked once the
    // action is known.
    if (bytes.size() < 4 || record == nullptr) {
        return false;
    }
    const int32_t action = ReadLeInt32(bytes.data(), 0);
    if (SizeForAction(action) == 0 || bytes.size() != SizeForAction(action)) {
        return false;
    }
    *record = PMNotification();
    // The reset above gives fields this action does not carry their defaults, so nothing remains
    // from an earlier decode.
    record->actionId = action;
    if (action == 1) {
        record->criticityLevel = ReadLeInt32(bytes.data(), 4);
        record->messageID = ReadLeInt32(bytes.data(), 8);
        record->printerID = ReadLeText16(bytes.data(), 12, kIdUnits);
        record->printerName = ReadLeText16(bytes.data(), 524, kShortNameUnits);
    } else if (action == 2) {
        record->printerName = ReadLeText16(bytes.data(), 4, kShortNameUnits);
        for (size_t i = 0; i < 12; ++i) {
            record->values[i] = ReadLeInt32(bytes.data(), 108 + 4 * i);
        }
        record->printerID = ReadLeText16(bytes.data(), 156, kIdUnits);
    } else if (action == 3) {
        record->printerID = ReadLeText16(bytes.data(), 4, kIdUnits);
    }
    return true;
}

} // namespace centrepipes
