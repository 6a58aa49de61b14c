/*
 * Formats panel download headers and predicts their length without formatting them. Both paths
 * choose the form through formOf, so a change to a format string must be matched in colourLength.
 */
#include "output/PanelCommandHeader.h"

#include "platform/WinFormat.h"

namespace kyvgdi {
namespace {
enum class Form { Db, Dbx, Dbxs };

Form formOf(const MediaDefinition& media) {
    if (media.CRWidth == MediaDefinition::kDefaultWidth && media.CRHeight == MediaDefinition::kDefaultHeight) {
        return media.dpiX == 300 && media.dpiY == 300 ? Form::Db : Form::Dbx;
    }
    // Card size is tested before resolution, so another card takes this form even at 300 x 300
    // dpi.
    return Form::Dbxs;
}
} // namespace

size_t PanelCommandHeader::digits(uint64_t n) {
    // Starting at 1 makes 0 count as one digit; 1016 goes through 101, 10 and 1, which gives 4.
    size_t count = 1;
    while (n >= 10) {
        n /= 10;
        ++count;
    }
    return count;
}

std::string PanelCommandHeader::format(const MediaDefinition& media, char letter, int levels) {
    switch (formOf(media)) {
    case Form::Db:
        return platform::WinFormat("\033Db;%c;%d;", letter, levels);
    case Form::Dbx:
        return platform::WinFormat("\033Dbx;%c;%d;%d;%d;", letter, levels, media.dpiX, media.dpiY);
    default:
        return platform::WinFormat("\033Dbxs;%c;%d;%d;%d;%d;%d;", letter, levels, media.dpiX, media.dpiY, media.CRWidth,
                                   media.CRHeight);
    }
}

size_t PanelCommandHeader::colourLength(const MediaDefinition& media, int levels) {
    switch (formOf(media)) {
    case Form::Db:
        // The 7 fixed characters are ESC, D, b, the letter and three semicolons; 256 levels make
        // 10 in all.
        return 7 + digits(levels);
    case Form::Dbx:
        return 10 + digits(levels) + digits(media.dpiX) + digits(media.dpiY);
    default:
        return 13 + digits(levels) + digits(media.dpiX) + digits(media.dpiY) + digits(media.CRWidth) +
               digits(media.CRHeight);
    }
}

size_t PanelCommandHeader::monoLength(const MediaDefinition& media) {
    return colourLength(media, 2);
}

} // namespace kyvgdi
