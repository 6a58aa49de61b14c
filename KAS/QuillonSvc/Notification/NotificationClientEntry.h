#pragma once
#include "Logger/ILogger.h"

#include <cstdint>
#include <memory>
#include <string>

namespace quillon {

class IPipeListener;

// What a kind-2026 client was last given, so the same record is not offered twice.
struct PMLastSentCache {
    bool record1Valid = false;
    int32_t action1 = 0;
    int32_t criticityLevel = 0;
    int32_t messageID = 0;
    std::u16string printerName1;
    bool record2Valid = false;
    int32_t action2 = 0;
    std::u16string printerName2;
    int32_t values[12] = {};
    std::u16string printerID2;
};

// One connected notification client; owned by the notification pipe's client map.
struct NotificationClientEntry {
    ILogger* logger = nullptr;
    IPipeListener* listener = nullptr;
    int32_t kind = 0;
    std::u16string attachedPrinterId; // kind 2026: at most 40 characters
    std::unique_ptr<PMLastSentCache> cache;
};

} // namespace quillon
