/*
 * Converts a print job's features into numeric options, printer commands, text rectangles and
 * custom resources. convert runs 51 steps in a fixed order over one shared converter; a step looks
 * a feature up in the job, in some cases then in the DEVMODE or the family's default table, and
 * writes keys into the document, card, front or back map. Later steps read or overwrite keys that
 * earlier ones set, so the maps carry state from step to step and the order is part of the result.
 */
#include "kyvprn/processor/raw/OptionsConverter.h"

#include "kyvprn/processor/raw/Allocator.h"
#include "kyvprn/processor/raw/graphic/RegionText.h"
#include "kyvprn/processor/raw/lunetra/LunCommand.h"

#include "platform/Text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace kyvprn {
namespace processor {
namespace raw {
namespace {

using Converter = OptionsConverter;
using Step = void (*)(Converter*);

constexpr int32_t kStandard = graphic::kStandardFamily;
constexpr int32_t kLunetra = graphic::kLunetraFamily;
constexpr int kFront = 0;
constexpr int kBack = 1;

// Keywords are compared over their own length: "DPI600" also matches "DPI600300".
bool is(const char* value, const char* keyword) {
    return value != nullptr && std::strncmp(value, keyword, std::strlen(keyword)) == 0;
}

// "VAL" and one or two digits; anything else (a missing value, three digits) gives fallback.
int32_t valKeyword(const char* value, int32_t fallback) {
    // Results are 0 to 99 or the fallback: "VAL05" gives 5, while "VAL100" gives the fallback. The
    // length is tested before atoi, so the number cannot overflow.
    if (value == nullptr || std::strncmp(value, "VAL", 3) != 0) {
        return fallback;
    }
    const char* digits = value + 3;
    const size_t n = std::strlen(digits);
    if (n < 1 || n > 2 || std::strspn(digits, "0123456789") != n) {
        return fallback;
    }
    return static_cast<int32_t>(std::atoi(digits));
}

// A decimal integer with an optional sign, trailing text ignored, 0 for no number; the default tables' "VAL"
// form ("VAL200") reads as its number. Values beyond 32 bits are held at the nearest end.
int32_t plainNumber(const char* value) {
    if (value == nullptr) {
        return 0;
    }
    if (std::strncmp(value, "VAL", 3) == 0) {
        value += 3;
    }
    errno = 0;
    // strtoll itself stops at the ends of long long, so a number too long even for that type still
    // falls to one of the two limits below: "99999999999" becomes 2147483647.
    const long long n = std::strtoll(value, nullptr, 10);
    if (n > INT32_MAX) {
        return INT32_MAX;
    }
    if (n < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(n);
}

struct Keyword {
    const char* name;
    int32_t value;
};

// The first keyword the value matches; false when none does.
bool lookUp(const char* value, std::initializer_list<Keyword> keywords, int32_t* found) {
    // List order matters where one keyword begins another: the longer one has to come first. found
    // keeps its old value when nothing matches, and callers such as trayStep rely on that for
    // their default.
    for (const Keyword& k : keywords) {
        if (is(value, k.name)) {
            *found = k.value;
            return true;
        }
    }
    return false;
}

IGDataOptions* faceOptions(Converter* c, int face) {
    return face == kFront ? c->options.front : c->options.back;
}
void setFace(Converter* c, int face, int32_t key, int32_t value) {
    // A face that is missing has a null map; the write is dropped, so steps can set both faces
    // without asking.
    if (IGDataOptions* o = faceOptions(c, face)) {
        o->setOption(key, value);
    }
}
void setFaces(Converter* c, int32_t key, int32_t value) {
    setFace(c, kFront, key, value);
    setFace(c, kBack, key, value);
}
int32_t faceOption(Converter* c, int face, int32_t key) {
    IGDataOptions* o = faceOptions(c, face);
    // A missing face reads as 0, the same as a key never set, so tests for a particular value such
    // as 13 or 19 fail for it.
    return o != nullptr ? o->getOption(key) : 0;
}
void setDocument(Converter* c, int32_t key, int32_t value) {
    if (c->options.document != nullptr) {
        c->options.document->setOption(key, value);
    }
}
int32_t documentOption(Converter* c, int32_t key) {
    return c->options.document != nullptr ? c->options.document->getOption(key) : 0;
}
void setCard(Converter* c, int32_t key, int32_t value) {
    if (c->options.duvo != nullptr) {
        c->options.duvo->setOption(key, value);
    }
}
void setResource(Converter* c, const char* value, int slot) {
    if (c->resources == nullptr) {
        return;
    }
    // With files the value is a path and can be printed as text. In bundle mode it points to a
    // ResourceBundle, so its address is traced; printing it as text would read the object as
    // characters.
    if (c->resources->readerKind() == ResourceReaders::kFiles) {
        Allocator::trace(u"[RAWPROCESSOR] [OptionsConverter::convert] [custom panel - slot:%d file:%S]\r\n", slot,
                         value);
    } else {
        Allocator::trace(u"[RAWPROCESSOR] [OptionsConverter::convert] [custom panel - slot:%d bundle:%lx]\r\n", slot,
                         static_cast<const void*>(value));
    }
    c->resources->set(value, slot);
}

// A per-face keyword step: the F-feature for the front, the B-feature for the back.
void perFace(Converter* c, const char* frontFeature, const char* backFeature, int32_t key,
             std::initializer_list<Keyword> keywords) {
    // A missing or unknown keyword writes nothing, so a value that an earlier step or line gave
    // the key stays in force. stepHalftoning depends on this for its default of 15.
    int32_t found = 0;
    if (lookUp(c->value(frontFeature), keywords, &found)) {
        setFace(c, kFront, key, found);
    }
    if (lookUp(c->value(backFeature), keywords, &found)) {
        setFace(c, kBack, key, found);
    }
}
void bothFaces(Converter* c, const char* feature, int32_t key, std::initializer_list<Keyword> keywords) {
    int32_t found = 0;
    if (lookUp(c->value(feature), keywords, &found)) {
        setFaces(c, key, found);
    }
}
void perFaceVal(Converter* c, const char* frontFeature, const char* backFeature, int32_t key) {
    // Unlike perFace this writes both faces in every case, with 10 for a missing or malformed
    // value.
    setFace(c, kFront, key, valKeyword(c->value(frontFeature), 10));
    setFace(c, kBack, key, valKeyword(c->value(backFeature), 10));
}

// 1
void stepResolution(Converter* c) {
    const bool lunetra = c->familyKind == kLunetra;
    int32_t x = lunetra ? 600 : 300;
    int32_t y = x;
    const char* keyword = c->jobValue("Resolution");
    // The job's keyword comes first, then the DEVMODE, then the default table; the default
    // Resolution is not consulted once a DEVMODE is present.
    if (keyword == nullptr && c->devMode != nullptr) {
        x = c->devMode->dmPrintQuality;
        y = c->devMode->dmYResolution;
        // Outside the Lunetra family, a DEVMODE of 600 or 1200 across is taken as 300 down
        // whatever dmYResolution says; 600 by 600 needs the keyword "DPI600".
        if (!lunetra && (x == 600 || x == 1200)) {
            y = 300;
        }
    } else {
        if (keyword == nullptr) {
            keyword = c->getDefault("Resolution");
        }
        if (keyword != nullptr) {
            // Any Lunetra keyword means 600 by 600. For the others longer names are tried before
            // shorter ones: "DPI600300" has to come before "DPI600", which it also matches.
            if (lunetra) {
                x = y = 600;
            } else if (is(keyword, "DPI1200300")) {
                x = 1200, y = 300;
            } else if (is(keyword, "DPI3001200")) {
                x = 300, y = 1200;
            } else if (is(keyword, "DPI600300")) {
                x = 600, y = 300;
            } else if (is(keyword, "DPI300600")) {
                x = 300, y = 600;
            } else if (is(keyword, "DPI600")) {
                x = 600, y = 600;
            } else if (is(keyword, "DPI300260")) {
                x = 300, y = 260;
            } else if (is(keyword, "DPI260300")) {
                x = 260, y = 300;
            } else {
                x = 300, y = 300;
            }
        }
    }
    Allocator::trace(u"[RAWPROCESSOR] [gpd_feature_std_resolution::convert] [DPI: %d X %d]\r\n", x, y);
    // Key 2 is read again by updateTextRegionOptions to decide on scaling.
    setFaces(c, 2, x);
    setFaces(c, 3, y);
}

// 2
void stepPaperSize(Converter* c) {
    const char* value = c->jobValue("PaperSize");
    // Declared outside the branch because value may point into it until the end of the step.
    std::string formName;
    if (value == nullptr && c->devMode != nullptr) {
        formName = platform::Utf16ToUtf8(platform::DevModeText(c->devMode->dmFormName));
        value = formName.c_str();
    } else if (value == nullptr) {
        value = c->getDefault("PaperSize");
    }
    // Key 4 tells stepCustomForm whether its measures apply; it turns 1 for "CRCUSTOM" alone.
    setFaces(c, 4, 0);
    int32_t width = c->familyKind == kLunetra ? 1024 : 1016;
    int32_t height = c->familyKind == kLunetra ? 650 : 648;
    struct Size {
        const char* name;
        int32_t width, height;
    };
    static const Size kSizes[] = {{"LUNETRACR80", 1024, 650}, {"CR80 (Lunetra)", 1024, 650}, {"CR109X54", 1296, 648},
                                  {"CR128X54", 1520, 648},    {"CR140X54", 1664, 648},       {"CR165X54", 1960, 648},
                                  {"CR210X54", 2488, 648},    {"CR86X50", 1024, 600},        {"CR109X50", 1296, 600},
                                  {"CR120X50", 1424, 600},    {"CR128X50", 1520, 600},       {"CR140X50", 1664, 600},
                                  {"CR150X50", 1784, 600}};
    bool known = false;
    // Prefix matching applies here too, and the first hit ends the search. A name not listed, such
    // as "CR80", keeps the family's size of 1024 by 650 or 1016 by 648.
    for (const Size& s : kSizes) {
        if (is(value, s.name)) {
            width = s.width, height = s.height, known = true;
            break;
        }
    }
    if (!known && is(value, "CRCUSTOM")) {
        // A starting size for both families; stepCustomForm then replaces width and height
        // separately.
        width = 1016, height = 648;
        setFaces(c, 4, 1);
    }
    setFaces(c, 5, width);
    setFaces(c, 6, height);
}

// 3
void stepCustomForm(Converter* c) {
    const int32_t sizes[2] = {plainNumber(c->value("IFormCustomWidth")), plainNumber(c->value("IFormCustomHeight"))};
    for (int i = 0; i < 2; ++i) {
        // Each measure stands alone: with width 1200 and height 0, the width goes to key 5 and the
        // height from stepPaperSize stays in key 6. The accepted range is 1 to 32767.
        if (c->value(i == 0 ? "IFormCustomWidth" : "IFormCustomHeight") == nullptr || sizes[i] < 1 ||
            sizes[i] > 32767) {
            continue;
        }
        for (int face : {kFront, kBack}) {
            if (faceOptions(c, face) != nullptr && faceOption(c, face, 4) == 1) {
                setFace(c, face, i == 0 ? 5 : 6, sizes[i]);
            }
        }
    }
}

// 4
void stepSendBlankPanel(Converter* c) {
    if (is(c->value("ISendBlankPanel"), "ON")) {
        setFaces(c, 10, 1);
    }
}

// 5
void stepHighQuality(Converter* c) {
    if (c->familyKind == kLunetra) {
        setFaces(c, 7, 5);
        return;
    }
    // The default of 4 is provisional: stepSmoothing raises key 7 to 5 for "ADVSMOOTH".
    setFaces(c, 7, is(c->value("GHighQualityMode"), "ON") ? 5 : 4);
}

// 6: the "Orientation" feature changes nothing here.
void stepOrientation(Converter*) {}

// 7
void stepBlackManagement(Converter* c) {
    perFace(c, "FBlackManagement", "BBlackManagement", 19,
            {{"ALLBLACKPOINT", 11}, {"TEXTINBLACK", 12}, {"BMPBLACK", 13}});
}

// 8
void stepBlackCustom(Converter* c) {
    // Read with jobValue, so a default table entry is not used as a path or bundle pointer. The
    // value is passed on only if key 19 of the same face is 13, the "BMPBLACK" choice of the step
    // before.
    const char* front = c->jobValue("IFBlackCustom");
    if (front != nullptr && faceOption(c, kFront, 19) == 13) {
        setResource(c, front, ResourceReaders::kFrontBlack);
    }
    const char* back = c->jobValue("IBBlackCustom");
    if (back != nullptr && faceOption(c, kBack, 19) == 13) {
        setResource(c, back, ResourceReaders::kBackBlack);
    }
}

// 9
void stepRotation(Converter* c) {
    perFace(c, "FPageRotate180", "BPageRotate180", 23, {{"ON", 1}});
}

// 10
void stepRibbon(Converter* c) {
    setFaces(c, 17, 9);
    setFaces(c, 24, 0);
    // Used for a ribbon that is missing or not recognised, so such a job still gets a code of its
    // own family.
    const int32_t familyCode = c->familyKind == kLunetra ? 1000 : 0;
    setDocument(c, 59, familyCode);
    const char* ribbon = c->value("GRibbonType");
    int32_t code = familyCode;
    auto monochrome = [c] {
        setFaces(c, 17, 10);
        setFaces(c, 24, 15);
    };
    if (is(ribbon, "RC_")) {
        // Longer names beginning with "RC_YMCKO" also start at 0 here; one that the table does not
        // list keeps that 0, on Lunetra too.
        code = is(ribbon, "RC_YMCKO") ? 0 : familyCode;
        struct Test {
            const char* name;
            int32_t code;
            bool shortPanel;
        };
        static const Test kTests[] = {
            {"RC_YMCKOS", 3, true},      {"RC_YMCKOO", 13, false},    {"RC_YMCKOOS", 15, false},
            {"RC_YMCKOK", 4, false},     {"RC_YMCKOS13", 5, true},    {"RC_YMCKOKOS", 10, true},
            {"RC_YMCKOKS13", 9, true},   {"RC_YMCKK_A", 1001, false}, {"RC_YMCKI_A", 1004, false},
            {"RC_YMCKH_A", 1003, false}, {"RC_YMCFK_A", 1002, false}};
        // Every test runs; the last that matches gives the code.
        for (const Test& t : kTests) {
            // "RC_YMCKOS13" first matches "RC_YMCKOS" and gets 3, then its own entry and gets 5,
            // so a longer name must stay below its shorter relative. Key 40 is set by either
            // match.
            if (is(ribbon, t.name)) {
                code = t.code;
                if (t.shortPanel) {
                    setFaces(c, 40, 3);
                }
            }
        }
    } else if (is(ribbon, "RM_KOO")) {
        // Tested ahead of "RM_KO", which would match this ribbon as well.
        code = 14;
        monochrome();
    } else if (is(ribbon, "RM_KO")) {
        code = 1;
        monochrome();
    } else if (is(ribbon, "RM_SOKO")) {
        code = 12;
        monochrome();
    } else if (is(ribbon, "RM_") && std::strlen(ribbon) > 0) {
        monochrome();
        setFaces(c, 20, 0);
        if (!lookUp(ribbon,
                    {{"RM_KBLACK", 100},
                     {"RM_KWHITE", 105},
                     {"RM_KRED", 103},
                     {"RM_KGREEN", 102},
                     {"RM_KBLUE", 101},
                     {"RM_KSCRATCH", 108},
                     {"RM_KMETALSILVER", 107},
                     {"RM_KMETALGOLD", 106},
                     {"RM_KSIGNATURE", 114},
                     {"RM_KWAX", 112},
                     {"RM_KARDENT", 115},
                     {"RM_HOLO", 91}},
                    &code)) {
            code = familyCode;
        }
    }
    setDocument(c, 59, code);
}

// 11
void stepDuplex(Converter* c) {
    const char* mode = c->jobValue("GDuplexMode");
    const char* jobDuplex = c->jobValue("Duplex");
    const char* jobType = c->jobValue("GDuplexType");
    bool duplex = false;
    const char* type = nullptr;
    // GDuplexMode settles the matter when the job sets it: "SIMPLEX" ends the step below without a
    // look at Duplex or the DEVMODE, and another keyword serves as the type too.
    if (mode != nullptr) {
        if (!is(mode, "SIMPLEX")) {
            duplex = true;
            type = mode;
        }
    } else if (jobDuplex != nullptr) {
        duplex = is(jobDuplex, "HORIZONTAL");
        type = jobType;
    } else if (c->devMode != nullptr && c->devMode->dmDuplex != 1) {
        // 1 is the single-sided value of dmDuplex, so both ways of turning the page count as
        // duplex.
        duplex = true;
        type = jobType;
    } else {
        // Reached without a DEVMODE and also with a single-sided one, so the family's default can
        // still switch duplex on.
        duplex = is(c->getDefault("Duplex"), "HORIZONTAL");
        type = jobType;
    }
    if (!duplex) {
        return;
    }
    setCard(c, 48, 6);
    // Puts colour back on both faces, replacing what the ribbon step chose, so that the type alone
    // decides: an "RM_" ribbon with "DUPLEX_CC" leaves this step with 9 and 0 on both.
    setFaces(c, 17, 9);
    setFaces(c, 24, 0);
    auto monochrome = [c](int face) {
        setFace(c, face, 17, 10);
        setFace(c, face, 24, 15);
    };
    // A missing or unknown type counts as "DUPLEX_CC" and leaves both faces in colour.
    if (type == nullptr || is(type, "DUPLEX_CC")) {
        return;
    }
    if (is(type, "DUPLEX_CM")) {
        monochrome(kBack);
    } else if (is(type, "DUPLEX_MC")) {
        monochrome(kFront);
    } else if (is(type, "DUPLEX_MM")) {
        monochrome(kFront);
        monochrome(kBack);
    }
}

// 12
void stepPrintingMode(Converter* c) {
    const char* mode = c->value("GPrintingMode");
    if (mode == nullptr) {
        setCard(c, 77, 0);
    } else if (is(mode, "D2T2")) {
        setDocument(c, 77, 23);
    } else if (is(mode, "RW_2IN1")) {
        // 24 is the value rewriteMode looks for, so it changes what steps 14 to 17 do. The lines
        // below override the ribbon and duplex steps, so this step has to run after them.
        setDocument(c, 77, 24);
        setFaces(c, 17, 10);
        setFaces(c, 24, 15);
        setDocument(c, 59, 1);
    }
}

// 13
void stepRewritableCard(Converter* c) {
    const char* card = c->value("GRwDuvo");
    int32_t found = 0;
    if (card == nullptr) {
        setDocument(c, 78, 0);
    } else if (lookUp(card,
                      {{"MBLACK", 26}, {"MBLUE", 25}, {"RBLACK", 27}, {"CUSTOM_FRONT", 28}, {"CUSTOM_DUPLEX", 28}},
                      &found)) {
        setDocument(c, 78, found);
    }
}

bool rewriteMode(Converter* c) {
    // Depends on stepPrintingMode having run; without a document map the answer is false.
    return documentOption(c, 77) == 24;
}

// 14
void stepOverlayManagement(Converter* c) {
    if (c->familyKind != kStandard) {
        return;
    }
    // Both modes share key 20 and the values 18 and 19; the mode decides which pair of features is
    // read, so FOverlayManagement and BOverlayManagement have no effect in rewrite mode.
    if (rewriteMode(c)) {
        perFace(c, "FRwManagement", "BRwManagement", 20, {{"FULLREWRITE", 18}, {"BMPREWRITE", 19}});
    } else {
        perFace(c, "FOverlayManagement", "BOverlayManagement", 20, {{"FULLVARNISH", 18}, {"BMPVARNISH", 19}});
    }
}

// 15
void stepOverlayCustom(Converter* c) {
    if (c->familyKind != kStandard) {
        return;
    }
    const bool rewrite = rewriteMode(c);
    // The mode picks feature names and resource slots together, so a rewrite resource does not
    // land in an overlay slot. The hand-over needs key 20 at 19, which the step before sets.
    const char* front = c->jobValue(rewrite ? "IFRwCustom" : "IFOverlayCustom");
    const char* back = c->jobValue(rewrite ? "IBRwCustom" : "IBOverlayCustom");
    if (front != nullptr && faceOption(c, kFront, 20) == 19) {
        setResource(c, front, rewrite ? ResourceReaders::kFrontRewrite : ResourceReaders::kFrontOverlay);
    }
    if (back != nullptr && faceOption(c, kBack, 20) == 19) {
        setResource(c, back, rewrite ? ResourceReaders::kBackRewrite : ResourceReaders::kBackOverlay);
    }
}

// 16
void stepOverlaySecond(Converter* c) {
    if (c->familyKind != kStandard || rewriteMode(c)) {
        return;
    }
    perFace(c, "FOverlaySecondManagement", "BOverlaySecondManagement", 21, {{"FULLVARNISH", 18}, {"BMPVARNISH", 19}});
}

// 17
void stepOverlaySecondCustom(Converter* c) {
    if (c->familyKind != kStandard || rewriteMode(c)) {
        return;
    }
    const char* front = c->jobValue("IFOverlaySecondCustom");
    if (front != nullptr && faceOption(c, kFront, 21) == 19) {
        setResource(c, front, ResourceReaders::kFrontOverlaySecond);
    }
    const char* back = c->jobValue("IBOverlaySecondCustom");
    if (back != nullptr && faceOption(c, kBack, 21) == 19) {
        setResource(c, back, ResourceReaders::kBackOverlaySecond);
    }
}

// 18
void stepHalftoning(Converter* c) {
    // Replaces whatever the ribbon, duplex and printing-mode steps put in key 24: a face without a
    // known FHalftoning or BHalftoning keyword ends with 15.
    setFaces(c, 24, 15);
    perFace(c, "FHalftoning", "BHalftoning", 24, {{"THRESHOLD", 16}, {"DITHERING", 14}, {"CLUSTERED_DITHERING", 17}});
}

// 19
void stepSmoothing(Converter* c) {
    const char* smoothing = c->value("GSmoothing");
    if (is(smoothing, "STDSMOOTH")) {
        setFaces(c, 8, 7);
    } else if (is(smoothing, "ADVSMOOTH")) {
        // "ADVSMOOTH" and "EXADVSMOOTH" both store 8; the difference is that "ADVSMOOTH" also
        // raises key 7 to 5, which needs stepHighQuality to have run earlier.
        setFaces(c, 8, 8);
        setFaces(c, 7, 5);
    } else if (is(smoothing, "EXADVSMOOTH")) {
        setFaces(c, 8, 8);
    }
    const char* post = c->value("IPostSmoothing");
    if (is(post, "NOSMOOTH")) {
        // Cancels the GSmoothing choice made above: "ADVSMOOTH" there with "NOSMOOTH" here ends
        // with key 8 at 0, while key 7 stays at 5.
        setFaces(c, 8, 0);
    } else if (is(post, "STDSMOOTH")) {
        setFaces(c, 9, 7);
    } else if (is(post, "ADVSMOOTH")) {
        setFaces(c, 9, 8);
        setFaces(c, 7, 5);
    } else if (is(post, "EXADVSMOOTH")) {
        setFaces(c, 9, 8);
    }
}

// A document option from a keyword list by family; 0 for an absent or unknown value.
void trayStep(Converter* c, const char* feature, int32_t key, std::initializer_list<Keyword> standard,
              std::initializer_list<Keyword> lunetra) {
    // The key is written even for a family that has no list, which then gets 0.
    int32_t found = 0;
    const char* value = c->value(feature);
    if (c->familyKind == kStandard) {
        lookUp(value, standard, &found);
    } else if (c->familyKind == kLunetra) {
        lookUp(value, lunetra, &found);
    }
    setDocument(c, key, found);
}

// 20
void stepInputTray(Converter* c) {
    trayStep(c, "GInputTray", 55, {{"FEEDER", 70}, {"MANUAL", 77}, {"AUTO", 66}, {"BEZEL", 73}, {"PRINTER", 0}},
             {{"RIGHT_UNIT", 1}});
}

// 21, 22
const std::initializer_list<Keyword> kLunetraOutputs = {
    {"LEFT_STACKER", 1}, {"LEFT_SIDE", 2}, {"RIGHT_SIDE", 3}, {"RIGHT_UNIT", 4}};
void stepOutputTray(Converter* c) {
    trayStep(c, "GOutputTray", 56, {{"HOPPER", 68}, {"MANUAL", 77}, {"REAR", 82}, {"BEZEL", 73}, {"REJECT", 75}},
             kLunetraOutputs);
}
void stepRejectBox(Converter* c) {
    // The standard list differs from that of stepOutputTray, where "HOPPER" is 68 and not 82, so
    // the two cannot be merged; the Lunetra list is shared by both steps.
    trayStep(c, "GRejectBox", 57,
             {{"DEFAULTREJECT", 68}, {"MANUAL", 77}, {"HOPPER", 82}, {"BEZEL", 73}, {"REJECT", 75}}, kLunetraOutputs);
}

// 23
void stepFeederConfiguration(Converter* c) {
    int32_t found = 0;
    lookUp(c->value("GFeederCfg"),
           {{"NONE", 0},
            {"AUTO", 48},
            {"ALTERNATE", 97},
            {"FEEDER1", 49},
            {"FEEDER2", 50},
            {"FEEDER3", 51},
            {"FEEDER4", 52}},
           &found);
    setDocument(c, 58, found);
}

// 24
void stepCardPreloading(Converter* c) {
    setDocument(c, 76, 68);
    if (is(c->value("GDuvoPreloading"), "ON")) {
        setDocument(c, 76, 69);
    }
}

// 25
void stepColourAdjustments(Converter* c) {
    // The values lie between 0 and 99, with 10 for a face whose feature is missing. Contrast and
    // brightness are set for every family; the rest depend on the family.
    perFaceVal(c, "FColorContrast", "BColorContrast", 25);
    perFaceVal(c, "FColorBrightness", "BColorBrightness", 26);
    if (c->familyKind == kLunetra) {
        perFaceVal(c, "FGammaFactor", "BGammaFactor", 28);
        return;
    }
    if (c->familyKind != kStandard) {
        return;
    }
    perFaceVal(c, "FMonochromeContrast", "BMonochromeContrast", 29);
    perFaceVal(c, "FOverlayContrast", "BOverlayContrast", 30);
    perFaceVal(c, "FRwPrintingTemperature", "BRwPrintingTemperature", 44);
    perFaceVal(c, "FRwErasingTemperature", "BRwErasingTemperature", 45);
    perFaceVal(c, "FRwPrintingSpeed", "BRwPrintingSpeed", 46);
    perFaceVal(c, "FRwErasingSpeed", "BRwErasingSpeed", 47);
}

// 26
void stepLevels(Converter* c) {
    for (int face : {kFront, kBack}) {
        const bool front = face == kFront;
        const char* threshold = c->value(front ? "IFThresholdValue" : "IBThresholdValue");
        const char* black = c->value(front ? "IFBlackLevelValue" : "IBBlackLevelValue");
        const char* dark = c->value(front ? "IFDarkLevelValue" : "IBDarkLevelValue");
        const int32_t t = plainNumber(threshold);
        const int32_t b = plainNumber(black);
        const int32_t d = plainNumber(dark);
        // Zero counts as unset for the threshold and the black level but is accepted for the dark
        // level: "VAL0" in all three gives 128, 249 and 0. Text without a number reads as 0 and is
        // treated alike.
        setFace(c, face, 11, threshold == nullptr || t <= 0 ? 128 : t);
        setFace(c, face, 12, black == nullptr || b <= 0 ? 249 : b);
        setFace(c, face, 13, dark == nullptr || d < 0 ? 200 : d);
    }
}

// 27
void stepTextRegions(Converter* c) {
    // Needs the resolution from step 1, since the regions are scaled by the face's key 2.
    OptionsConverter::updateTextRegionOptions(c, c->value("IFTextRegion"), kFront);
    OptionsConverter::updateTextRegionOptions(c, c->value("IBTextRegion"), kBack);
}

// 28
void stepPipeDetection(Converter* c) {
    if (is(c->value("GPipeDetection"), "ON")) {
        setDocument(c, 50, 1);
    }
}

// 29
void stepCoercivity(Converter* c) {
    int32_t found = 0;
    if (lookUp(c->value("GMagCoercivity"), {{"LOCO", 108}, {"HICO", 104}}, &found)) {
        setDocument(c, 51, found);
    }
}

// 30
void stepTrackEncodings(Converter* c) {
    const char* features[3] = {"GMagT1Encoding", "GMagT2Encoding", "GMagT3Encoding"};
    // Fills keys 52 to 54, which addLunMagData reads in step 40: "ISO2" for track 2 stores 2 in
    // key 53 and yields type '2' there. A missing value stores 0, which drops the track; an
    // unknown keyword leaves the key alone.
    for (int i = 0; i < 3; ++i) {
        const char* value = c->value(features[i]);
        int32_t found = 0;
        if (value == nullptr) {
            setDocument(c, 52 + i, 0);
        } else if (lookUp(value,
                          {{"ISO1", 1},
                           {"ISO2", 2},
                           {"ISO3", 3},
                           {"SIPASS", 4},
                           {"C2", 5},
                           {"JIS2", 6},
                           {"C4", 7},
                           {"JIS1", 8},
                           {"NONE", 0}},
                          &found)) {
            setDocument(c, 52 + i, found);
        }
    }
}

// 31
void stepPanelManagement(Converter* c) {
    // Key 40 may already hold 3 from the ribbon step; a known keyword replaces it, anything else
    // leaves it.
    bothFaces(c, "GShortPanelManagement", 40, {{"AUTO", 3}, {"CUSTOM", 2}});
    bothFaces(c, "GColorPanelManagement", 41, {{"AUTO", 3}, {"CUSTOM", 2}});
    bothFaces(c, "GMonoPanelManagement", 42, {{"AUTO", 3}, {"CUSTOM", 2}});
    bothFaces(c, "GOverlayPanelManagement", 43, {{"AUTO", 3}, {"CUSTOM", 2}});
}

// 32
void stepPanelShifts(Converter* c) {
    static const char* const kShifts[] = {"IShortPanelShift",     "IColorPanelShiftXS",   "IColorPanelShiftXE",
                                          "IMonoPanelShiftXS",    "IMonoPanelShiftXE",    "IOverlayPanelShiftXS",
                                          "IOverlayPanelShiftXE", "IOverlayPanelShiftYS", "IOverlayPanelShiftYE"};
    for (int i = 0; i < 9; ++i) {
        // The key follows from the position in the list, 31 for IShortPanelShift up to 39 for
        // IOverlayPanelShiftYE, so names cannot be reordered or inserted freely. A missing shift
        // is 3, while text without a number gives 0.
        const char* value = c->value(kShifts[i]);
        setFaces(c, 31 + i, value == nullptr ? 3 : plainNumber(value));
    }
}

// 33
void stepTextRectangleError(Converter* c) {
    const char* value = c->value("IGTextRectErr");
    const int32_t n = plainNumber(value);
    setDocument(c, 60, value == nullptr || n < 0 || n > 20 ? 2 : n);
}

// 34
void stepSpoolerSession(Converter* c) {
    const char* value = c->value("IGSendSpoolerSession");
    // A missing value turns this one on, in contrast to the status option of the next step, where
    // it takes an explicit "ON".
    setDocument(c, 62, value == nullptr || is(value, "ON") ? 1 : 0);
}

// 35
void stepPrintStatusDisableMode(Converter* c) {
    setDocument(c, 63, is(c->value("IGSendPrintStatusDisableMode"), "ON") ? 1 : 0);
}

// 36
void stepStrictPageSetup(Converter* c) {
    const char* value = c->value("IGStrictPageSetup");
    if (value == nullptr || is(value, "OFF")) {
        setFaces(c, 61, 22);
    }
}

// 37
void stepSendIqla(Converter* c) {
    const char* value = c->value("IGSendIQLA");
    Allocator::trace(u"[RAWPROCESSOR] [gpd_feature_send_iqla::convert] [IqlaOption: %S]\r\n",
                     value != nullptr ? value : "OFF");
    if (is(value, "ON")) {
        setDocument(c, 68, 1);
    }
}

// 38
void stepIqlaValues(Converter* c) {
    static const char* const kIqla[] = {"IGIQLABY", "IGIQLACY", "IGIQLABM", "IGIQLACM", "IGIQLABC", "IGIQLACC"};
    for (int i = 0; i < 6; ++i) {
        // The position gives the key, 69 for IGIQLABY to 74 for IGIQLACC. The values are stored
        // whether or not stepSendIqla switched key 68 on.
        setDocument(c, 69 + i, valKeyword(c->value(kIqla[i]), 10));
    }
}

// 39
void stepPassthrough(Converter* c) {
    // Both features feed the same slots. A newer entry goes ahead of its equals, so RawData
    // commands come before passthrough commands that share their slot and order.
    gpd_feature_passthrough::update(c, c->value("passthrough"));
    gpd_feature_passthrough::update(c, c->value("RawData"));
}

// 40
void stepMagneticTracks(Converter* c) {
    if (c->familyKind == kStandard) {
        gpd_feature_trackXdata::addKyvMagData(c);
    } else if (c->familyKind == kLunetra) {
        gpd_feature_trackXdata::addLunMagData(c);
    }
}

// 41
void stepBlackSubstitution(Converter* c) {
    OptionsConverter::updateBlackSubsStrategyOptions(c);
}

// 42
void stepMonochromeSpeed(Converter* c) {
    setDocument(c, 75, valKeyword(c->value("IGMonochromeSpeed"), 10));
}

// 43
void stepDigitalScrambling(Converter* c) {
    if (is(c->value("GDigitalScrambling"), "ON")) {
        setCard(c, 79, 1);
    }
}

// 44
void stepColourProfileMode(Converter* c) {
    if (c->familyKind == kStandard && is(c->value("GColorProfileMode"), "DRIVERPROFILE")) {
        setFaces(c, 14, 29);
    }
}

// 45: the profile is handed over as a file; the processor applies no colour transform.
void stepColourProfileFile(Converter* c) {
    const char* profile = c->jobValue("IGColorProfileCustom");
    if (c->familyKind == kStandard && profile != nullptr) {
        setResource(c, profile, ResourceReaders::kColourProfile);
    }
}

// 46
void stepColourProfileRendering(Converter* c) {
    if (c->familyKind != kStandard) {
        return;
    }
    const char* value = c->value("GColorProfileRendering");
    if (value == nullptr || is(value, "PERCEPTUAL")) {
        setFaces(c, 16, 31);
    } else if (is(value, "SATURATION")) {
        setFaces(c, 16, 32);
    }
}

// 47
void stepNoTransferAreas(Converter* c) {
    if (c->familyKind != kLunetra || c->aggregators == nullptr) {
        return;
    }
    struct Face {
        const char* feature;
        int slot;
    };
    for (const Face& face : {Face{"IFNoTransferAreas", 4}, Face{"IBNoTransferAreas", 6}}) {
        const char* text = c->value(face.feature);
        if (text == nullptr) {
            continue;
        }
        uint8_t* block = nullptr;
        uint32_t length = 0;
        lunetra::LunCommand::getNoTransferAreaCommand(&block, &length, text);
        InternalBufferAggregator* slot = c->aggregators[face.slot];
        if (length > 0 && slot != nullptr) {
            // The announced count is one less than the bytes queued: a block of 21 is headed
            // "B,20,". The test for a length above 0 keeps the subtraction from wrapping. Order
            // 16001 puts the head directly before its block.
            const std::string head = "B," + std::to_string(length - 1) + ",";
            slot->add(reinterpret_cast<const uint8_t*>(head.data()), static_cast<uint32_t>(head.size()), 16001, 0,
                      false);
            slot->add(block, length, 16000, 0, false);
        }
        Allocator::dealloc(block);
    }
}

// 48
void stepUvManagement(Converter* c) {
    if (c->familyKind == kLunetra) {
        perFace(c, "FUvManagement", "BUvManagement", 22, {{"FULLUV", 20}, {"BMPUV", 21}});
    }
}

// 49
void stepUvCustom(Converter* c) {
    if (c->familyKind != kLunetra) {
        return;
    }
    const char* front = c->jobValue("IFUvCustom");
    if (front != nullptr && faceOption(c, kFront, 22) == 21) {
        // Lunetra UV resources go into the overlay slots. They cannot collide with
        // stepOverlayCustom, which returns early for families other than the standard one.
        setResource(c, front, ResourceReaders::kFrontOverlay);
    }
    const char* back = c->jobValue("IBUvCustom");
    if (back != nullptr && faceOption(c, kBack, 22) == 21) {
        setResource(c, back, ResourceReaders::kBackOverlay);
    }
}

// 50
void stepGamma(Converter* c) {
    perFace(c, "FGamma", "BGamma", 27, {{"ON", 1}});
}

// 51
void stepBlackPrinting(Converter* c) {
    if (c->familyKind != kLunetra) {
        return;
    }
    // Has the last word on key 17 for Lunetra: the ribbon, duplex and printing-mode steps may set
    // it earlier, and without "ON" the face returns to 9.
    setFace(c, kFront, 17, is(c->value("FBlackPrinting"), "ON") ? 10 : 9);
    setFace(c, kBack, 17, is(c->value("BBlackPrinting"), "ON") ? 10 : 9);
}

// Dependencies to keep when moving a step: 3 reads key 4 from 2, 8 reads key 19 from 7, 14 to 17
// read key 77 from 12, while 15, 17 and 49 read the face keys set just before them; 27 reads key 2
// from 1, and 40 reads keys 52 to 54 from 30.
const Step kSteps[] = {stepResolution,
                       stepPaperSize,
                       stepCustomForm,
                       stepSendBlankPanel,
                       stepHighQuality,
                       stepOrientation,
                       stepBlackManagement,
                       stepBlackCustom,
                       stepRotation,
                       stepRibbon,
                       stepDuplex,
                       stepPrintingMode,
                       stepRewritableCard,
                       stepOverlayManagement,
                       stepOverlayCustom,
                       stepOverlaySecond,
                       stepOverlaySecondCustom,
                       stepHalftoning,
                       stepSmoothing,
                       stepInputTray,
                       stepOutputTray,
                       stepRejectBox,
                       stepFeederConfiguration,
                       stepCardPreloading,
                       stepColourAdjustments,
                       stepLevels,
                       stepTextRegions,
                       stepPipeDetection,
                       stepCoercivity,
                       stepTrackEncodings,
                       stepPanelManagement,
                       stepPanelShifts,
                       stepTextRectangleError,
                       stepSpoolerSession,
                       stepPrintStatusDisableMode,
                       stepStrictPageSetup,
                       stepSendIqla,
                       stepIqlaValues,
                       stepPassthrough,
                       stepMagneticTracks,
                       stepBlackSubstitution,
                       stepMonochromeSpeed,
                       stepDigitalScrambling,
                       stepColourProfileMode,
                       stepColourProfileFile,
                       stepColourProfileRendering,
                       stepNoTransferAreas,
                       stepUvManagement,
                       stepUvCustom,
                       stepGamma,
                       stepBlackPrinting};
static_assert(sizeof(kSteps) / sizeof(kSteps[0]) == 51, "the conversion has 51 steps");

void traceOptions(const char16_t* map, const IGDataOptions* options) {
    // The interface has no way to list its keys, so a map of another implementation, like a null
    // one, is left out of the trace.
    const auto* plain = dynamic_cast<const GDataOptions*>(options);
    if (plain == nullptr || !Allocator::traceEnabled()) {
        return;
    }
    for (const auto& option : plain->values()) {
        Allocator::trace(u"[RAWPROCESSOR] [OptionsConverter::convert] [%s option %d: %d]\r\n", map, option.first,
                         option.second);
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    // A character that is no hex digit counts as 0 instead of being rejected, so "1G" reads as 16.
    return 0;
}
} // namespace

// The objects behind the pointers are used during convert and must live until it returns. Null is
// allowed for each pointer: a missing source gives no value, and a missing target drops what would
// be written.
OptionsConverter::OptionsConverter(const OptionTable* defaults, const GDataOptionsSet& options,
                                   GpdFeatureSource* features, InternalBufferAggregator** aggregators,
                                   graphic::rectangle::StdLGRectManager* rectangles, const platform::DEVMODEW* devMode,
                                   int32_t familyKind, ResourceReaders* resources)
    : defaults(defaults), options(options), features(features), aggregators(aggregators), rectangles(rectangles),
      devMode(devMode), familyKind(familyKind), resources(resources) {}

void OptionsConverter::convert() {
    for (Step step : kSteps) {
        step(this);
    }
    // The engine renders with its own conversion; these lines show what this one made of the job.
    traceOptions(u"document", options.document);
    traceOptions(u"card", options.duvo);
    traceOptions(u"front", options.front);
    traceOptions(u"back", options.back);
}

const char* OptionsConverter::getDefault(const char* name) const {
    if (defaults == nullptr || name == nullptr) {
        return nullptr;
    }
    // The pointer returned leads into the table itself and holds as long as the table does, until
    // releaseDefaultTables for the shared ones.
    auto found = defaults->find(name);
    return found == defaults->end() ? nullptr : found->second.c_str();
}

const char* OptionsConverter::jobValue(const char* name) const {
    return features != nullptr ? features->getFeature(name, 0) : nullptr;
}

const char* OptionsConverter::value(const char* name) const {
    // An empty text from the job still counts as a value and hides the default; null alone falls
    // through.
    const char* job = jobValue(name);
    return job != nullptr ? job : getDefault(name);
}

void OptionsConverter::updateTextRegionOptions(OptionsConverter* converter, const char* value, int face) {
    if (converter == nullptr) {
        return;
    }
    if (converter->rectangles == nullptr) {
        Allocator::trace(u"[RAWPROCESSOR] [gpd_feature_text_region::updateTextRegionOptions] [WARNING - NULL rectangle "
                         u"manager]\r\n");
        return;
    }
    if (value == nullptr) {
        return;
    }
    // The horizontal resolution stored by stepResolution; 0 for a missing face, which rules out
    // scaling.
    const int32_t dpi = faceOption(converter, face, 2);
    const bool scale = converter->familyKind != kLunetra && (dpi == 600 || dpi == 1200);
    const bool complete = graphic::scanRegions(value, true, [&](const graphic::RegionNumbers& region) {
        int64_t top = region.top;
        int64_t bottom = region.bottom;
        if (scale) {
            Allocator::trace(
                u"[RAWPROCESSOR] [OptionsConverter::updateTextRegionOptions] [600/1200 DPI management]\r\n");
            // Top and bottom are converted to 300 lines per inch, rounded up; left and right stay
            // as given. At 600 a top of 101 becomes (30300 + 599) / 600 = 51, and at 1200 it
            // becomes 26. The 64-bit type gives the product room.
            top = (top * 300 + dpi - 1) / dpi;
            bottom = (bottom * 300 + dpi - 1) / dpi;
        }
        const auto type = static_cast<uint8_t>(region.suffix & 0xFF);
        auto rect = std::make_unique<graphic::rectangle::GRect>(region.left, static_cast<int32_t>(top), region.right,
                                                                static_cast<int32_t>(bottom), type, -1);
        if (converter->rectangles->Add(std::move(rect), face)) {
            Allocator::trace(u"[RAWPROCESSOR] [OptionsConverter::updateTextRegionOptions] [AddRectangle: rect (%ld, "
                             u"%ld, %ld, %ld)) @ %u]\r\n",
                             region.left, top, region.right, bottom, type);
        } else {
            Allocator::trace(
                u"[RAWPROCESSOR] [OptionsConverter::updateTextRegionOptions] [WARNING - Failed to add rectangle]\r\n");
        }
    });
    // Regions are added while the text is being scanned, so those read before the error remain.
    if (!complete) {
        Allocator::trace(
            u"[RAWPROCESSOR] [OptionsConverter::updateTextRegionOptions] [WARNING - Parsing error (%s)]\r\n", value);
    }
}

void OptionsConverter::updateBlackSubsStrategyOptions(OptionsConverter* converter) {
    if (converter == nullptr) {
        return;
    }
    const char* value = converter->value("IGBlackSub");
    Allocator::trace(u"[RAWPROCESSOR] [OptionsConverter::updateBlackSubsStrategyOptions] [IGBlackSub: %S]\r\n",
                     value != nullptr ? value : "OFF");
    if (value == nullptr) {
        return;
    }
    // Six characters are needed because the loop below reads three pairs, up to index 5. With
    // another length no key is written.
    if (std::strlen(value) != 6) {
        Allocator::trace(
            u"[RAWPROCESSOR] [OptionsConverter::updateBlackSubsStrategyOptions] [WARNING - IGBlackSub: Bad "
            u"format - Option skipped]\r\n");
        return;
    }
    // Key 64 marks the option as given, and keys 65 to 67 take the three bytes: "1A2B3C" stores
    // 26, 43 and 60.
    setFaces(converter, 64, 1);
    for (int i = 0; i < 3; ++i) {
        setFaces(converter, 65 + i, hexDigit(value[2 * i]) * 16 + hexDigit(value[2 * i + 1]));
    }
}

} // namespace raw
} // namespace processor
} // namespace kyvprn
