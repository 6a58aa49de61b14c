#pragma once
// The four settings that are also fields of the public DEVMODE, and their values:
//   "Orientation": "LANDSCAPE_CC90" is dmOrientation 2, anything else portrait (1; read back as "PORTRAIT");
//   "Duplex": "NONE" is dmDuplex 1 (simplex), anything else horizontal (3; read back as "HORIZONTAL");
//   "Resolution": dmPrintQuality and dmYResolution ("DPI300" 300/300, "DPI600300" 600/600,
//                 "DPI1200300" 1200/1200, "DPI300260" 260/300);
//   "PaperSize": the card sizes as dmPaperWidth by dmPaperLength in tenths of a millimetre (written with
//                dmPaperSize 256, user-defined; read from width and length alone, CR80 also at width 549).
#include "platform/DevMode.h"

#include <string>

namespace KyvSettingInternal {

class DevmodeFields {
public:
    static constexpr const char* kOrientation = "Orientation";
    static constexpr const char* kDuplex = "Duplex";
    static constexpr const char* kResolution = "Resolution";
    static constexpr const char* kPaperSize = "PaperSize";

    // True for the four keys (compared exactly).
    static bool IsKnownKey(const std::string& key);

    // The key's value read from the fields; false for another key or fields that no row matches.
    static bool Read(const std::string& key, const platform::DEVMODEW& devMode, std::string* value);

    // Sets the key's fields to the value and dmFields to the key's mask (replacing it); false, nothing
    // changed, for another key or a resolution or card size that no row names.
    static bool Write(const std::string& key, const std::string& value, platform::DEVMODEW* devMode);
};

} // namespace KyvSettingInternal
