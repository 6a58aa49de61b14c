#pragma once
// The records that the centre's notification pipe "\\.\pipe\QUILLON_NOTIFICATION" + suffix sends its
// clients. Every integer is 32-bit little-endian, every text zero-terminated UTF-16LE in a fixed field.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace centrepipes {

// Notification client kinds, the first word a client writes on the notification pipe.
constexpr int32_t kClientKindSupervision = 5;        // records of which printers are supervised (968 bytes)
constexpr int32_t kClientKindPrinterMessages = 2026; // messages, alerts and their withdrawal, acknowledged

constexpr size_t kQLUINotificationSize = 968;
constexpr size_t kPMNotificationAction1Size = 628;
constexpr size_t kPMNotificationAction2Size = 668;
constexpr size_t kPMNotificationAction3Size = 516;
constexpr size_t kPMNotificationAction4Size = 4;

// Record sent to kind-5 clients: which printer started (1) or stopped (2) being supervised.
struct QLUINotification {
    int32_t actionId = 0;          // offset 0
    int32_t printerDrvTypeID = 0;  // offset 4
    int32_t printerPortTypeID = 0; // offset 8
    std::u16string printerName;    // offset 12, 221 units: at most 220 characters
    std::u16string printerID;      // offset 454, 256 units: at most 255 characters

    std::vector<uint8_t> Encode() const;
    // False when the buffer is not exactly 968 bytes.
    static bool Decode(const std::vector<uint8_t>& bytes, QLUINotification* record);
};

// Record sent to kind-2026 clients; the action decides which fields travel and the record's size.
struct PMNotification {
    int32_t actionId = 0;
    int32_t criticityLevel = 0; // action 1, offset 4
    int32_t messageID = 0;      // action 1, offset 8
    std::u16string printerID;   // action 1 at 12, action 2 at 156, action 3 at 4 (at most 255 characters)
    std::u16string printerName; // action 1 at 524, action 2 at 4 (at most 51 characters)
    // Action 2 at 108: eventID, buttonID1..3, applicationID1..4, appCloseWnd1..3, printerDrvTypeID.
    int32_t values[12] = {};

    // The record's size for its action, 0 for an unknown action.
    static size_t SizeForAction(int32_t action);
    std::vector<uint8_t> Encode() const;
    // False when the action is unknown or the buffer's size does not match it.
    static bool Decode(const std::vector<uint8_t>& bytes, PMNotification* record);
};

} // namespace centrepipes
