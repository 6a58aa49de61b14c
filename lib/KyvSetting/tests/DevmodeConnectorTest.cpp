// The DEVMODE connectors against a spooler printer: the four settings written into and read from the user's
// own ("DEV") and the printer's global ("DEVG") DEVMODE, and the values no row names.
#include "CardPrinterMachine.h"
#include "KyvBase.h"
#include "LogCapture.h"
#include "Reader/ConcreteReader/DevmodeGSettingReader.h"
#include "Reader/ConcreteReader/DevmodeSettingReader.h"
#include "Writer/ConcreteWriter/DevmodeGSettingWriter.h"
#include "Writer/ConcreteWriter/DevmodeSettingWriter.h"

#include <gtest/gtest.h>

using namespace KyvSettingInternal;
using kyvsettingtest::CardPrinterMachine;
using kyvsettingtest::LogCapture;

namespace {

// The type names both connectors, "DEV;DEVG", so one helper serves the user's and the global
// variant. A setting whose type lacks the connector would be skipped with a result of true, and
// the checks would prove nothing.
SettingData Setting(const std::string& value, bool bound = true) {
    return SettingData(std::make_unique<SettingType>("DEV;DEVG", "TEXT", true), value, bound);
}

class KyvSettingDevmodeTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works on a machine
    // without its printer.
    void SetUp() override { ASSERT_TRUE(machine_.Ready()); }

    bool Write(const std::string& key, const std::string& value) {
        SettingData data = Setting(value);
        return writer_.Set(key, &data);
    }
    // The setting starts unbound with the text "unread". A read that binds nothing therefore shows
    // as "<unbound>" and can't be mistaken for a value from the printer.
    std::string Read(const std::string& key, bool* ok = nullptr) {
        SettingData data = Setting("unread", false);
        bool result = reader_.Get(key, &data);
        if (ok != nullptr) {
            *ok = result;
        }
        return data.IsBound() ? data.GetValue() : "<unbound>";
    }

    CardPrinterMachine machine_;
    // The order of these members matters: the name comes from the machine, and the writer and
    // reader are given a pointer into that name. Moving name_ below them would hand out a pointer
    // from a string not yet constructed.
    std::u16string name_ = machine_.PrinterName();
    DevmodeSettingWriter writer_{false, name_.c_str()};
    DevmodeSettingReader reader_{false, name_.c_str()};
};

} // namespace

TEST_F(KyvSettingDevmodeTest, CardSettingsRoundTripThroughTheUsersDevmode) {
    // The printer starts with the driver's default: a portrait CR80 card at 300 dpi, simplex.
    EXPECT_EQ(Read("Orientation"), "PORTRAIT");
    EXPECT_EQ(Read("Duplex"), "NONE");
    EXPECT_EQ(Read("Resolution"), "DPI300");
    EXPECT_EQ(Read("PaperSize"), "CR80");

    // Each write differs from the starting state except the paper size, so the values read back
    // below come from these calls. "DPI600300" is stored as 600 in both resolution fields, not as
    // 600 and 300.
    ASSERT_TRUE(Write("Orientation", "LANDSCAPE_CC90"));
    ASSERT_TRUE(Write("Duplex", "HORIZONTAL"));
    ASSERT_TRUE(Write("Resolution", "DPI600300"));
    ASSERT_TRUE(Write("PaperSize", "CR80"));
    platform::DevMode user;
    ASSERT_TRUE(machine_.UserDevMode(&user));
    EXPECT_EQ(user.publicPart.dmOrientation, 2);
    EXPECT_EQ(user.publicPart.dmDuplex, 3);
    EXPECT_EQ(user.publicPart.dmPrintQuality, 600);
    EXPECT_EQ(user.publicPart.dmYResolution, 600);
    EXPECT_EQ(user.publicPart.dmPaperSize, 256);
    EXPECT_EQ(user.publicPart.dmPaperWidth, 548);
    EXPECT_EQ(user.publicPart.dmPaperLength, 860);
    EXPECT_EQ(Read("Orientation"), "LANDSCAPE_CC90");
    EXPECT_EQ(Read("Duplex"), "HORIZONTAL");
    EXPECT_EQ(Read("Resolution"), "DPI600300");
    EXPECT_EQ(Read("PaperSize"), "CR80");

    // The global DEVMODE is not the user's.
    platform::DevMode global;
    ASSERT_TRUE(machine_.GlobalDevMode(&global));
    EXPECT_EQ(global.publicPart.dmOrientation, 1);
    EXPECT_EQ(global.publicPart.dmDuplex, 1);

    // Every resolution and card size reads back as written.
    for (const char* value : {"DPI300", "DPI600300", "DPI1200300", "DPI300260"}) {
        ASSERT_TRUE(Write("Resolution", value));
        EXPECT_EQ(Read("Resolution"), value);
    }
    // "CR80" and "ISOCR80" each come back under their own name, so the two must differ in the
    // stored fields. A new size needs fields that no other row matches.
    for (const char* value : {"CR80", "ISOCR80", "CR109X54", "CR128X54", "CR140X54", "CR165X54", "CR210X54", "CR86X50",
                              "CR109X50", "CR120X50", "CR128X50", "CR140X50", "CR150X50"}) {
        ASSERT_TRUE(Write("PaperSize", value));
        EXPECT_EQ(Read("PaperSize"), value);
    }
}

TEST_F(KyvSettingDevmodeTest, OtherOrientationAndDuplexValuesMeanPortraitAndHorizontal) {
    // Landscape is written first so that the PORTRAIT read below is the effect of the second write
    // and not the printer's starting state.
    ASSERT_TRUE(Write("Orientation", "LANDSCAPE_CC90"));
    ASSERT_TRUE(Write("Orientation", ""));
    EXPECT_EQ(Read("Orientation"), "PORTRAIT");
    // "VERTICAL" is accepted and stored as 3, the same number that "HORIZONTAL" gives.
    ASSERT_TRUE(Write("Duplex", "VERTICAL"));
    platform::DevMode user;
    ASSERT_TRUE(machine_.UserDevMode(&user));
    EXPECT_EQ(user.publicPart.dmDuplex, 3);
}

TEST_F(KyvSettingDevmodeTest, FieldsThatNoRowNamesAreRefused) {
    LogCapture log;
    // The driver's width of 549 is a CR80 card too.
    platform::DevMode user;
    // The user has no DEVMODE of their own yet, so the global one serves as a complete base in
    // which just three fields are changed.
    ASSERT_TRUE(machine_.GlobalDevMode(&user));
    user.publicPart.dmPaperWidth = 549;
    user.publicPart.dmPrintQuality = 300;
    user.publicPart.dmYResolution = 600;
    ASSERT_TRUE(machine_.SetUserDevMode(user));
    EXPECT_EQ(Read("PaperSize"), "CR80");
    bool ok = true;
    // 300 and 600 are each known numbers, but no row has them as a pair. The read returns false
    // and leaves the setting unbound.
    EXPECT_EQ(Read("Resolution", &ok), "<unbound>");
    EXPECT_FALSE(ok);
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, "DevmodeSettingReader::Get failed : Invalid value"));

    // A value no row names changes nothing.
    EXPECT_FALSE(Write("Resolution", "DPI999"));
    EXPECT_FALSE(Write("PaperSize", "A4"));
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, "DevmodeSettingWriter::Set failed : Invalid value"));
    platform::DevMode after;
    ASSERT_TRUE(machine_.UserDevMode(&after));
    // The width is still 549. A write of "CR80" would store 548, so this also shows that the
    // refused writes did not normalise the paper fields.
    EXPECT_EQ(after.publicPart.dmPaperWidth, 549);
    EXPECT_EQ(after.publicPart.dmYResolution, 600);
}

TEST_F(KyvSettingDevmodeTest, OtherKeysAndUnboundSettings) {
    LogCapture log;
    // A key other than the four: the reader refuses without opening the printer, the writer logs it and fails.
    bool ok = true;
    Read("Copies", &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_FALSE(Write("Copies", "2"));
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_DEBUG, "DevmodeSettingWriter::Set : Copies invalid"));
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, "DevmodeSettingWriter::Set failed : Invalid value"));

    // An unbound setting is not written: the user still has no DEVMODE of their own.
    SettingData unbound = Setting("LANDSCAPE_CC90", false);
    EXPECT_TRUE(writer_.Set("Orientation", &unbound));
    platform::DevMode user;
    // This relies on the refused "Copies" write above having stored nothing either: one successful
    // write earlier in the test would give the user a DEVMODE.
    EXPECT_FALSE(machine_.UserDevMode(&user));

    // A setting the connector does not carry is left alone.
    SettingData other(std::make_unique<SettingType>("DRV", "TEXT", true), "x", true);
    EXPECT_TRUE(writer_.Set("Orientation", &other));
    EXPECT_TRUE(reader_.Get("Orientation", &other));
    EXPECT_EQ(other.GetValue(), "x");
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_DEBUG, "DevmodeSettingReader::Get : Orientation not compatible"));
    EXPECT_FALSE(writer_.Set("Orientation", nullptr));
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, "DevmodeSettingWriter::Set : Orientation is NULL"));
}

// The write is checked in the machine's global DEVMODE directly, and then through the reader, so a
// mistake that writer and reader shared would still show.
TEST_F(KyvSettingDevmodeTest, GlobalVariantWritesThePrintersDevmode) {
    DevmodeGSettingWriter writer(false, name_.c_str());
    DevmodeGSettingReader reader(false, name_.c_str());
    SettingData value = Setting("CR86X50");
    ASSERT_TRUE(writer.Set("PaperSize", &value));
    platform::DevMode global;
    ASSERT_TRUE(machine_.GlobalDevMode(&global));
    EXPECT_EQ(global.publicPart.dmPaperWidth, 508);
    EXPECT_EQ(global.publicPart.dmPaperLength, 866);
    SettingData read = Setting("", false);
    ASSERT_TRUE(reader.Get("PaperSize", &read));
    EXPECT_EQ(read.GetValue(), "CR86X50");
    EXPECT_EQ(writer.GetType()->ToString(), "DEVG");
}

TEST_F(KyvSettingDevmodeTest, AnAbsentPrinterFails) {
    LogCapture log;
    // Constructing a connector for an unknown printer raises nothing. The failure comes with the
    // first Get or Set, which is where the printer is opened.
    DevmodeSettingReader reader(false, u"No Such Printer");
    DevmodeGSettingWriter writer(false, u"No Such Printer");
    SettingData data = Setting("CR80");
    EXPECT_FALSE(reader.Get("PaperSize", &data));
    EXPECT_FALSE(writer.Set("PaperSize", &data));
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, "DevmodeSettingReader::Get failed : OpenPrinterW failed"));
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, "DevmodeGSettingWriter::Set failed : OpenPrinterW failed"));
}
