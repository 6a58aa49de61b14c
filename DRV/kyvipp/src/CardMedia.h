#pragma once
// The cards and resolutions the rendering engine knows, as the printer application offers them over IPP: each
// card size as a landscape PWG media size (margins of 0.01 mm, so that a page arrives as exactly the engine's
// card bitmap at 300 dpi, unrotated), with the engine's name for it and the DEVMODE paper fields the engine's
// filter reads back.
#include <cstdint>
#include <string>
#include <vector>

namespace kyvipp {

struct CardSize {
    const char* engineName;    // the engine's "PaperSize" value, e.g. "CR80"
    int widthDots;             // landscape width at 300 dpi (the long side)
    int heightDots;            // landscape height at 300 dpi
    int16_t paperWidthTenths;  // DEVMODE dmPaperWidth (the short side, tenths of a millimetre)
    int16_t paperLengthTenths; // DEVMODE dmPaperLength (the long side)

    // Size in hundredths of a millimetre: the smallest that gives at least widthDots x heightDots at 300 dpi
    // whether a reader rounds or truncates.
    int WidthHundredths() const;
    int HeightHundredths() const;
    // The PWG self-describing name, e.g. "om_cr80_86.03x54.87mm".
    std::string PwgName() const;
};

// Every card size, the default (CR80) first.
const std::vector<CardSize>& CardSizes();
// The card of a PWG media name, or of a size in hundredths of a millimetre within 0.5 mm in either
// orientation; null when none is.
const CardSize* FindCardByPwgName(const std::string& name);
const CardSize* FindCardBySize(int widthHundredths, int lengthHundredths);
const CardSize* FindCardByEngineName(const std::string& name);

// Margins of every card size, hundredths of a millimetre.
constexpr int kCardMarginHundredths = 1;

// The resolution the card sizes are given at (the engine's "DPI300").
constexpr int kCardDpi = 300;

// A resolution the engine renders a card at: x along the card's long side, y along its short side, as IPP's
// printer-resolution gives them for the landscape card; the DEVMODE's dmPrintQuality x dmYResolution that the
// engine's filter reads as that resolution.
struct EngineResolution {
    int x;
    int y;
    int16_t printQuality;
    int16_t yResolution;
};

// Every resolution, the default (300 x 300) first.
const std::vector<EngineResolution>& EngineResolutions();
// The resolution of x by y dots per inch, or null.
const EngineResolution* FindResolution(int x, int y);
// dots at 300 dpi as the engine counts them at another resolution (rounded up).
int DotsAt(int dots300, int dpi);

} // namespace kyvipp
