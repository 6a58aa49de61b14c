#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace quillon {

// Notification client kinds of the notification pipe.
constexpr int32_t kClientKindSupervision = 5;   // records of which printers are supervised (968 bytes)
constexpr int32_t kClientKindPrinterMessages = 2026; // messages, alerts and their withdrawal, acknowledged

constexpr size_t kQLUINotificationSize = 968;
constexpr size_t kPMNotificationAction1Size = 628;
constexpr size_t kPMNotificationAction2Size = 668;
constexpr size_t kPMNotificationAction3Size = 516;
constexpr size_t kPMNotificationAction4Size = 4;
constexpr size_t kNotificationRequestSize = 12;

// Record sent to kind-5 clients: which printer started (1) or stopped (2) being supervised.
struct QLUINotification {
    int32_t actionId = 0;
    int32_t printerDrvTypeID = 0;
    int32_t printerPortTypeID = 0;
    std::u16string printerName; // at most 220 characters
    std::u16string printerID;   // at most 255 characters

    std::vector<uint8_t> Encode() const;
    // False when the buffer is not exactly 968 bytes.
    static bool Decode(const std::vector<uint8_t>& bytes, QLUINotification* record);
};

// Record sent to kind-2026 clients; the action decides which fields travel and the record's size.
struct PMNotification {
    int32_t actionId = 0;
    int32_t criticityLevel = 0; // action 1
    int32_t messageID = 0;      // action 1
    std::u16string printerID;   // actions 1, 2, 3 (at most 255 characters)
    std::u16string printerName; // actions 1, 2 (at most 51 characters)
    // Action 2: eventID, buttonID1..3, applicationID1..4, appCloseWnd1..3, printerDrvTypeID.
    int32_t values[12] = {};

    // The record's size for its action, 0 for an unknown action.
    static size_t SizeForAction(int32_t action);
    std::vector<uint8_t> Encode() const;
    // False when the action is unknown or the buffer's size does not match it.
    static bool Decode(const std::vector<uint8_t>& bytes, PMNotification* record);
};

// The 12-byte request that carries a notification between the service's own components.
struct NotificationRequest {
    int32_t kind = 0;
    uint32_t recordReference = 0;
    uint32_t recordSize = 0;

    std::vector<uint8_t> Encode() const;
    static bool Decode(const uint8_t* bytes, size_t size, NotificationRequest* request);
};

// Records travel inside the service by reference: a 32-bit reference into this process-wide table, never a
// raw address (pointers do not fit 32 bits here, and a reference read from a pipe is only a number to look up).
// Register before sending the request, release after the answer. Thread-safe.
uint32_t RegisterNotificationRecord(const std::vector<uint8_t>& record);
// Copies the record out; false when the reference is unknown.
bool CopyNotificationRecord(uint32_t reference, std::vector<uint8_t>* record);
void ReleaseNotificationRecord(uint32_t reference);

} // namespace quillon
