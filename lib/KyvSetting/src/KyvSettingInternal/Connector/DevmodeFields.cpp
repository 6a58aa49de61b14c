/*
 * Translates four settings between their text values and the fields of a DEVMODE, with constant
 * tables for resolutions and card sizes. Read and Write scan the same rows, so a value written
 * from a row reads back as the same value, while orientation and duplex are two-way choices that
 * accept any input. No state is kept between calls; the caller owns the DEVMODE and passes valid
 * pointers.
 */
#include "DevmodeFields.h"

namespace KyvSettingInternal {

namespace {

constexpr const char* kLandscape = "LANDSCAPE_CC90";
constexpr const char* kPortrait = "PORTRAIT";
constexpr const char* kSimplex = "NONE";
constexpr const char* kHorizontal = "HORIZONTAL";

struct Resolution {
    const char* value;
    int16_t printQuality;
    int16_t yResolution;
};
// The order is name, dmPrintQuality, dmYResolution. Each row needs its own pair of numbers,
// because Read returns the first match.
const Resolution kResolutions[] = {
    {"DPI300", 300, 300}, {"DPI600300", 600, 600}, {"DPI1200300", 1200, 1200}, {"DPI300260", 260, 300}};

// Card sizes in tenths of a millimetre.
struct CardSize {
    const char* value;
    int16_t width;
    int16_t length;
};
// Sizes are compared exactly: 548 by 860 stands for 54.8 by 86.0 mm, and a length of 861 matches
// no row. A new row must not repeat a width and length pair, or Read would never return its name.
const CardSize kCardSizes[] = {{"CR80", 548, 860},      {"ISOCR80", 540, 856},   {"CR109X54", 548, 1097},
                               {"CR128X54", 548, 1286}, {"CR140X54", 548, 1408}, {"CR165X54", 548, 1659},
                               {"CR210X54", 548, 2106}, {"CR86X50", 508, 866},   {"CR109X50", 508, 1097},
                               {"CR120X50", 508, 1205}, {"CR128X50", 508, 1286}, {"CR140X50", 508, 1408},
                               {"CR150X50", 508, 1510}};
// Drivers round the CR80 width either way.
constexpr int16_t kCr80AlternateWidth = 549;

} // namespace

bool DevmodeFields::IsKnownKey(const std::string& key) {
    return key == kOrientation || key == kDuplex || key == kResolution || key == kPaperSize;
}

// The fields are read whatever dmFields says about them. *value is set only when the result is
// true.
bool DevmodeFields::Read(const std::string& key, const platform::DEVMODEW& devMode, std::string* value) {
    if (key == kOrientation) {
        *value = devMode.dmOrientation == platform::DMORIENT_LANDSCAPE ? kLandscape : kPortrait;
        return true;
    }
    if (key == kDuplex) {
        *value = devMode.dmDuplex == platform::DMDUP_SIMPLEX ? kSimplex : kHorizontal;
        return true;
    }
    if (key == kResolution) {
        for (const Resolution& row : kResolutions) {
            // Both numbers must match the same row: 600/600 gives "DPI600300", but 600/300 gives
            // false.
            if (devMode.dmPrintQuality == row.printQuality && devMode.dmYResolution == row.yResolution) {
                *value = row.value;
                return true;
            }
        }
        return false;
    }
    if (key == kPaperSize) {
        for (const CardSize& row : kCardSizes) {
            // Only the CR80 row takes the second width: 549 by 860 reads as "CR80", while 549 by
            // 1097 matches nothing.
            bool width = devMode.dmPaperWidth == row.width ||
                         (row.width == 548 && row.length == 860 && devMode.dmPaperWidth == kCr80AlternateWidth);
            if (width && devMode.dmPaperLength == row.length) {
                *value = row.value;
                return true;
            }
        }
        return false;
    }
    return false;
}

bool DevmodeFields::Write(const std::string& key, const std::string& value, platform::DEVMODEW* devMode) {
    if (key == kOrientation) {
        devMode->dmOrientation = value == kLandscape ? platform::DMORIENT_LANDSCAPE : platform::DMORIENT_PORTRAIT;
        // The mask is assigned, not combined: writing a second key to the same DEVMODE drops the
        // first key's bits, although its fields keep their values.
        devMode->dmFields = platform::DM_ORIENTATION;
        return true;
    }
    if (key == kDuplex) {
        devMode->dmDuplex = value == kSimplex ? platform::DMDUP_SIMPLEX : platform::DMDUP_HORIZONTAL;
        devMode->dmFields = platform::DM_DUPLEX;
        return true;
    }
    if (key == kResolution) {
        for (const Resolution& row : kResolutions) {
            if (value == row.value) {
                devMode->dmPrintQuality = row.printQuality;
                devMode->dmYResolution = row.yResolution;
                // Both bits are needed, since a row such as 260/300 has two different numbers.
                devMode->dmFields = platform::DM_PRINTQUALITY | platform::DM_YRESOLUTION;
                return true;
            }
        }
        return false;
    }
    if (key == kPaperSize) {
        for (const CardSize& row : kCardSizes) {
            if (value == row.value) {
                // The user-defined paper code leaves the size to width and length, so the three
                // fields are set and flagged together.
                devMode->dmPaperSize = platform::DMPAPER_USER;
                devMode->dmPaperWidth = row.width;
                devMode->dmPaperLength = row.length;
                devMode->dmFields = platform::DM_PAPERSIZE | platform::DM_PAPERLENGTH | platform::DM_PAPERWIDTH;
                return true;
            }
        }
        return false;
    }
    return false;
}

} // namespace KyvSettingInternal
