// The binary printer-data connector against a spooler printer: Base64 settings stored as REG_BINARY values
// named through "RegistryMap".
#include "TestPaths.h"
#include "Base64Text.h"
#include "CardPrinterMachine.h"
#include "KyvBase.h"
#include "LogCapture.h"
#include "Reader/ConcreteReader/RegSettingReader.h"
#include "ValueFormattor/FactoryValueFormattor.h"
#include "Writer/ConcreteWriter/RegSettingWriter.h"
#include "platform/PrinterApi.h"
#include "platform/Spooler.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

using namespace KyvSettingInternal;
using kyvsettingtest::CardPrinterMachine;
using kyvsettingtest::LogCapture;

namespace {

// The writers and readers below all build their formattors from this folder, so both directions
// agree that "IOverlay" is stored as "OverlayBitmap".
const std::u16string kFolder = platform::Utf8ToUtf16(kyvtest::TestPath("KYVSETTING_FIXTURES") + "/models/CardModel");

class KyvSettingRegTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a printer
    // that is not there.
    void SetUp() override { ASSERT_TRUE(machine_.Ready()); }

    // The value is Base64 text, not raw bytes. Passing false for bound gives a setting without a
    // value, which the reader must fill or the writer must store as empty.
    static SettingData Setting(const std::string& value, bool bound = true) {
        return SettingData(std::make_unique<SettingType>("REG", "BLOB", true), value, bound);
    }
    // The cast keeps the low eight bits of i * 7 + 1. As 7 is odd, 256 consecutive indexes give
    // all 256 byte values; index 73 gives 512, which becomes 0. Long buffers therefore hold zero
    // bytes, and a value cut at a terminator would show up as a mismatch.
    static std::string Bytes(size_t size) {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<char>(i * 7 + 1);
        }
        return bytes;
    }
    // The length goes along with the pointer, so zero bytes inside the data are encoded like the
    // rest.
    static std::string Encoded(const std::string& bytes) {
        return Base64Text::Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    // Asks the spooler directly instead of going through the reader, so what the writer stored is
    // checked independently of the code that reads it back.
    bool Stored(const std::string& name, platform::spooler::PrinterDataValue* value) {
        return platform::spooler::GetPrinterDataValue(CardPrinterMachine::kPrinter, platform::kPrinterDriverDataKey,
                                                      name, value) == 0;
    }

    // Members are initialised in declaration order: the name comes from the machine, and both
    // connectors take a pointer into the name. Keep this order, or they would be built from
    // members that do not exist yet.
    CardPrinterMachine machine_;
    std::u16string name_ = machine_.PrinterName();
    // The last argument of Build is the direction: false for the writer's formattor, true for the
    // reader's.
    RegSettingWriter writer_{FactoryValueFormattor::Build(kFolder, ConnectorDescriptor::kRegistry, false),
                             ConnectorDescriptor("REG"), false, name_.c_str()};
    RegSettingReader reader_{FactoryValueFormattor::Build(kFolder, ConnectorDescriptor::kRegistry, true),
                             ConnectorDescriptor("REG"), false, name_.c_str()};
};

} // namespace

TEST_F(KyvSettingRegTest, BitmapRoundTripsUnderItsMappedName) {
    LogCapture log;
    // 82944 is the size the writer expects for a bitmap, which is why no size message may appear.
    // It is a multiple of 3, so the Base64 text is 110592 characters without padding.
    const std::string bitmap = Bytes(82944);
    SettingData data = Setting(Encoded(bitmap));
    ASSERT_TRUE(writer_.Set("IOverlay", &data));
    EXPECT_FALSE(log.Contains(KYVBASE_LOG_DEBUG, "data size is"));
    platform::spooler::PrinterDataValue value;
    ASSERT_TRUE(Stored("OverlayBitmap", &value));
    EXPECT_EQ(value.type, platform::REG_BINARY);
    // The stored value is the decoded bytes, not the Base64 text.
    EXPECT_EQ(std::string(value.data.begin(), value.data.end()), bitmap);

    // Starts empty and unbound, so both the value and the bound state checked below must come from
    // Get.
    SettingData read = Setting("", false);
    ASSERT_TRUE(reader_.Get("IOverlay", &read));
    ASSERT_TRUE(read.IsBound());
    EXPECT_EQ(read.GetValue(), data.GetValue());
}

TEST_F(KyvSettingRegTest, OtherSizesUnboundAndUnmappedSettings) {
    LogCapture log;
    // Any other size is written all the same, after a warning.
    SettingData small = Setting(Encoded("abc"));
    ASSERT_TRUE(writer_.Set("IOverlay", &small));
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_DEBUG, "RegSettingWriter::Set - data size is 3 (should be 82944 for bmp)"));
    // A key the map lacks is stored under its own name; the text is decoded up to its first foreign character.
    SettingData unmapped = Setting("YWJj!ZGVm");
    // "YWJj" decodes to "abc" and "!" ends the decoding, so "ZGVm", which would give "def", is
    // dropped. Set still succeeds.
    ASSERT_TRUE(writer_.Set("IOther", &unmapped));
    platform::spooler::PrinterDataValue value;
    ASSERT_TRUE(Stored("IOther", &value));
    EXPECT_EQ(std::string(value.data.begin(), value.data.end()), "abc");

    // Unbound: an empty value, which reads back as no value.
    SettingData unbound = Setting("", false);
    // The three bytes stored earlier are replaced by a zero-length value. The name itself stays,
    // which is why Stored still succeeds.
    ASSERT_TRUE(writer_.Set("IOverlay", &unbound));
    ASSERT_TRUE(Stored("OverlayBitmap", &value));
    EXPECT_TRUE(value.data.empty());
    // Starts bound to "QUJD" so that Get has to clear the binding; a setting that began unbound
    // would prove nothing.
    SettingData read = Setting("QUJD", true);
    ASSERT_TRUE(reader_.Get("IOverlay", &read));
    EXPECT_FALSE(read.IsBound());
}

TEST_F(KyvSettingRegTest, MissingOrOversizedValuesReadAsNoValue) {
    LogCapture log;
    SettingData read = Setting("QUJD", true);
    // Nothing has been written in this test. Code 2 is the system's "file not found", and the
    // reader logs it as an error yet answers true with the setting unbound.
    ASSERT_TRUE(reader_.Get("IOverlay", &read));
    EXPECT_FALSE(read.IsBound());
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, "RegSettingReader::Get failed : GetPrinterDataA failed (ret:2,"));

    // One byte more than "max_binary_size" (82944 by default).
    SettingData big = Setting(Encoded(Bytes(82945)));
    // The writer has no upper limit here: it stores the 82945 bytes, and the limit applies when
    // they are read.
    ASSERT_TRUE(writer_.Set("IOverlay", &big));
    SettingData again = Setting("QUJD", true);
    ASSERT_TRUE(reader_.Get("IOverlay", &again));
    EXPECT_FALSE(again.IsBound());
    // The code is logged in hexadecimal: ea is 234, "more data is available".
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, "GetPrinterDataA failed (ret:ea, sz:82945, expected sz:82944)"));

    // Only an absent printer is a failure.
    RegSettingReader absent(FactoryValueFormattor::Build(kFolder, ConnectorDescriptor::kRegistry, true),
                            ConnectorDescriptor("REG"), false, u"No Such Printer");
    EXPECT_FALSE(absent.Get("IOverlay", &again));
    RegSettingWriter absentWriter(FactoryValueFormattor::Build(kFolder, ConnectorDescriptor::kRegistry, false),
                                  ConnectorDescriptor("REG"), false, u"No Such Printer");
    EXPECT_FALSE(absentWriter.Set("IOverlay", &big));
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, "RegSettingWriter::Set failed : OpenPrinterW failed"));
}
