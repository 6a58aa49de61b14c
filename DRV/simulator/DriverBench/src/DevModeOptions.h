#pragma once
// What a page job's device mode says to the encoder. From the public part (each field only when dmFields
// flags it): the copy count, and the options "Duplex" ("NONE" for simplex, else "HORIZONTAL"), "Resolution"
// (DPI300, DPI600300, DPI1200300, DPI300260 by dmPrintQuality x dmYResolution) and "PaperSize" (the card
// formats by dmPaperWidth x dmPaperLength, tenths of a millimetre). From the private part: the driver's
// settings block (tag 0x4B593031, version 1) with its name/value pairs, the user's document settings. The
// orientation ("dmOrientation", DMORIENT_LANDSCAPE 2) is no engine option: the filter turns landscape pages.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace driverbench {

struct DevModeOptions {
    bool valid = false;
    bool hasCopies = false;
    int copies = 1;
    bool landscape = false;
    // The private settings block's pairs (the model's values, as the settings library wrote them).
    std::vector<std::pair<std::string, std::string>> documentSettings;
    // The public fields in the engine's words.
    std::vector<std::pair<std::string, std::string>> fields;

    // Reads the stored form of a device mode (220 public bytes little-endian, then the private bytes).
    static DevModeOptions parse(const std::vector<uint8_t>& bytes);
    static bool load(const std::string& path, DevModeOptions* result);
};

} // namespace driverbench
