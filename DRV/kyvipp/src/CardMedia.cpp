/*
 * Two fixed tables, one of cards and one of resolutions, answer the lookups here by a linear
 * search that returns a pointer into the table, or null. Each table is a function-local static
 * built on first use and not changed afterwards, so callers may keep the pointers and must not
 * free them. Millimetre sizes and PWG names are computed from the 300 dpi dot counts, so changing
 * a dot count changes both.
 */
#include "CardMedia.h"

#include <cstdio>
#include <cstdlib>

namespace kyvipp {
namespace {

// Adding kCardDpi - 1 before the division rounds up: 1016 dots give 8603, where plain division
// gives 8602, which a truncating reader turns back into 1015 dots.
int CeilHundredths(int dots) {
    // dots / 300 inch in hundredths of a millimetre, rounded up.
    return (dots * 2540 + kCardDpi - 1) / kCardDpi;
}

std::string LowerCase(const char* text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

} // namespace

int CardSize::WidthHundredths() const {
    return CeilHundredths(widthDots);
}

int CardSize::HeightHundredths() const {
    return CeilHundredths(heightDots);
}

std::string CardSize::PwgName() const {
    char buffer[96];
    const int w = WidthHundredths();
    const int h = HeightHundredths();
    // The two-digit padding keeps the hundredths in place: 15105 becomes 151.05, not 151.5.
    std::snprintf(buffer, sizeof(buffer), "om_%s_%d.%02dx%d.%02dmm", LowerCase(engineName).c_str(), w / 100, w % 100,
                  h / 100, h % 100);
    return buffer;
}

const std::vector<CardSize>& CardSizes() {
    // The engine's card formats (dots at 300 dpi) and the paper fields its filter maps to them.
    static const std::vector<CardSize> kSizes = {
        {"CR80", 1016, 648, 548, 860},      {"CR109X54", 1296, 648, 548, 1097}, {"CR128X54", 1520, 648, 548, 1286},
        {"CR140X54", 1664, 648, 548, 1408}, {"CR165X54", 1960, 648, 548, 1659}, {"CR210X54", 2488, 648, 548, 2106},
        {"CR86X50", 1024, 600, 508, 866},   {"CR109X50", 1296, 600, 508, 1097}, {"CR120X50", 1424, 600, 508, 1205},
        {"CR128X50", 1520, 600, 508, 1286}, {"CR140X50", 1664, 600, 508, 1408}, {"CR150X50", 1784, 600, 508, 1510},
    };
    return kSizes;
}

const CardSize* FindCardByPwgName(const std::string& name) {
    for (const CardSize& size : CardSizes()) {
        if (size.PwgName() == name) {
            return &size;
        }
    }
    return nullptr;
}

const CardSize* FindCardBySize(int widthHundredths, int lengthHundredths) {
    for (const CardSize& size : CardSizes()) {
        const int w = size.WidthHundredths();
        const int h = size.HeightHundredths();
        // The second pair of tests takes a portrait request: 5450 x 8600 is 37 and 3 off the
        // turned CR80 (5487 x 8603).
        if ((std::abs(w - widthHundredths) <= 50 && std::abs(h - lengthHundredths) <= 50) ||
            (std::abs(h - widthHundredths) <= 50 && std::abs(w - lengthHundredths) <= 50)) {
            return &size;
        }
    }
    return nullptr;
}

const std::vector<EngineResolution>& EngineResolutions() {
    // The engine's "DPI300", "DPI600300", "DPI1200300" and "DPI300260".
    static const std::vector<EngineResolution> kResolutions = {
        {300, 300, 300, 300}, {600, 300, 600, 600}, {1200, 300, 1200, 1200}, {300, 260, 260, 300}};
    return kResolutions;
}

const EngineResolution* FindResolution(int x, int y) {
    for (const EngineResolution& resolution : EngineResolutions()) {
        if (resolution.x == x && resolution.y == y) {
            return &resolution;
        }
    }
    return nullptr;
}

// The product is 64-bit so that it cannot overflow. 648 dots at 260 dpi give 168480 / 300 = 561
// with a remainder, hence 562.
int DotsAt(int dots300, int dpi) {
    const int64_t product = static_cast<int64_t>(dots300) * dpi;
    return static_cast<int>(product / kCardDpi + (product % kCardDpi != 0 ? 1 : 0));
}

const CardSize* FindCardByEngineName(const std::string& name) {
    for (const CardSize& size : CardSizes()) {
        if (name == size.engineName) {
            return &size;
        }
    }
    return nullptr;
}

} // namespace kyvipp
