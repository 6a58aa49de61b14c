#pragma once
// The names and numbers the printer-data groups share with every reader of the published values.
#include <cstdint>

namespace printerdata {

// Group bits; a group's index is its bit - 1.
constexpr int kGroupCleaning = 1;
constexpr int kGroupOption = 2;
constexpr int kGroupIdentity = 4;
constexpr int kGroupRibbon = 8;
constexpr int kGroupStandby = 16;
constexpr int kAllGroupBits = kGroupCleaning | kGroupOption | kGroupIdentity | kGroupRibbon | kGroupStandby;

// Spooler values under "DsUser" that hold each group (REG_MULTI_SZ, UTF-16).
constexpr const char16_t* kCleaningValueName = u"UICleaningInfo";
constexpr const char16_t* kOptionValueName = u"UIOptionInfo";
constexpr const char16_t* kIdentityValueName = u"UIPrinterInfo";
constexpr const char16_t* kRibbonValueName = u"UIRibbonInfo";
// The stand-by keys share this value with the settings library's user-interface settings.
constexpr const char16_t* kStandbyValueName = u"UISettings";

// Item texts hold at most this many UTF-16 units, terminator included.
constexpr int kItemTextUnits = 4096;
// Printer names hold at most this many UTF-16 units, terminator included.
constexpr int kPrinterNameUnits = 221;

// Stream modes.
constexpr uint8_t kModeRead = 0;
constexpr uint8_t kModeWrite = 1;
constexpr uint8_t kModeReadWrite = 2;
constexpr uint8_t kModeNone = 3;

} // namespace printerdata
