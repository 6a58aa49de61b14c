// The option source and the conversion of named text options into the engine's option maps.
#include "adapter/COemPDEV.h"
#include "adapter/UniDriverAdapter.h"
#include "infra/Allocator.h"
#include "options/ExternalInterSettings.h"
#include "options/GDataOptions.h"
#include "options/OptionKeys.h"
#include "adapter/OptionsConverter.h"

#include <gtest/gtest.h>

#include <map>

using namespace kyvgdi;

namespace {
using Options = std::vector<std::pair<std::string, std::string>>;

// Builds the flat block that ExternalInterSettings is given: name, zero byte, value, zero byte,
// with nothing added after the last pair. {"A", "1"} becomes the four bytes 'A', 0, '1', 0, and an
// empty list gives an empty vector. Order and duplicate names are kept, which the lookup test
// relies on.
std::vector<char> pairs(const std::vector<std::pair<std::string, std::string>>& list) {
    std::vector<char> bytes;
    for (const auto& p : list) {
        bytes.insert(bytes.end(), p.first.begin(), p.first.end());
        bytes.push_back('\0');
        bytes.insert(bytes.end(), p.second.begin(), p.second.end());
        bytes.push_back('\0');
    }
    return bytes;
}

// Runs one conversion over the given options.
struct Conversion {
    // The conversion runs inside the constructor, so a fake printer needs its values before this
    // object is built. Tests then only read the members.
    explicit Conversion(const Options& list, IPrinterHandle* printer = nullptr)
        : bytes(pairs(list)), settings(bytes.size(), bytes.data()) {
        // The converter reaches the options through record, which points to device, which is given
        // the address of settings. These are addresses of this object's own members, so a copied
        // Conversion would still refer to the first one.
        device.setSettingsReader(&settings);
        record.device = &device;
        record.printer = printer;
        rectangles.create(nullptr);
        // Gives the four slots a placeholder name. The reader test expects other names even for
        // slots that no option mentions, so it notices when the conversion fails to assign one.
        for (int slot = 0; slot < 4; ++slot) {
            readers.assign(slot, "x", printer);
        }
        OptionsConverter converter(&doc, &duvo, &front, &back, &record, nullptr, &aggregator, &rectangles, &magnetic,
                                   &readers);
        ok = converter.convert();
    }
    // Copies a flattened block into a string, taking its length from total() because the bytes
    // need not end in zero, then frees the block. A null block reads as empty text. Tests call
    // this repeatedly for one index, so they depend on flattening leaving the entries in place.
    std::string flat(int index) {
        uint8_t* block = aggregator.flatten(index);
        std::string text = block ? std::string(reinterpret_cast<char*>(block), aggregator.get(index)->total()) : "";
        Allocator::desalloc(block);
        return text;
    }
    // Must stay declared before settings: members are initialised in declaration order, and
    // settings is constructed from the size and data of this vector.
    std::vector<char> bytes;
    ExternalInterSettings settings;
    COemPDEV device;
    DeviceRecord record;
    GDataOptions doc, duvo, front, back;
    ExternalBufferAggregator aggregator;
    StdLGRectManager rectangles;
    MagCommandParserManager magnetic;
    MonochromeReaderSet readers;
    bool ok = false;
};

// Answers printer data queries from a map, so a test controls exactly what the conversion finds.
// The result is 0 on success, 2 for an unknown name or key, and 234 when the buffer is too small.
class FakePrinter : public IPrinterHandle {
public:
    std::map<std::string, std::vector<uint8_t>> values;
    uint32_t getPrinterDataA(const std::string& name, uint8_t* buffer, uint32_t size, uint32_t* needed) override {
        return get(name, buffer, size, needed);
    }
    uint32_t getPrinterDataExW(const std::string& key, const std::string& name, uint8_t* buffer, uint32_t size,
                               uint32_t* needed) override {
        // Any key other than "DsUser" answers 2 without a look at the map, and needed stays
        // unwritten.
        return key == "DsUser" ? get(name, buffer, size, needed) : 2;
    }

private:
    // Shared by both query forms, so a value stored once is visible through either. The needed
    // pointer is written without a null check as soon as the name is found, so callers must pass a
    // valid one.
    uint32_t get(const std::string& name, uint8_t* buffer, uint32_t size, uint32_t* needed) {
        auto it = values.find(name);
        if (it == values.end()) {
            return 2;
        }
        *needed = uint32_t(it->second.size());
        // The length is already written at this point, so a caller with a short buffer learns the
        // size to allocate. Nothing is copied in that case.
        if (it->second.size() > size) {
            return 234;
        }
        std::copy(it->second.begin(), it->second.end(), buffer);
        return 0;
    }
};

// Encodes text as 16-bit units, low byte first, with a two-byte terminator. u"%%" becomes 25 00 25
// 00 00 00 in hexadecimal, six bytes.
std::vector<uint8_t> wide(const std::u16string& text) {
    std::vector<uint8_t> bytes;
    for (char16_t c : text) {
        bytes.push_back(uint8_t(c));
        bytes.push_back(uint8_t(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}
} // namespace

TEST(DriverBenchExternalInterSettings, ValuesPositionsAndUpdates) {
    const std::vector<char> bytes = pairs({{"A", "1"}, {"B", "2"}, {"A", "3"}});
    ExternalInterSettings settings(bytes.size(), bytes.data());
    EXPECT_STREQ(settings.getValue("A"), "1");
    EXPECT_EQ(settings.getValue("a"), nullptr) << "names compare exactly";
    // The position is a cursor that carries the search from one call to the next, so it has to
    // start at 0. The calls give "1", then "3" from the duplicate entry, then null; without a
    // cursor the first match wins.
    size_t position = 0;
    EXPECT_STREQ(settings.getValue("A", &position), "1");
    EXPECT_STREQ(settings.getValue("A", &position), "3");
    EXPECT_EQ(settings.getValue("A", &position), nullptr);
    // An update replaces the value of a name that exists (B) and adds one that doesn't (C), while
    // A still reads as before.
    settings.update({{"B", "9"}, {"C", "4"}});
    EXPECT_STREQ(settings.getValue("B"), "9");
    EXPECT_STREQ(settings.getValue("C"), "4");
    EXPECT_STREQ(settings.getValue("A"), "1");
    // A block of kCapacity bytes without one terminator is refused as a whole: the constructor
    // leaves nothing in use, and load() reports the refusal.
    std::vector<char> big(ExternalInterSettings::kCapacity, 'x');
    ExternalInterSettings tooBig(big.size(), big.data());
    EXPECT_EQ(tooBig.usedSize(), 0u);
    EXPECT_FALSE(tooBig.load(big.data(), big.size()));
}

TEST(DriverBenchGDataOptions, AbsentReadsZeroAndCloneKeepsOrder) {
    GDataOptions options;
    // An absent option reads as 0, so getOption() alone can't tell it from an option stored as 0.
    EXPECT_EQ(options.getOption(OptDpiX), 0u);
    options.setOption(3, 30);
    options.setOption(2, 20);
    // Setting key 3 again replaces 30 with 31, and the clone taken next holds the later value.
    // Removing the key from the original then makes it read 0 there, while the clone still answers
    // for key 2.
    options.setOption(3, 31);
    auto copy = options.clone();
    EXPECT_EQ(copy->getOption(3), 31u);
    options.removeOption(3);
    EXPECT_EQ(options.getOption(3), 0u);
    EXPECT_EQ(copy->getOption(2), 20u);
}

TEST(DriverBenchOptionsConverter, EmptyOptionSetGivesTheDefaults) {
    Conversion c(Options{});
    ASSERT_TRUE(c.ok);
    // Front and back have separate maps, and each must receive the full set of defaults even when
    // no option mentions a face.
    for (GDataOptions* face : {&c.front, &c.back}) {
        EXPECT_EQ(face->getOption(OptDpiX), 300u);
        EXPECT_EQ(face->getOption(OptDpiY), 300u);
        EXPECT_EQ(face->getOption(OptDuvoWidth), 1016u);
        EXPECT_EQ(face->getOption(OptDuvoHeight), 648u);
        EXPECT_EQ(face->getOption(OptQualityMode), kQualityNormal);
        EXPECT_EQ(face->getOption(OptPrintMode), kPrintColor);
        EXPECT_EQ(face->getOption(OptHalftoning), kHalftoneErrorDiffusion);
        EXPECT_EQ(face->getOption(OptThreshold), 128u);
        EXPECT_EQ(face->getOption(OptBlackLevel), 253u);
        EXPECT_EQ(face->getOption(OptDarkLevel), 200u);
        EXPECT_EQ(face->getOption(OptColorContrast), 10u);
        EXPECT_EQ(face->getOption(OptOverlayContrast), 10u);
        EXPECT_EQ(face->getOption(OptColorPanelShiftXS), 3u);
        EXPECT_EQ(face->getOption(OptOverlayPanelShiftYE), 3u);
        EXPECT_EQ(face->getOption(OptStrictPageSetup), kStrictPageSetupOff);
        EXPECT_EQ(face->getOption(OptBlackManagement), 0u);
    }
    EXPECT_EQ(c.doc.getOption(OptTextRectError), 2u);
    EXPECT_EQ(c.doc.getOption(OptSpoolerSession), 1u);
    // Some options hold a letter as its character code, hence the cast before the comparison.
    EXPECT_EQ(c.doc.getOption(OptDuvoPreloading), uint32_t('D'));
    EXPECT_EQ(c.doc.getOption(OptMonochromeSpeed), 10u);
    EXPECT_EQ(c.duvo.getOption(OptDuplex), 0u);
    EXPECT_EQ(c.duvo.getOption(OptCopies), 1u);
}

TEST(DriverBenchOptionsConverter, RibbonsResolutionsAndCardSizes) {
    // Each row gives the options, one key to look up in the front map with its expected value, and
    // the expected ribbon code in the document map. Rows without a ribbon option expect ribbon 0,
    // which is also what an unset option reads.
    struct Case {
        std::vector<std::pair<std::string, std::string>> options;
        uint32_t key;
        uint32_t front;
        uint32_t ribbon;
    } cases[] = {
        {{{"GRibbonType", "RC_YMCKOKS13"}}, OptShortPanelManagement, kPanelAuto, 9},
        {{{"GRibbonType", "RC_YMCKOS13"}}, OptShortPanelManagement, kPanelAuto, 5},
        {{{"GRibbonType", "RC_YMCKOK"}}, OptShortPanelManagement, 0, 4},
        {{{"GRibbonType", "RM_KO"}}, OptPrintMode, kPrintMono, 1},
        {{{"GRibbonType", "RM_SOKO"}}, OptPrintMode, kPrintMono, 12},
        {{{"GRibbonType", "RM_KGOLDEN"}}, OptPrintMode, kPrintMono, 0},
        {{{"GRibbonType", "RM_KMETALSILVER"}}, OptPrintMode, kPrintMono, 107},
        {{{"GRibbonType", "XYZ"}}, OptPrintMode, kPrintColor, 0},
        {{{"Resolution", "DPI600300"}}, OptDpiX, 600, 0},
        {{{"Resolution", "DPI6001"}}, OptDpiX, 600, 0},
        {{{"Resolution", "DPI3001200"}}, OptDpiY, 1200, 0},
        {{{"Resolution", "DPI300260"}}, OptDpiY, 260, 0},
        {{{"PaperSize", "CR210X54"}}, OptDuvoWidth, 2488, 0},
        {{{"PaperSize", "CR86X50"}}, OptDuvoHeight, 600, 0},
        {{{"PaperSize", "CRCUSTOM"}, {"IFormCustomWidth", "1000"}}, OptDuvoWidth, 1000, 0},
        {{{"PaperSize", "CRCUSTOM"}, {"IFormCustomWidth", "40000"}}, OptDuvoWidth, 1016, 0},
        {{{"PaperSize", "CR80"}, {"IFormCustomWidth", "1000"}}, OptDuvoWidth, 1016, 0},
        {{{"GHighQualityMode", "ON"}}, OptQualityMode, kQualityHigh, 0},
        {{{"GSmoothing", "ADVSMOOTH"}}, OptQualityMode, kQualityHigh, 0},
        {{{"GSmoothing", "EXADVSMOOTH"}}, OptSmoothing, kSmoothAdvanced, 0},
        {{{"IFThresholdValue", "0"}}, OptThreshold, 128, 0},
        {{{"IFDarkLevelValue", "0"}}, OptDarkLevel, 0, 0},
        {{{"FColorContrast", "VAL7"}}, OptColorContrast, 7, 0},
        {{{"FColorContrast", "VAL42"}}, OptColorContrast, 42, 0},
        {{{"FColorContrast", "VAL"}}, OptColorContrast, 10, 0},
        {{{"FColorContrast", "VAL4x"}}, OptColorContrast, 10, 0},
        {{{"FBlackManagement", "TEXTINBLACK"}}, OptBlackManagement, kBlackText, 0},
        {{{"FOverlayManagement", "FULLVARNISH"}}, OptOverlayManagement, kOverlayFull, 0},
        {{{"GColorPanelManagement", "CUSTOM"}}, OptColorPanelManagement, kPanelCustom, 0},
        {{{"IColorPanelShiftXS", "12"}}, OptColorPanelShiftXS, 12, 0},
    };
    // The rows also pin the fallbacks. "VAL4x" gives the default contrast 10 rather than 4, so a
    // stray character discards the number. A threshold of 0 falls back to 128, but a dark level of
    // 0 is kept. A custom width counts only together with CRCUSTOM, and 40000 falls back to 1016.
    for (const auto& k : cases) {
        // A fresh conversion for each row keeps the options of one row from leaking into the next.
        Conversion c(k.options);
        EXPECT_EQ(c.front.getOption(k.key), k.front) << k.options[0].first << "=" << k.options[0].second;
        EXPECT_EQ(c.doc.getOption(OptRibbon), k.ribbon) << k.options[0].second;
    }
    // The overlay option comes first in the list, so this also shows that the ribbon wins although
    // it is named later.
    Conversion mono(Options{{"FOverlayManagement", "FULLVARNISH"}, {"GRibbonType", "RM_KBLUE"}});
    EXPECT_EQ(mono.front.getOption(OptOverlayManagement), 0u) << "the RM_ family has no overlay";
    EXPECT_EQ(mono.doc.getOption(OptRibbon), 101u);
}

TEST(DriverBenchOptionsConverter, DuplexModes) {
    // DUPLEX_CM means colour on the front and monochrome on the back. FHalftoning changes the
    // front only, so the back keeps the error diffusion default.
    Conversion cm(Options{{"GDuplexMode", "DUPLEX_CM"}, {"FHalftoning", "THRESHOLD"}});
    EXPECT_EQ(cm.duvo.getOption(OptDuplex), kDuplexOn);
    EXPECT_EQ(cm.front.getOption(OptPrintMode), kPrintColor);
    EXPECT_EQ(cm.back.getOption(OptPrintMode), kPrintMono);
    EXPECT_EQ(cm.front.getOption(OptHalftoning), kHalftoneThreshold);
    EXPECT_EQ(cm.back.getOption(OptHalftoning), kHalftoneErrorDiffusion);

    // Duplex without a GDuplexType turns both faces monochrome, unlike the single-sided default,
    // which is colour. The next case adds the type and gets a colour front.
    Conversion horizontal(Options{{"Duplex", "HORIZONTAL"}});
    EXPECT_EQ(horizontal.duvo.getOption(OptDuplex), kDuplexOn);
    EXPECT_EQ(horizontal.front.getOption(OptPrintMode), kPrintMono);
    EXPECT_EQ(horizontal.back.getOption(OptPrintMode), kPrintMono);

    Conversion cc(Options{{"Duplex", "HORIZONTAL"}, {"GDuplexType", "DUPLEX_CC"}});
    EXPECT_EQ(cc.front.getOption(OptPrintMode), kPrintColor);

    // A GDuplexMode that is present but unknown doesn't fall back to Duplex, so HORIZONTAL has no
    // effect here.
    Conversion unknownMode(Options{{"Duplex", "HORIZONTAL"}, {"GDuplexMode", "SOMETHING"}});
    EXPECT_EQ(unknownMode.duvo.getOption(OptDuplex), 0u) << "GDuplexMode decides alone";

    Conversion none(Options{{"Duplex", "NONE"}});
    EXPECT_EQ(none.duvo.getOption(OptDuplex), 0u);
}

TEST(DriverBenchOptionsConverter, BlackSubstitutionColour) {
    // The six hexadecimal digits split into three components: FF is 255, 80 is 128 and 00 is 0.
    // The checks alternate between the faces because both receive the colour.
    Conversion good(Options{{"IGBlackSub", "FF8000"}});
    EXPECT_EQ(good.front.getOption(OptBlackSub), 1u);
    EXPECT_EQ(good.front.getOption(OptBlackSubColor1), 255u);
    EXPECT_EQ(good.back.getOption(OptBlackSubColor2), 128u);
    EXPECT_EQ(good.front.getOption(OptBlackSubColor3), 0u);
    // Five digits don't form a colour, so the substitution flag stays 0.
    Conversion bad(Options{{"IGBlackSub", "FF800"}});
    EXPECT_EQ(bad.front.getOption(OptBlackSub), 0u);
}

TEST(DriverBenchOptionsConverter, TextRegionsAreReadBackwardsAndScaledAt600Dpi) {
    // A region is written left x top x right x bottom, with an optional tag in brackets that reads
    // as 0 when absent. The text is read from its end, so the second region lands at index 0 and
    // the first at index 1.
    Conversion at300(Options{{"IFTextRegion", "10x20x110x60(3);200x20x300x60"}});
    StdLGRect* front = at300.rectangles.get(StdLGRectManager::kFront);
    ASSERT_EQ(front->size(), 2u);
    EXPECT_EQ(front->at(0)->left, 200u);
    EXPECT_EQ(front->at(0)->tag, 0);
    EXPECT_EQ(front->at(1)->left, 10u);
    EXPECT_EQ(front->at(1)->top, 20u);
    EXPECT_EQ(front->at(1)->right, 110u);
    EXPECT_EQ(front->at(1)->bottom, 60u);
    EXPECT_EQ(front->at(1)->tag, 3);

    // At 600 x 300 the vertical coordinates are halved: top 20 becomes 10 and bottom 60 becomes
    // 30.
    Conversion at600(Options{{"Resolution", "DPI600300"}, {"IFTextRegion", "10x20x110x60(3);200x20x300x60"}});
    front = at600.rectangles.get(StdLGRectManager::kFront);
    ASSERT_EQ(front->size(), 2u);
    EXPECT_EQ(front->at(0)->top, 10u);
    EXPECT_EQ(front->at(0)->bottom, 30u);

    Conversion empty(Options{{"IBTextRegion", ""}});
    ASSERT_EQ(empty.rectangles.get(StdLGRectManager::kBack)->size(), 1u);
    EXPECT_EQ(empty.rectangles.get(StdLGRectManager::kBack)->at(0)->right, 0u);

    Conversion broken(Options{{"IFTextRegion", "5y6x7x8;1x2x3x4"}});
    EXPECT_EQ(broken.rectangles.get(StdLGRectManager::kFront)->size(), 1u)
        << "the rectangle read before the error (the text is read from its end) stays";
}

TEST(DriverBenchOptionsConverter, PassthroughItemsGoToTheirAggregators) {
    // Items are separated by '|' and may start with [target, key, mode]. An item without brackets
    // goes to the document head. Target and mode work in lower case, blanks around the fields and
    // the text are dropped, and the blank inside "Q r" survives.
    Conversion c(Options{{"passthrough", "[FH,5,O]Xyz|Abc  |[ct , 7 , a ]  Q r "}});
    // The escape byte, "Xyz" and the carriage return make five bytes, so a match at size minus 5
    // puts the command at the very end of the block.
    EXPECT_EQ(c.flat(kFrontHead).find("\033Xyz\r"), c.flat(kFrontHead).size() - 5) << "key 5 is the lowest";
    EXPECT_NE(c.flat(kDocHead).find("\033Abc\r"), std::string::npos);
    EXPECT_EQ(c.flat(kCardTail), "\033Q r\r");
    c.aggregator.get(kFrontHead)->removeOnce();
    EXPECT_EQ(c.flat(kFrontHead).find("Xyz"), std::string::npos) << "mode O leaves after one card";
    EXPECT_EQ(c.flat(kCardTail), "\033Q r\r") << "mode A stays";

    // RawData is parsed like passthrough. "One" comes before the ZZ item and is kept.
    Conversion stop(Options{{"RawData", "One|[ZZ]Two|Three"}});
    EXPECT_NE(stop.flat(kDocHead).find("\033One\r"), std::string::npos);
    EXPECT_EQ(stop.flat(kDocHead).find("Three"), std::string::npos) << "ZZ ends the parsing";
}

TEST(DriverBenchOptionsConverter, MagneticDelimitersAndTrackCommands) {
    Conversion standard(Options{{"IPipeDefinition", "~#"}});
    EXPECT_EQ(standard.magnetic.standardStart, u'~');
    EXPECT_EQ(standard.magnetic.standardEnd, u'#');
    EXPECT_FALSE(standard.magnetic.specialDelimiters);

    // Without a printer there is nowhere to look up delimiters, so "CS" is taken as two plain
    // characters, like "~#" above.
    Conversion noPrinter(Options{{"IPipeDefinition", "CS"}});
    EXPECT_EQ(noPrinter.magnetic.standardStart, u'C');
    EXPECT_EQ(noPrinter.magnetic.standardEnd, u'S');
    EXPECT_FALSE(noPrinter.magnetic.specialDelimiters);

    FakePrinter printer;
    // With a printer, "CS" takes the delimiter strings from these two values. The start text is
    // cut to four characters, "<<mag>>" to "<<ma", while the two-character end text stays whole.
    printer.values["MagPipeStart"] = wide(u"<<mag>>");
    printer.values["MagPipeEnd"] = wide(u"%%");
    Conversion special(Options{{"IPipeDefinition", "CS"}}, &printer);
    EXPECT_TRUE(special.magnetic.specialDelimiters);
    EXPECT_EQ(special.magnetic.delimParser().start(), u"<<ma");
    EXPECT_EQ(special.magnetic.delimParser().end(), u"%%");

    // Track data becomes a command in the front head block, while coercivity and encoding are
    // stored as document options.
    Conversion track(Options{{"Track3Data", "123"}, {"GMagCoercivity", "LOCO"}, {"GMagT2Encoding", "JIS2"}});
    EXPECT_EQ(track.flat(kFrontHead).find("\033Dm;3;123\r") != std::string::npos, true);
    EXPECT_EQ(track.doc.getOption(OptMagCoercivity), uint32_t('l'));
    EXPECT_EQ(track.doc.getOption(OptMagTrack2Encoding), 6u);
}

TEST(DriverBenchOptionsConverter, MonochromeReadersFollowTheirKindAndNames) {
    Conversion c(Options{{"IGMonoReaderType", "FILE"}, {"IFBlackCustom", "/tmp/front-black.bmp"}});
    EXPECT_EQ(c.readers.kind(), MonochromeReaderSet::kFile);
    EXPECT_EQ(c.readers.get(MonochromeReaderSet::kFrontBlack)->name(), "/tmp/front-black.bmp");
    // No option names this reader or the overlay one, so the conversion gives them default names
    // in place of the placeholder.
    EXPECT_EQ(c.readers.get(MonochromeReaderSet::kBackBlack)->name(), "backBlack");
    EXPECT_EQ(c.readers.get(MonochromeReaderSet::kFrontOverlay)->name(), "overlay");
}

TEST(DriverBenchRegMonochromeReader, TakesOnlyTheStoredCardRaster) {
    FakePrinter printer;
    // Only a value of exactly the stored size is expected to work; the 100-byte one has the same
    // content but is refused for its length.
    printer.values["black"] = std::vector<uint8_t>(RegMonochromeReader::kStoredSize, 0xFF);
    printer.values["short"] = std::vector<uint8_t>(100, 0xFF);
    MediaDefinition media;
    RegMonochromeReader good(&printer, "black");
    uint8_t* raster = good.read(&media);
    ASSERT_NE(raster, nullptr);
    // The caller owns the raster returned by read() and must free it through Allocator.
    Allocator::desalloc(raster);
    RegMonochromeReader wrongSize(&printer, "short");
    EXPECT_EQ(wrongSize.read(&media), nullptr);
    RegMonochromeReader noPrinter(nullptr, "black");
    EXPECT_EQ(noPrinter.read(&media), nullptr);
    MediaDefinition at600;
    at600.setResolution(600, 300, 1016, 648);
    // The same reader serves a second resolution, because the media is passed with each read.
    raster = good.read(&at600);
    ASSERT_NE(raster, nullptr) << "resized to the media";
    Allocator::desalloc(raster);
}
