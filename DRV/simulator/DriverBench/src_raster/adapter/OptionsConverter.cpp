/*
 * Translates the text options of the option source into numbers kept in four option stores:
 * document, Duvo, front face and back face. convert runs the groups in a fixed order, and that
 * order matters because some groups read or overwrite what earlier ones stored. Each text comes
 * through loadOptionValue, which gives null for an absent option; the helpers treat null as no
 * match, so a default applies or the store keeps its value. Rectangles, raw commands, magnetic
 * delimiters and monochrome readers go to the managers given to the constructor, which are checked
 * for null where they are used.
 */
#include "adapter/OptionsConverter.h"

#include "adapter/COemPDEV.h"
#include "infra/Allocator.h"
#include "infra/Trace.h"
#include "options/ExternalInterSettings.h"
#include "options/OptionKeys.h"
#include "adapter/PassthroughOptionsParser.h"
#include "platform/WinFormat.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace kyvgdi {
namespace {

// A prefix test: the value may go on after the keyword, so "ON" also accepts "ONLY". A null value
// matches nothing, which lets callers pass the result of loadOptionValue unchecked.
bool begins(const char* value, const char* keyword) {
    return value != nullptr && std::strncmp(value, keyword, std::strlen(keyword)) == 0;
}

// The decimal value of a text (leading sign and digits, as atol reads it); false without digits.
bool decimal(const char* value, long* out) {
    // On false *out keeps its earlier value, so callers test the result before they use the
    // number. "12abc" gives 12, and "abc" is refused because strtol leaves end at the start.
    if (value == nullptr) {
        return false;
    }
    char* end = nullptr;
    const long v = std::strtol(value, &end, 10);
    if (end == value) {
        return false;
    }
    *out = v;
    return true;
}

struct Keyword {
    const char* text;
    uint32_t value;
};

// The value of the first keyword the text begins with; fallback when none.
uint32_t firstMatch(const char* value, const Keyword* table, size_t count, uint32_t fallback, bool* matched) {
    // The first matching row wins, so where one keyword begins another, the longer one must stand
    // first if their values differ.
    for (size_t i = 0; i < count; ++i) {
        if (begins(value, table[i].text)) {
            if (matched != nullptr) {
                *matched = true;
            }
            return table[i].value;
        }
    }
    // matched tells a real keyword from the fallback when both have the same number, as with
    // "NONE", whose value is 0.
    if (matched != nullptr) {
        *matched = false;
    }
    return fallback;
}

// Takes the row count from the array type, so a table can gain rows without a count to keep in
// step.
template <size_t N>
uint32_t firstMatch(const char* value, const Keyword (&table)[N], uint32_t fallback, bool* matched = nullptr) {
    return firstMatch(value, table, N, fallback, matched);
}

// Indexed as a base plus the face: 0 and 1 are the overlay names, 2 and 3 the black ones, front
// before back. faceReaders depends on this order.
constexpr const char* kDefaultReaderNames[4] = {"overlay", "backOverlay", "black", "backBlack"};
constexpr uint16_t kMagTrackKey = 14000;
constexpr const char* kDelimKey = "DsUser";
constexpr uint32_t kDelimBufferSize = 256;
constexpr uint32_t kMaxDelimNeed = 16255;

} // namespace

// Only stores what it is given and ignores the unnamed pointer. The four option stores are checked
// for null in convert, not here.
OptionsConverter::OptionsConverter(IGDataOptions* docOptions, IGDataOptions* duvoOptions,
                                   IGDataOptions* frontFaceOptions, IGDataOptions* backFaceOptions,
                                   const DeviceRecord* device, void*, ExternalBufferAggregator* aggregator,
                                   StdLGRectManager* rectangles, MagCommandParserManager* magnetic,
                                   MonochromeReaderSet* readers)
    : doc_(docOptions), duvo_(duvoOptions), front_(frontFaceOptions), back_(backFaceOptions), device_(device),
      aggregator_(aggregator), rectangles_(rectangles), magnetic_(magnetic), readers_(readers) {}

// Null has three causes that callers cannot tell apart: no device, no option source, or an option
// that is not set. Otherwise the reader's own pointer is passed on without a copy.
const char* OptionsConverter::loadOptionValue(const char* name) const {
    trace("[KYVERN UNIDRIVER][OptionsConverter::loadOptionValue] (%S)\r\n", name);
    const IExternalInterSettingsReader* settings =
        device_ != nullptr && device_->device != nullptr ? device_->device->settingsReader() : nullptr;
    const char* value = settings != nullptr ? settings->getValue(name) : nullptr;
    if (value != nullptr) {
        trace("[KYVERN UNIDRIVER][OptionsConverter::loadOptionValue] Read setting (%S) from ExternalInterSettings\r\n",
              name);
    } else {
        trace("[KYVERN UNIDRIVER][OptionsConverter::loadOptionValue] Setting (%S) not found\r\n", name);
    }
    return value;
}

void OptionsConverter::setBoth(uint32_t key, uint32_t value) {
    front_->setOption(key, value);
    back_->setOption(key, value);
}

// Accepts "VAL" followed by exactly one or two digits: "VAL7" gives 7 and "VAL15" gives 15.
// Everything else, such as null, "VAL" or "VAL100", gives the middle level 10. The casts are
// needed because isdigit is undefined for negative char values.
uint32_t OptionsConverter::levelOf(const char* value) {
    if (!begins(value, "VAL")) {
        return 10;
    }
    const char* digits = value + 3;
    const size_t length = std::strlen(digits);
    if (length == 1 && std::isdigit(static_cast<unsigned char>(digits[0]))) {
        return static_cast<uint32_t>(digits[0] - '0');
    }
    if (length == 2 && std::isdigit(static_cast<unsigned char>(digits[0])) &&
        std::isdigit(static_cast<unsigned char>(digits[1]))) {
        return static_cast<uint32_t>((digits[0] - '0') * 10 + (digits[1] - '0'));
    }
    return 10;
}

void OptionsConverter::convertResolution() {
    static const struct {
        const char* text;
        uint32_t x, y;
    } kResolutions[] = {{"DPI1200300", 1200, 300}, {"DPI3001200", 300, 1200}, {"DPI600300", 600, 300},
                        {"DPI300600", 300, 600},   {"DPI600", 600, 300},      {"DPI300260", 300, 260},
                        {"DPI260300", 260, 300}};
    const char* value = loadOptionValue("Resolution");
    uint32_t x = 300, y = 300;
    // The first row the value begins with decides. "DPI600300" has its own row, while "DPI600600"
    // reaches the "DPI600" row and gives 600 by 300. An absent or unknown value, "DPI300" among
    // them, keeps 300 by 300.
    for (const auto& r : kResolutions) {
        if (begins(value, r.text)) {
            x = r.x, y = r.y;
            break;
        }
    }
    setBoth(OptDpiX, x);
    setBoth(OptDpiY, y);
}

void OptionsConverter::convertPaperSize() {
    static const struct {
        const char* text;
        uint32_t w, h;
    } kSizes[] = {{"CR80", 1016, 648},     {"ISOCR80", 1016, 648},  {"CR80260", 1016, 648},  {"CR109X54", 1296, 648},
                  {"CR128X54", 1520, 648}, {"CR140X54", 1664, 648}, {"CR165X54", 1960, 648}, {"CR210X54", 2488, 648},
                  {"CR86X50", 1024, 600},  {"CR109X50", 1296, 600}, {"CR120X50", 1424, 600}, {"CR128X50", 1520, 600},
                  {"CR140X50", 1664, 600}, {"CR150X50", 1784, 600}, {"CRCUSTOM", 1016, 648}};
    const char* value = loadOptionValue("PaperSize");
    // Cleared first so that the flag is 1 only after the "CRCUSTOM" row matched; the custom width
    // and height below depend on it.
    setBoth(OptCustomSize, 0);
    uint32_t w = 1016, h = 648;
    for (const auto& s : kSizes) {
        // "CR80260" already matches at the "CR80" row because of the prefix test, which does no
        // harm as long as both rows hold the same size.
        if (begins(value, s.text)) {
            w = s.w, h = s.h;
            if (std::strcmp(s.text, "CRCUSTOM") == 0) {
                setBoth(OptCustomSize, 1);
            }
            break;
        }
    }
    setBoth(OptDuvoWidth, w);
    setBoth(OptDuvoHeight, h);
    const char* names[2] = {"IFormCustomWidth", "IFormCustomHeight"};
    const uint32_t keys[2] = {OptDuvoWidth, OptDuvoHeight};
    for (int i = 0; i < 2; ++i) {
        long v = 0;
        // A custom measure counts only from 1 to 32767 and only on a face marked as custom size.
        // With "CRCUSTOM", a width of 1200 and no height, the card becomes 1200 by 648, the height
        // coming from the table row.
        if (decimal(loadOptionValue(names[i]), &v) && v >= 1 && v <= 32767) {
            for (IGDataOptions* face : {front_, back_}) {
                if (face->getOption(OptCustomSize) == 1) {
                    face->setOption(keys[i], static_cast<uint32_t>(v));
                }
            }
        }
    }
}

void OptionsConverter::convertRibbon() {
    static const struct {
        const char* text;
        uint32_t ribbon;
        bool shortPanel;
    } kColour[] = {{"RC_YMCKO", 0, false},   {"RC_YMCKOS", 3, true},    {"RC_YMCKOK", 4, false},
                   {"RC_YMCKOS13", 5, true}, {"RC_YMCKOKOS", 10, true}, {"RC_YMCKOKS13", 9, true}};
    static const Keyword kMonoFamily[] = {{"RM_KBLACK", 100},       {"RM_KWHITE", 105},     {"RM_KRED", 103},
                                          {"RM_KGREEN", 102},       {"RM_KBLUE", 101},      {"RM_KSCRATCH", 108},
                                          {"RM_KMETALSILVER", 107}, {"RM_KMETALGOLD", 106}, {"RM_KSIGNATURE", 114},
                                          {"RM_KWAX", 112},         {"RM_KARDENT", 115},    {"RM_HOLO", 91}};
    const char* value = loadOptionValue("GRibbonType");
    uint32_t ribbon = 0;
    if (begins(value, "RC_")) {
        bool shortPanel = false;
        // There is no break, so the last matching row wins and longer names must follow the
        // shorter ones they begin with. "RC_YMCKOS13" matches the rows for 0, 3 and 5 in turn and
        // ends as ribbon 5; an "RC_" name without a row stays ribbon 0.
        for (const auto& row : kColour) {
            if (begins(value, row.text)) {
                ribbon = row.ribbon;
                shortPanel = row.shortPanel;
            }
        }
        setBoth(OptPrintMode, kPrintColor);
        setBoth(OptHalftoning, 0);
        // Only a starting value: convertPanels runs later and replaces it when
        // "GShortPanelManagement" names a known mode.
        if (shortPanel) {
            setBoth(OptShortPanelManagement, kPanelAuto);
        }
    } else if (begins(value, "RM_KO") || begins(value, "RM_SOKO")) {
        // These two prefixes have no row in kMonoFamily and must be tested before the general
        // "RM_" branch, which would give them ribbon 0. Unlike that branch, this one leaves
        // overlay management as it was.
        ribbon = begins(value, "RM_KO") ? 1 : 12;
        setBoth(OptPrintMode, kPrintMono);
        setBoth(OptHalftoning, kHalftoneErrorDiffusion);
    } else if (begins(value, "RM_")) {
        ribbon = firstMatch(value, kMonoFamily, 0);
        setBoth(OptPrintMode, kPrintMono);
        setBoth(OptHalftoning, kHalftoneErrorDiffusion);
        // Takes back the overlay management that convertBlackAndOverlay may have stored, which
        // works only because that group runs before this one.
        setBoth(OptOverlayManagement, 0);
    } else {
        // Reached when the option is absent or has neither prefix: colour printing with ribbon 0.
        setBoth(OptPrintMode, kPrintColor);
        setBoth(OptHalftoning, 0);
    }
    doc_->setOption(OptRibbon, ribbon);
}

void OptionsConverter::convertDuplex() {
    static const struct {
        const char* text;
        uint32_t front, back;
    } kModes[] = {{"DUPLEX_CC", kPrintColor, kPrintColor},
                  {"DUPLEX_CM", kPrintColor, kPrintMono},
                  {"DUPLEX_MC", kPrintMono, kPrintColor},
                  {"DUPLEX_MM", kPrintMono, kPrintMono}};
    const char* mode = loadOptionValue("GDuplexMode");
    const char* duplex = loadOptionValue("Duplex");
    const char* type = loadOptionValue("GDuplexType");
    const char* decider = nullptr;
    // "GDuplexMode" outranks the other two options whenever it is present. If it names no known
    // mode, the loop at the end finds no row and nothing changes, even with "Duplex" set to
    // "HORIZONTAL".
    if (mode != nullptr) {
        decider = mode;
    } else if (begins(duplex, "HORIZONTAL")) {
        // Horizontal duplex with an absent or unknown "GDuplexType" falls back to monochrome on
        // both faces. With type "DUPLEX_CM" the front becomes colour and the back monochrome.
        decider = "DUPLEX_MM";
        for (const auto& m : kModes) {
            if (begins(type, m.text)) {
                decider = type;
            }
        }
    } else {
        // Without duplex both faces keep the print mode that convertRibbon gave them. That group
        // must run first, since the rows below replace its mode face by face.
        return;
    }
    for (const auto& m : kModes) {
        if (begins(decider, m.text)) {
            duvo_->setOption(OptDuplex, kDuplexOn);
            front_->setOption(OptPrintMode, m.front);
            front_->setOption(OptHalftoning, m.front == kPrintMono ? kHalftoneErrorDiffusion : 0);
            back_->setOption(OptPrintMode, m.back);
            back_->setOption(OptHalftoning, m.back == kPrintMono ? kHalftoneErrorDiffusion : 0);
            return;
        }
    }
}

void OptionsConverter::convertPanels() {
    static const Keyword kManagement[] = {{"AUTO", kPanelAuto}, {"CUSTOM", kPanelCustom}};
    static const struct {
        const char* management;
        uint32_t managementKey;
        const char* shifts[4];
        uint32_t shiftKeys[4];
    } kPanels[] = {
        {"GShortPanelManagement", OptShortPanelManagement, {"IShortPanelShift"}, {OptShortPanelShift}},
        {"GColorPanelManagement",
         OptColorPanelManagement,
         {"IColorPanelShiftXS", "IColorPanelShiftXE"},
         {OptColorPanelShiftXS, OptColorPanelShiftXE}},
        {"GMonoPanelManagement",
         OptMonoPanelManagement,
         {"IMonoPanelShiftXS", "IMonoPanelShiftXE"},
         {OptMonoPanelShiftXS, OptMonoPanelShiftXE}},
        {"GOverlayPanelManagement",
         OptOverlayPanelManagement,
         {"IOverlayPanelShiftXS", "IOverlayPanelShiftXE", "IOverlayPanelShiftYS", "IOverlayPanelShiftYE"},
         {OptOverlayPanelShiftXS, OptOverlayPanelShiftXE, OptOverlayPanelShiftYS, OptOverlayPanelShiftYE}},
    };
    // Each row pairs a management option with up to four shifts. Shorter lists are filled with
    // null pointers by the initializer, and the inner loop stops at the first of them.
    for (const auto& panel : kPanels) {
        bool matched = false;
        const uint32_t management = firstMatch(loadOptionValue(panel.management), kManagement, 0, &matched);
        // Stored only for a known keyword, so that an absent option does not wipe out the
        // automatic mode convertRibbon chose for short panels.
        if (matched) {
            setBoth(panel.managementKey, management);
        }
        for (int i = 0; i < 4 && panel.shifts[i] != nullptr; ++i) {
            long v = 3;
            // Shifts are stored whatever the management mode is; one that is absent or has no
            // digits becomes 3.
            if (!decimal(loadOptionValue(panel.shifts[i]), &v)) {
                v = 3;
            }
            setBoth(panel.shiftKeys[i], static_cast<uint32_t>(v));
        }
    }
}

void OptionsConverter::convertBlackSub() {
    const char* value = loadOptionValue("IGBlackSub");
    if (value == nullptr) {
        return;
    }
    trace("[KYVERN UNIDRIVER][OptionsConverter::updateBlackSubsStrategyOptions] IGBlackSub: %S\r\n", value);
    if (std::strlen(value) != 6) {
        trace("[KYVERN UNIDRIVER][OptionsConverter::updateBlackSubsStrategyOptions] WARNING - IGBlackSub: Bad format "
              "- Option skipped\r\n");
        return;
    }
    // '0' needs no range of its own, as it shares the final return of 0 with characters that are
    // not hexadecimal digits.
    auto hex = [](char c) -> uint32_t {
        if (c >= '1' && c <= '9') {
            return static_cast<uint32_t>(c - '0');
        }
        if (c >= 'A' && c <= 'F') {
            return static_cast<uint32_t>(c - 'A' + 10);
        }
        if (c >= 'a' && c <= 'f') {
            return static_cast<uint32_t>(c - 'a' + 10);
        }
        return 0;
    };
    // Each pair of digits makes one byte, the first digit being the high one: "FF8000" stores 255,
    // 128 and 0. The length test above guarantees that all six characters exist.
    setBoth(OptBlackSub, 1);
    setBoth(OptBlackSubColor1, hex(value[0]) * 16 + hex(value[1]));
    setBoth(OptBlackSubColor2, hex(value[2]) * 16 + hex(value[3]));
    setBoth(OptBlackSubColor3, hex(value[4]) * 16 + hex(value[5]));
}

// Parses rectangles written as "10x20x30x40(5)" and separated by ';' or ':', the number in
// brackets being the tag. That example gives x1 10, y1 20, x2 30, y2 40 and tag 5. The scan runs
// backwards, so the tag comes first and the last rectangle in the text is added first. The face's
// horizontal resolution is read here, so convertResolution must already have run.
void OptionsConverter::updateTextRegionOptions(const char* text, int face) {
    if (rectangles_ == nullptr) {
        trace("[KYVERN UNIDRIVER][OptionsConverter::updateTextRegionOptions] WARNING - NULL rectangle manager\r\n");
        return;
    }
    if (text == nullptr) {
        return;
    }
    IGDataOptions* options = face == StdLGRectManager::kFront ? front_ : back_;
    const uint32_t dpiX = options->getOption(OptDpiX);
    const bool scale = dpiX == 600 || dpiX == 1200;
    if (scale) {
        trace("[KYVERN UNIDRIVER][OptionsConverter::updateTextRegionOptions] 600/1200 DPI management\r\n");
    }
    // Read from the last character back: coordinates arrive as y2, x2, y1, x1.
    uint64_t coordinates[4] = {0, 0, 0, 0};
    int index = 3;
    uint64_t number = 0;
    uint64_t place = 1;
    uint8_t tag = 0;
    auto complete = [&]() {
        coordinates[index] = number;
        uint64_t y1 = coordinates[1], y2 = coordinates[3];
        if (scale) {
            // Brings y to 300 dpi and rounds up: at 600, 41 becomes (12300 + 599) / 600 = 21. The
            // x values are passed on unscaled.
            y1 = (y1 * 300 + dpiX - 1) / dpiX;
            y2 = (y2 * 300 + dpiX - 1) / dpiX;
        }
        trace("[KYVERN UNIDRIVER][OptionsConverter::updateTextRegionOptions] AddRectangle: rect (%lu, %lu, %lu, %lu) @ "
              "%u\r\n",
              coordinates[0], y1, coordinates[2], y2, tag);
        if (!rectangles_->Add(std::make_unique<GRect>(int64_t(coordinates[0]), int64_t(y1), int64_t(coordinates[2]),
                                                      int64_t(y2), tag, -1),
                              face)) {
            trace("[KYVERN UNIDRIVER][OptionsConverter::updateTextRegionOptions] WARNING - Failed to add "
                  "rectangle\r\n");
        }
        // Clears all parsing state so that neither a coordinate nor a tag carries over into the
        // next rectangle.
        coordinates[0] = coordinates[1] = coordinates[2] = coordinates[3] = 0;
        index = 3;
        number = 0;
        place = 1;
        tag = 0;
    };
    for (size_t i = std::strlen(text); i-- > 0;) {
        const char c = text[i];
        if (c == ')') {
            continue;
        }
        if (c >= '0' && c <= '9') {
            // Digits arrive lowest first, so place grows tenfold with each: "40" adds 0 * 1 and
            // then 4 * 10. The limit keeps ten digits and ignores higher ones, so number and place
            // cannot overflow 64 bits.
            if (place <= 1000000000ull) {
                number += static_cast<uint64_t>(c - '0') * place;
                place *= 10;
            }
        } else if (c == '(') {
            // The digits just read were the tag. The number starts again from zero and index
            // returns to 3, since y2 is the next value to the left.
            tag = static_cast<uint8_t>(number);
            number = 0;
            place = 1;
            index = 3;
        } else if (c == 'x' && index > 0) {
            // Three separators store y2, x2 and y1; x1 has none before it and is taken from number
            // by complete. A fourth 'x' finds index at 0 and ends in the error branch.
            coordinates[index--] = number;
            number = 0;
            place = 1;
        } else if (c == ';' || c == ':') {
            complete();
        } else {
            trace("[KYVERN UNIDRIVER][OptionsConverter::updateTextRegionOptions] WARNING - Parsing error (%S)\r\n",
                  text);
            // Rectangles already added stay. Because the scan runs backwards, what is lost is the
            // current rectangle and everything to its left.
            return;
        }
    }
    // The leftmost rectangle has no separator before it, so it is completed here.
    complete();
}

// Moves the parser's commands one by one into the aggregator. The first insertion that fails ends
// the work, as does a missing aggregator; commands inserted before that remain.
void OptionsConverter::updatePassthrough(const char* text) {
    if (text == nullptr) {
        return;
    }
    PassthroughOptionsParser parser;
    if (!parser.begin(text, std::strlen(text))) {
        return;
    }
    while (parser.next()) {
        if (aggregator_ == nullptr || !aggregator_->insert(parser.orderKey(), parser.location(), parser.command(),
                                                           parser.commandLength(), parser.persistent(), true)) {
            trace("[KYVERN UNIDRIVER][OptionsConverter::updatePassthrough] WARNING - Failed to fill aggregator - "
                  "Abort\r\n");
            return;
        }
    }
}

// Fetches both delimiters from the printer's data and succeeds only if both can be read. The start
// text may already be filled when the end text fails, so callers must use neither after false.
bool OptionsConverter::loadDelimStringFromRegistry(std::u16string* start, std::u16string* end) {
    IPrinterHandle* printer = device_ != nullptr ? device_->printer : nullptr;
    if (printer == nullptr) {
        return false;
    }
    const char* names[2] = {"MagPipeStart", "MagPipeEnd"};
    std::u16string* targets[2] = {start, end};
    for (int i = 0; i < 2; ++i) {
        uint8_t buffer[kDelimBufferSize] = {};
        uint32_t needed = 0;
        const uint32_t error = printer->getPrinterDataExW(kDelimKey, names[i], buffer, sizeof(buffer), &needed);
        if (error != 0 || needed > kMaxDelimNeed) {
            trace(i == 0 ? "[KYVERN UNIDRIVER][OptionsConverter::loadDelimStringFromRegistry] Failed (start delim - "
                           "err:%ld; need:%ld)\r\n"
                         : "[KYVERN UNIDRIVER][OptionsConverter::loadDelimStringFromRegistry] Failed (end delim - "
                           "err:%ld; need:%ld)\r\n",
                  error, needed);
            return false;
        }
        std::u16string text;
        // needed may exceed the buffer, so only the bytes that fit are read. They are taken in
        // pairs, low byte first (0x3B, 0x00 is ';'), up to a zero unit; an odd last byte is
        // ignored.
        const uint32_t bytes = needed < kDelimBufferSize ? needed : kDelimBufferSize;
        for (uint32_t at = 0; at + 1 < bytes; at += 2) {
            const char16_t unit = static_cast<char16_t>(buffer[at] | buffer[at + 1] << 8);
            if (unit == 0) {
                break;
            }
            text.push_back(unit);
        }
        *targets[i] = text.substr(0, MagDelimParserManager::kMaxLength);
    }
    trace("[KYVERN UNIDRIVER][OptionsConverter::loadDelimStringFromRegistry] Succeeded (start:>%s<  end:>%s<)\r\n",
          *start, *end);
    return true;
}

void OptionsConverter::updatePipeDefinitionOptions(const char* value) {
    trace("[KYVERN UNIDRIVER][OptionsConverter::updatePipeDefinitionOptions]\r\n");
    // Both value[0] and value[1] are read further down, so a shorter text has to be refused here.
    if (magnetic_ == nullptr || value == nullptr || std::strlen(value) < 2) {
        return;
    }
    // "CS" asks for the delimiter strings stored with the printer. If they cannot be loaded,
    // control runs on past this block and the two characters 'C' and 'S' themselves become the
    // start and end delimiters.
    if (begins(value, "CS")) {
        trace("[KYVERN UNIDRIVER][OptionsConverter::updatePipeDefinitionOptions] Special delim detected\r\n");
        std::u16string start, end;
        if (loadDelimStringFromRegistry(&start, &end)) {
            trace("[KYVERN UNIDRIVER][OptionsConverter::updatePipeDefinitionOptions] Registry values loaded\r\n");
            magnetic_->specialDelimiters = magnetic_->delimParser().init(&start, &end);
            return;
        }
        trace("[KYVERN UNIDRIVER][OptionsConverter::updatePipeDefinitionOptions] Failed to load registry values - "
              "Standard delim used start:%c end:%c\r\n",
              value[0], value[1]);
    } else {
        trace("[KYVERN UNIDRIVER][OptionsConverter::updatePipeDefinitionOptions] Standard delim detected start:%c "
              "end:%c\r\n",
              value[0], value[1]);
    }
    // Going through unsigned char prevents sign extension: the byte 0xA7 becomes 0x00A7, not
    // 0xFFA7, where char is signed.
    magnetic_->standardStart = static_cast<char16_t>(static_cast<unsigned char>(value[0]));
    magnetic_->standardEnd = static_cast<char16_t>(static_cast<unsigned char>(value[1]));
    magnetic_->specialDelimiters = false;
}

// Builds one command per track that has data, one after the other in a single buffer, and inserts
// them together as one entry. Track 2 with "123" gives ESC, "Dm;2;123" and a carriage return, 10
// bytes in all.
void OptionsConverter::updateMagData() {
    const size_t capacity = ExternalInterSettings::kCapacity;
    auto* buffer = static_cast<uint8_t*>(Allocator::alloc(capacity));
    if (buffer == nullptr) {
        trace("[KYVERN UNIDRIVER][OptionsConverter::updateMagData] WARNING - Not enough memory (size:%lu)\r\n",
              capacity);
        return;
    }
    size_t used = 0;
    const char* names[3] = {"Track1Data", "Track2Data", "Track3Data"};
    for (int t = 0; t < 3; ++t) {
        const char* value = loadOptionValue(names[t]);
        if (value == nullptr) {
            continue;
        }
        const std::string command = platform::WinFormat("\033Dm;%d;%s\r", t + 1, value);
        // used never exceeds capacity, so the subtraction cannot wrap. A command that does not fit
        // is left out whole, and a shorter one for a later track may still go in.
        if (command.size() <= capacity - used) {
            std::memcpy(buffer + used, command.data(), command.size());
            used += command.size();
        }
    }
    if (used > 0 && aggregator_ != nullptr) {
        aggregator_->insert(kMagTrackKey, kFrontHead, buffer, used, true, false);
    }
    // The buffer still belongs to this method after insert and is released on this one path,
    // whether or not anything was inserted.
    Allocator::desalloc(buffer);
}

IGDataOptions* OptionsConverter::face(int f) const {
    return f == 0 ? front_ : back_;
}

// 1. Copies.
void OptionsConverter::convertCopies() {
    trace("[KYVERN UNIDRIVER][OptionsConverter::convert] Copy Count - DevMode: %lx\r\n",
          device_ != nullptr && device_->hasDevMode ? 1 : 0);
    int copies = device_ != nullptr && device_->hasDevMode ? device_->devModeCopies : 1;
    // The limit has to come before the cast below: a count of -1 would otherwise turn into
    // 4294967295 copies.
    if (copies < 1) {
        copies = 1;
    }
    trace("[KYVERN UNIDRIVER][OptionsConverter::convert] Copy Count - dmCopies: %d\r\n", copies);
    duvo_->setOption(OptCopies, static_cast<uint32_t>(copies));
}

// 5-7. Blank panels, quality and the kind of the monochrome readers.
void OptionsConverter::convertPrintMode() {
    const char* blank = loadOptionValue("ISendBlankPanel");
    if (blank != nullptr) {
        trace("[KYVERN UNIDRIVER][OptionsConverter::updateSendBlankPanelOptions] BlankPanelOption: %S\r\n", blank);
    } else {
        trace("[KYVERN UNIDRIVER][OptionsConverter::updateSendBlankPanelOptions] BlankPanelOption: NULL\r\n");
    }
    // Only "ON" writes; with any other value both faces keep what the store already holds.
    if (begins(blank, "ON")) {
        setBoth(OptSendBlankPanel, 1);
    }
    // Always written, high or normal. Advanced smoothing may raise it to high later, so this group
    // has to come before convertHalftoningAndSmoothing.
    setBoth(OptQualityMode, begins(loadOptionValue("GHighQualityMode"), "ON") ? kQualityHigh : kQualityNormal);
    const char* readerType = loadOptionValue("IGMonoReaderType");
    if (readerType != nullptr) {
        trace("[KYVERN UNIDRIVER][OptionsConverter::updateMonoReaderTypeOptions] MonoReaderType: %S\r\n", readerType);
        // Sets the kind for the whole reader set before convertBlackAndOverlay assigns the
        // individual names; an unknown type leaves the kind unchanged.
        if (readers_ != nullptr && begins(readerType, "FILE")) {
            readers_->setKind(MonochromeReaderSet::kFile);
        } else if (readers_ != nullptr && begins(readerType, "REG")) {
            readers_->setKind(MonochromeReaderSet::kRegistry);
        }
    }
}

// 8-11. Black and overlay management and their readers.
void OptionsConverter::convertBlackAndOverlay() {
    // A face option from the first keyword of each face's value, left as it is when none matches.
    const auto faceKeyword = [this](const char* const names[2], const Keyword* table, size_t count, uint32_t key) {
        for (int f = 0; f < 2; ++f) {
            bool matched = false;
            const uint32_t v = firstMatch(loadOptionValue(names[f]), table, count, 0, &matched);
            if (matched) {
                face(f)->setOption(key, v);
            }
        }
    };
    // Each face's monochrome reader of a kind (front, then back): the one named, else the default name.
    const auto faceReaders = [this](const char* const names[2], int frontReader, int defaultName) {
        // frontReader + f relies on the back reader's number following the front one's, just as
        // the default names do. Readers are assigned on every conversion, whatever the black or
        // overlay management is.
        for (int f = 0; f < 2; ++f) {
            const char* name = loadOptionValue(names[f]);
            if (readers_ != nullptr) {
                readers_->assign(frontReader + f, name != nullptr ? name : kDefaultReaderNames[defaultName + f],
                                 device_ != nullptr ? device_->printer : nullptr);
            }
        }
    };
    static const Keyword kBlack[] = {
        {"ALLBLACKPOINT", kBlackAllPoints}, {"TEXTINBLACK", kBlackText}, {"BMPBLACK", kBlackBitmap}};
    static const Keyword kOverlay[] = {{"FULLVARNISH", kOverlayFull}, {"BMPVARNISH", kOverlayBitmap}};
    static const char* const kBlackNames[2] = {"FBlackManagement", "BBlackManagement"};
    static const char* const kBlackCustom[2] = {"IFBlackCustom", "IBBlackCustom"};
    static const char* const kOverlayNames[2] = {"FOverlayManagement", "BOverlayManagement"};
    static const char* const kOverlayCustom[2] = {"IFOverlayCustom", "IBOverlayCustom"};
    faceKeyword(kBlackNames, kBlack, std::size(kBlack), OptBlackManagement);
    faceReaders(kBlackCustom, MonochromeReaderSet::kFrontBlack, 2);
    faceKeyword(kOverlayNames, kOverlay, std::size(kOverlay), OptOverlayManagement);
    faceReaders(kOverlayCustom, MonochromeReaderSet::kFrontOverlay, 0);
}

// 12. Rotation.
void OptionsConverter::convertRotation() {
    const char* rotate[2] = {"FPageRotate180", "BPageRotate180"};
    for (int f = 0; f < 2; ++f) {
        // The option is only ever switched on here; any other value leaves the face as it is.
        if (begins(loadOptionValue(rotate[f]), "ON")) {
            face(f)->setOption(OptRotate180, 1);
        }
    }
}

// 15-16. Halftoning and smoothing.
void OptionsConverter::convertHalftoningAndSmoothing() {
    static const Keyword kHalftoning[] = {{"THRESHOLD", kHalftoneThreshold},
                                          {"DITHERING", kHalftoneDithering},
                                          {"CLUSTERED_DITHERING", kHalftoneClustered}};
    const char* halftoning[2] = {"FHalftoning", "BHalftoning"};
    for (int f = 0; f < 2; ++f) {
        // Written for each face in every case, error diffusion being the default. This replaces
        // the halftoning stored by convertRibbon and convertDuplex, so moving this group ahead of
        // them would change the result.
        face(f)->setOption(OptHalftoning,
                           firstMatch(loadOptionValue(halftoning[f]), kHalftoning, kHalftoneErrorDiffusion));
    }
    const char* smoothing[2] = {"GSmoothing", "IPostSmoothing"};
    const uint32_t smoothingKeys[2] = {OptSmoothing, OptPostSmoothing};
    for (int i = 0; i < 2; ++i) {
        const char* v = loadOptionValue(smoothing[i]);
        if (begins(v, "STDSMOOTH")) {
            setBoth(smoothingKeys[i], kSmoothStandard);
        } else if (begins(v, "ADVSMOOTH")) {
            // This keyword also raises the quality of both faces, so "ADVSMOOTH" gives high
            // quality even when "GHighQualityMode" is not "ON".
            setBoth(smoothingKeys[i], kSmoothAdvanced);
            setBoth(OptQualityMode, kQualityHigh);
        } else if (begins(v, "EXADVSMOOTH")) {
            // Stores the same smoothing as "ADVSMOOTH" but leaves the quality mode alone. The
            // prefix test keeps the two apart, since this word starts with "EX".
            setBoth(smoothingKeys[i], kSmoothAdvanced);
        }
    }
}

// 17-22. Trays, feeders and preloading.
void OptionsConverter::convertTrays() {
    // The results are character codes, with 0 for an absent or unknown value. One word can have
    // different codes in different tables: "HOPPER" is 'D' as the output tray but 'R' as the
    // reject box.
    static const Keyword kInput[] = {{"FEEDER", 'F'}, {"MANUAL", 'M'}, {"AUTO", 'B'}, {"BEZEL", 'I'}};
    static const Keyword kOutput[] = {{"HOPPER", 'D'}, {"MANUAL", 'M'}, {"REAR", 'R'}, {"BEZEL", 'I'}, {"REJECT", 'K'}};
    static const Keyword kReject[] = {
        {"DEFAULTREJECT", 'D'}, {"MANUAL", 'M'}, {"HOPPER", 'R'}, {"BEZEL", 'I'}, {"REJECT", 'K'}};
    // '0' for "AUTO" is the character, code 48, and so differs from the plain 0 that "NONE" and an
    // absent option both give.
    static const Keyword kFeederConfig[] = {{"NONE", 0},      {"AUTO", '0'},    {"ALTERNATE", 'a'}, {"FEEDER1", '1'},
                                            {"FEEDER2", '2'}, {"FEEDER3", '3'}, {"FEEDER4", '4'},   {"FEEDERA", 'A'},
                                            {"FEEDERB", 'B'}, {"FEEDERC", 'C'}, {"FEEDERD", 'D'}};
    static const Keyword kFeederPosition[] = {{"PRINTER", 0},   {"AUT", '0'},     {"FEEDERA", 'A'}, {"FEEDERB", 'B'},
                                              {"FEEDERC", 'C'}, {"FEEDERD", 'D'}, {"MIDDLE", 'S'}};
    doc_->setOption(OptInputTray, firstMatch(loadOptionValue("GInputTray"), kInput, 0));
    doc_->setOption(OptOutputTray, firstMatch(loadOptionValue("GOutputTray"), kOutput, 0));
    doc_->setOption(OptRejectBox, firstMatch(loadOptionValue("GRejectBox"), kReject, 0));
    doc_->setOption(OptFeederConfig, firstMatch(loadOptionValue("GFeederCfg"), kFeederConfig, 0));
    doc_->setOption(OptFeederPosition, firstMatch(loadOptionValue("GFeederPos"), kFeederPosition, 0));
    // This one always holds a letter: 'E' for "ON" and 'D' for everything else, an absent option
    // included.
    doc_->setOption(OptDuvoPreloading, begins(loadOptionValue("GDuvoPreloading"), "ON") ? 'E' : 'D');
}

// 23-24. Contrast and brightness; threshold, black and dark levels.
void OptionsConverter::convertLevels() {
    static const struct {
        const char* front;
        const char* back;
        uint32_t key;
    } kLevels[] = {{"FColorContrast", "BColorContrast", OptColorContrast},
                   {"FColorBrightness", "BColorBrightness", OptColorBrightness},
                   {"FMonochromeContrast", "BMonochromeContrast", OptMonoContrast},
                   {"FOverlayContrast", "BOverlayContrast", OptOverlayContrast}};
    // Every level is written for both faces, so an absent option stores the middle level 10. A
    // contrast of -3, which engineOptions writes as "VAL7", is stored as 7.
    for (const auto& level : kLevels) {
        front_->setOption(level.key, levelOf(loadOptionValue(level.front)));
        back_->setOption(level.key, levelOf(loadOptionValue(level.back)));
    }
    const char* levelNames[2][3] = {{"IFThresholdValue", "IFBlackLevelValue", "IFDarkLevelValue"},
                                    {"IBThresholdValue", "IBBlackLevelValue", "IBDarkLevelValue"}};
    for (int f = 0; f < 2; ++f) {
        long v = 0;
        // The threshold and the black level must be above 0, but the dark level may be 0: the text
        // "0" gives 128, 253 and 0 respectively. v is read only after decimal has succeeded, so a
        // number left from the line before is never used.
        face(f)->setOption(OptThreshold, decimal(loadOptionValue(levelNames[f][0]), &v) && v > 0 ? uint32_t(v) : 128);
        face(f)->setOption(OptBlackLevel, decimal(loadOptionValue(levelNames[f][1]), &v) && v > 0 ? uint32_t(v) : 253);
        face(f)->setOption(OptDarkLevel, decimal(loadOptionValue(levelNames[f][2]), &v) && v >= 0 ? uint32_t(v) : 200);
    }
}

// 26-29. Pipe detection and definition, coercivity, track encodings.
void OptionsConverter::convertMagnetic() {
    const char* pipe = loadOptionValue("GPipeDetection");
    // Every value that does not begin with "OFF" switches detection on; an absent option writes
    // nothing.
    if (pipe != nullptr && !begins(pipe, "OFF")) {
        doc_->setOption(OptPipeDetection, 1);
    }
    updatePipeDefinitionOptions(loadOptionValue("IPipeDefinition"));
    const char* coercivity = loadOptionValue("GMagCoercivity");
    if (begins(coercivity, "HICO")) {
        doc_->setOption(OptMagCoercivity, 'h');
    } else if (begins(coercivity, "LOCO")) {
        doc_->setOption(OptMagCoercivity, 'l');
    }
    static const Keyword kEncodings[] = {{"ISO1", 1}, {"ISO2", 2}, {"ISO3", 3}, {"SIPASS", 4},
                                         {"C2", 5},   {"JIS2", 6}, {"C4", 7},   {"NONE", 0}};
    const char* encodings[3] = {"GMagT1Encoding", "GMagT2Encoding", "GMagT3Encoding"};
    const uint32_t encodingKeys[3] = {OptMagTrack1Encoding, OptMagTrack2Encoding, OptMagTrack3Encoding};
    for (int t = 0; t < 3; ++t) {
        const char* v = loadOptionValue(encodings[t]);
        bool matched = false;
        const uint32_t e = firstMatch(v, kEncodings, 0, &matched);
        // An absent option stores 0, the same as "NONE", while a text that matches no keyword
        // leaves the track's encoding untouched.
        if (v == nullptr || matched) {
            doc_->setOption(encodingKeys[t], e);
        }
    }
}

// 31-35. Text rectangle error, spooler session, print status, strict page setup.
void OptionsConverter::convertSession() {
    long rectError = 0;
    // Accepts 0 to 20 and uses 2 for everything else, so "0" is kept but "21" and "-1" both become
    // 2.
    doc_->setOption(OptTextRectError,
                    decimal(loadOptionValue("IGTextRectErr"), &rectError) && rectError >= 0 && rectError <= 20
                        ? uint32_t(rectError)
                        : 2);
    const char* session = loadOptionValue("IGSendSpoolerSession");
    // On by default: only a text that does not begin with "ON" turns it off. The print status
    // option below is the opposite and is 0 unless "ON" is given.
    doc_->setOption(OptSpoolerSession, session == nullptr || begins(session, "ON") ? 1 : 0);
    doc_->setOption(OptPrintStatusDisable, begins(loadOptionValue("IGSendPrintStatusDisableMode"), "ON") ? 1 : 0);
    const char* strict = loadOptionValue("IGStrictPageSetup");
    // An absent option counts as "OFF". With any other text, "ON" included, nothing is written and
    // the faces keep the stored value.
    if (strict == nullptr || begins(strict, "OFF")) {
        setBoth(OptStrictPageSetup, kStrictPageSetupOff);
    }
}

// 36. IQLA and its six levels.
void OptionsConverter::convertIqla() {
    const char* iqla = loadOptionValue("IGSendIQLA");
    if (iqla != nullptr) {
        trace("[KYVERN UNIDRIVER][OptionsConverter::updateSendIqlaOptions] IqlaOption: %S\r\n", iqla);
    }
    if (begins(iqla, "ON")) {
        doc_->setOption(OptIqla, 1);
    }
    static const struct {
        const char* name;
        uint32_t key;
    } kIqla[] = {{"IGIQLABY", OptIqlaBY}, {"IGIQLACY", OptIqlaCY}, {"IGIQLABM", OptIqlaBM},
                 {"IGIQLACM", OptIqlaCM}, {"IGIQLABC", OptIqlaBC}, {"IGIQLACC", OptIqlaCC}};
    // The levels are stored even when IQLA itself is not switched on, each being 10 when its
    // option is absent.
    for (const auto& v : kIqla) {
        doc_->setOption(v.key, levelOf(loadOptionValue(v.name)));
    }
}

// The option groups in the order the driver reads its options (each read is traced, so the order shows).
bool OptionsConverter::convert() {
    // The groups use these four stores without checking them, so a missing one is refused before
    // anything is written.
    if (doc_ == nullptr || duvo_ == nullptr || front_ == nullptr || back_ == nullptr) {
        return false;
    }
    convertCopies();
    convertResolution();
    convertPaperSize();
    convertPrintMode();
    convertBlackAndOverlay();
    convertRotation();
    convertRibbon();
    convertDuplex();
    convertHalftoningAndSmoothing();
    convertTrays();
    convertLevels();
    updateTextRegionOptions(loadOptionValue("IFTextRegion"), StdLGRectManager::kFront);
    updateTextRegionOptions(loadOptionValue("IBTextRegion"), StdLGRectManager::kBack);
    convertMagnetic();
    // Has to follow convertRibbon, whose automatic short panel mode is the value to be overridden
    // here.
    convertPanels();
    convertSession();
    convertIqla();
    // Both options go through the same parser into the same aggregator, "passthrough" first.
    updatePassthrough(loadOptionValue("passthrough"));
    updatePassthrough(loadOptionValue("RawData"));
    // Without an option source no track can have data, so the large buffer is not allocated at
    // all.
    if (device_ != nullptr && device_->device != nullptr && device_->device->settingsReader() != nullptr) {
        updateMagData(); // the track data
    }
    convertBlackSub();
    // An absent speed becomes 10 through levelOf, which is the top of the 1 to 10 range that
    // engineOptions writes for it.
    doc_->setOption(OptMonochromeSpeed, levelOf(loadOptionValue("IGMonochromeSpeed")));
    return true;
}

} // namespace kyvgdi
