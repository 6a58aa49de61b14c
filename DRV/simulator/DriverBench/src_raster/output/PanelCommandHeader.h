#pragma once
// The header of a panel download command (ESC included):
//   "\033Db;%c;%d;"               card 1016 x 648 (300-dpi dots) at 300 x 300 dpi
//   "\033Dbx;%c;%d;%d;%d;"        card 1016 x 648 at another resolution (letter, levels, dpiX, dpiY)
//   "\033Dbxs;%c;%d;%d;%d;%d;%d;" any other card (letter, levels, dpiX, dpiY, card width, card height)
#include "infra/MediaDefinition.h"

#include <string>

namespace kyvgdi {

class PanelCommandHeader {
public:
    // The formatted header for a panel letter and its number of levels on a media.
    static std::string format(const MediaDefinition& media, char letter, int levels);
    // Number of decimal digits of n (1 for 0..9).
    static size_t digits(uint64_t n);
    // Header length computed before formatting: colour builders (levels in the header's digits) and the
    // 1-bit builders (levels 2).
    static size_t colourLength(const MediaDefinition& media, int levels);
    static size_t monoLength(const MediaDefinition& media);
};

} // namespace kyvgdi
