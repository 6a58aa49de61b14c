// The printer's conditions as the program reads them from the raw status the centre holds: the bits the
// virtual printer sets for each of its events (raw byte 4 * word + 3 - bit / 8).
#include "CentreLink.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace kyvipp {
namespace {

RawPrinterStatus RawWith(std::initializer_list<std::pair<size_t, uint8_t>> bytes) {
    RawPrinterStatus raw{};
    for (const auto& byte : bytes) {
        raw[byte.first] |= byte.second;
    }
    return raw;
}

TEST(CentreLinkTest, RawStatusBitsAreThePrintersConditions) {
    const struct {
        RawPrinterStatus raw;
        uint32_t conditions;
        bool stopped;
        const char* text;
    } kCases[] = {
        {RawWith({}), 0, false, ""},
        // Bits the printer sets without a condition of ours (options fitted, busy, claimed) change nothing.
        {RawWith({{1, 0x12}, {7, 0x80}, {4, 0x80}}), 0, false, ""},
        {RawWith({{9, 0x08}}), kConditionRibbonEmpty, true, "ribbon ended"},
        // A ribbon end raised as both a warning and an error is said once.
        {RawWith({{9, 0x08}, {13, 0x20}}), kConditionRibbonEmpty, true, "ribbon ended"},
        {RawWith({{9, 0x01}}), kConditionRibbonMissing, true, "no ribbon"},
        {RawWith({{5, 0x08}}), kConditionRibbonLow, false, "ribbon low"},
        {RawWith({{9, 0x02}, {8, 0x01}}), kConditionCoverOpen | kConditionFeederEmpty, true,
         "cover open, feeder empty"},
        {RawWith({{8, 0x02}}), kConditionCardNeeded, true, "waiting for a card"},
        {RawWith({{12, 0x01}}), kConditionCardJam, true, "card jam (mechanical error)"},
        {RawWith({{13, 0x40}}), kConditionOther, true, "bad ribbon"},
    };
    for (const auto& row : kCases) {
        const PrinterStatusView view = ViewOfRawStatus(row.raw);
        EXPECT_EQ(view.conditions, row.conditions) << row.text;
        EXPECT_EQ(view.stopped, row.stopped) << row.text;
        EXPECT_EQ(view.text, row.text);
    }
}

TEST(CentreLinkTest, TheSupervisionPageSpeaksTheBrowsersLanguage) {
    const struct {
        const char* header;
        const char* language;
    } kCases[] = {
        {nullptr, "en"},
        {"", "en"},
        {"fr-FR,fr;q=0.9,en;q=0.8", "fr"},
        {"de-DE, ar-SA;q=0.7, en;q=0.5", "ar"},
        {"en;q=0.3, FR;q=0.6", "fr"},
        {"ar;q=0, fr;q=0.1", "fr"},
        {"de, ja", "en"},
        {"francais", "en"},
        {"ar;q=0", "en"},
        {"fr;q=0.25,ar;q=0.5", "ar"},
        {"fr;level=1", "fr"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(PageLanguage(c.header), c.language) << (c.header != nullptr ? c.header : "(none)");
    }
}

} // namespace
} // namespace kyvipp
