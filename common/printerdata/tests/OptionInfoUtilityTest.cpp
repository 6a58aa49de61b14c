/*
 * Checks how raw status bits become option texts and when a ribbon counts as unknown, both through
 * the values stored for the test printer. The option test writes a status and decodes the stored
 * list; the ribbon test stores a list itself and asks the helper.
 */
#include "printerdata/FactoryPrinterDataGroupManager.h"
#include "printerdata/PrinterDataConstants.h"
#include "printerdata/PrinterDataUtility.h"

#include "PrinterDataTestSupport.h"

using printerdatatest::Decode;
using printerdatatest::Encode;
using printerdatatest::kPrinter;
using printerdatatest::Pairs;

namespace {

class PrinterDataUtility : public printerdatatest::PrinterFixture {
protected:
    std::u16string Options() {
        std::u16string flags;
        for (const auto& pair : Decode(Stored(u"UIOptionInfo"))) {
            flags += pair.second;
        }
        return flags;
    }
};

} // namespace

TEST_F(PrinterDataUtility, OptionFlagsFollowTheRawStatusBits) {
    struct Case {
        size_t byte;
        uint8_t mask;
        const char16_t* options; // items 1..10
    };
    // Option 9 reads "1" in a blank status, hence 0000000010 as the base; the last case sets a bit
    // no option uses.
    const Case cases[] = {
        {0, 0x00, u"0000000010"},  {1, 0x02, u"1000000010"}, {3, 0x40, u"0100000010"}, {1, 0x40, u"0010000010"},
        {1, 0x10, u"0001000010"},  {1, 0x80, u"0000100010"}, {2, 0x02, u"0000010010"}, {17, 0x08, u"0000001010"},
        {21, 0x80, u"0000000110"}, {3, 0x08, u"0000000000"}, {3, 0x02, u"0000000011"}, {1, 0x01, u"0000000010"},
    };
    // Every case saves over the previous one, so a flag that was set must also go back.
    for (const Case& c : cases) {
        uint8_t status[utility::kRawStatusBytes] = {};
        status[c.byte] = c.mask;
        utility::UpdateOptionInfoFromStatus(kPrinter, status);
        EXPECT_EQ(Options(), c.options) << "byte " << c.byte << " mask " << int(c.mask);
    }
    EXPECT_EQ(Decode(Stored(u"UIOptionInfo")).front().first, u"UIOptionInfo1");
}

TEST_F(PrinterDataUtility, RibbonIsUnknownUntilTheBrandFlagIsPublished) {
    EXPECT_TRUE(utility::IsRibbonUnknown(kPrinter)) << "never written";
    Store(u"UIRibbonInfo", Encode({{u"UIRibbonBrand", u"1"}}));
    EXPECT_FALSE(utility::IsRibbonUnknown(kPrinter));
    Store(u"UIRibbonInfo", Encode({{u"UIRibbonBrand", u"0"}}));
    EXPECT_TRUE(utility::IsRibbonUnknown(kPrinter));
}
