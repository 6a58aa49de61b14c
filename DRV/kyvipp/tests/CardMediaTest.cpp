// The card sizes as IPP media: every size arrives as exactly the engine's card bitmap at 300 dpi, whether the
// reader of the size truncates or rounds, and is found again from its name and from its size either way round.
#include "CardMedia.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace kyvipp;

TEST(CardMediaTest, EverySizeGivesTheEnginesBitmapAndIsFoundAgain) {
    for (const CardSize& card : CardSizes()) {
        SCOPED_TRACE(card.engineName);
        const double width = card.WidthHundredths() * 300.0 / 2540.0;
        const double height = card.HeightHundredths() * 300.0 / 2540.0;
        EXPECT_EQ(static_cast<int>(width), card.widthDots);
        EXPECT_EQ(static_cast<int>(std::lround(width)), card.widthDots);
        EXPECT_EQ(static_cast<int>(height), card.heightDots);
        EXPECT_EQ(static_cast<int>(std::lround(height)), card.heightDots);
        EXPECT_GT(card.widthDots, card.heightDots) << "declared landscape";
        EXPECT_EQ(FindCardByPwgName(card.PwgName()), &card);
        EXPECT_EQ(FindCardBySize(card.WidthHundredths(), card.HeightHundredths()), &card);
        EXPECT_EQ(FindCardBySize(card.HeightHundredths(), card.WidthHundredths()), &card);
        EXPECT_EQ(FindCardByEngineName(card.engineName), &card);
    }
    EXPECT_EQ(CardSizes().front().PwgName(), "om_cr80_86.03x54.87mm");
    EXPECT_EQ(FindCardBySize(21590, 27940), nullptr); // Letter
    EXPECT_EQ(FindCardByPwgName("na_letter_8.5x11in"), nullptr);
}
