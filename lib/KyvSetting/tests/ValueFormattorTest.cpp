/*
 * Checks how ValueFormattor turns setting keys and values into a connector's words, and how
 * FactoryValueFormattor chooses the maps for a connector type and a direction. A text passes
 * through up to three steps: the first value map, the format stored under the key, then a second
 * value map looked up with the formatted text. Formatters are built either straight from the
 * fixture's model folder or from a MapFileCache that several of them share, and both ways must
 * give the same results. The expected texts depend on the fixture's map files, so the two have to
 * be changed together. A build that lacks a map it needs returns null and logs an error.
 */
#include "TestPaths.h"
#include "LogCapture.h"
#include "Setting/ConnectorDescriptor.h"
#include "SettingsCollection/MapFileCache.h"
#include "ValueFormattor/FactoryValueFormattor.h"

#include "KyvBase.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using KyvSettingInternal::ConnectorDescriptor;
using KyvSettingInternal::FactoryValueFormattor;
using KyvSettingInternal::MapFileCache;
using KyvSettingInternal::ValueFormattor;

namespace {

std::u16string ModelFolder() {
    return platform::Utf8ToUtf16(kyvtest::TestPath("KYVSETTING_FIXTURES") + "/model");
}

// Keeps a null value apart from an empty one: null reaches the formatter as a null pointer, not as
// a pointer to an empty string.
std::string Format(const ValueFormattor& formattor, const std::string& key, const char* value) {
    std::string text = value != nullptr ? value : "";
    return formattor.Format(key, value != nullptr ? &text : nullptr);
}

} // namespace

TEST(KyvSettingValueFormattor, DriverWriterTranslations) {
    // The last argument is the reading direction, so false selects the writer's maps.
    auto formattor = FactoryValueFormattor::Build(ModelFolder(), ConnectorDescriptor::kDriver, false);
    ASSERT_NE(formattor, nullptr);
    struct Case {
        const char* key;
        const char* value;
        const char* expected;
        const char* why;
    };
    // For "GDuplexType" and "1" the first map gives "ONE", the format makes "Duplex=ONE" and the
    // second map turns that into "DUPLEX_ON". The value "2" is in neither map and stops at
    // "Duplex=2". With an empty or unknown key the text leaves after the first map. A refused
    // format yields an empty text, not the unformatted value.
    const Case cases[] = {
        {"", "GDuplexType", "DuplexType", "a setting key translated by the first value map"},
        {"GDuplexType", "1", "DUPLEX_ON", "translated, formatted, then translated by the second map"},
        {"GDuplexType", "2", "Duplex=2", "the second map is looked up with the formatted text"},
        {"", "1", "ONE", "without a format the second map is not consulted"},
        {"GDuplexType", nullptr, "Duplex=", "a null value is formatted as the empty text"},
        {"Unknown", "1", "ONE", "a key without a format"},
        {"", "x", "x", "an empty key never applies a format, even the one under the empty key"},
        {"IPercent", "50", "50%", "%% is a percent sign"},
        {"IPercent", "GDuplexType", "DuplexType%", "a key text is also a value text of the first map"},
        {"IConst", "ignored", "constant", "a format without %s"},
        {"", nullptr, "", "nothing at all"},
        {"IBadD", "5", "", "%d is refused"},
        {"IBadTwo", "5", "", "two %s are refused"},
        {"IBadN", "5", "", "%n is refused"},
        {"ITrailing", "5", "", "a lone % at the end is refused"},
        {"IBadWidth", "5", "", "%10s is refused"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Format(*formattor, c.key, c.value), c.expected) << c.why;
    }
}

TEST(KyvSettingValueFormattor, RefusedFormatsAreLogged) {
    auto formattor = FactoryValueFormattor::Build(ModelFolder(), ConnectorDescriptor::kDriver, false);
    ASSERT_NE(formattor, nullptr);
    // The build has already succeeded although the map holds unusable formats; a bad one is
    // reported only when its key is formatted.
    kyvsettingtest::LogCapture log;
    EXPECT_EQ(Format(*formattor, "IBadD", "5"), "");
    EXPECT_TRUE(
        log.Contains(KYVBASE_LOG_ERROR, "ValueFormattor::Format failed : unusable format '%d' for key 'IBadD'"));
}

// The formatted text lives in a buffer of "max_string_size" bytes (260 by default): it is cut to fit.
TEST(KyvSettingValueFormattor, FormattingIsBounded) {
    auto formattor = FactoryValueFormattor::Build(ModelFolder(), ConnectorDescriptor::kDriver, false);
    ASSERT_NE(formattor, nullptr);
    std::string longValue(1000, 'v');
    std::string result = formattor->Format("ILong", &longValue);
    // One of the 260 bytes goes to the terminating NUL. The remaining 259 hold the format's "x"
    // and 258 of the 1000 value characters.
    ASSERT_EQ(result.size(), 259u);
    EXPECT_EQ(result.substr(0, 2), "xv");
    EXPECT_EQ(result.back(), 'v');

    // The size includes the terminator: 4 leaves three characters, "xab", and 6 is just enough for
    // all of "xabcy". Sizes 1 and 0 both leave no room for text.
    EXPECT_EQ(ValueFormattor::ApplyFormat("x%sy", "abc", 4), "xab");
    EXPECT_EQ(ValueFormattor::ApplyFormat("x%sy", "abc", 6), "xabcy");
    EXPECT_EQ(ValueFormattor::ApplyFormat("%s", "abc", 1), "");
    EXPECT_EQ(ValueFormattor::ApplyFormat("%s", "abc", 0), "");
    EXPECT_EQ(ValueFormattor::ApplyFormat("50%%", "", 260), "50%");
    EXPECT_TRUE(ValueFormattor::IsUsableFormat(""));
    // Reads as a percent sign, one %s and another percent sign, so it has a single conversion.
    EXPECT_TRUE(ValueFormattor::IsUsableFormat("%%%s%%"));
    // The first two characters form a percent sign and the third is left alone at the end.
    EXPECT_FALSE(ValueFormattor::IsUsableFormat("%%%"));
    // In printf, %S and %ls expect a wide string, but the value is passed as narrow characters, so
    // both must be refused.
    EXPECT_FALSE(ValueFormattor::IsUsableFormat("%S"));
    EXPECT_FALSE(ValueFormattor::IsUsableFormat("%ls"));
}

TEST(KyvSettingValueFormattor, FactoryByTypeAndDirection) {
    auto driverReader = FactoryValueFormattor::Build(ModelFolder(), ConnectorDescriptor::kDriverDocument, true);
    ASSERT_NE(driverReader, nullptr) << "DRVP uses the driver's lists";
    // The reader maps run the other way from the writer's: the driver's word comes in and the
    // setting's value comes out.
    EXPECT_EQ(Format(*driverReader, "", "ON"), "1");

    auto printerWriter = FactoryValueFormattor::Build(ModelFolder(), ConnectorDescriptor::kPrinter, false);
    ASSERT_NE(printerWriter, nullptr);
    EXPECT_EQ(Format(*printerWriter, "GDuplexType", "1"), "Pdp;ON");
    auto printerReader = FactoryValueFormattor::Build(ModelFolder(), ConnectorDescriptor::kPrinter, true);
    ASSERT_NE(printerReader, nullptr);
    // A key is translated by passing it as the value under an empty key, which keeps any format
    // out of it. The reader's word "Rdp" differs from the "Pdp" that the writer puts out for the
    // same setting.
    EXPECT_EQ(Format(*printerReader, "", "GDuplexType"), "Rdp");
    EXPECT_EQ(Format(*printerReader, "GDuplexType", "OFF"), "0");

    auto registry = FactoryValueFormattor::Build(ModelFolder(), ConnectorDescriptor::kRegistry, true);
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(Format(*registry, "", "IBlob"), "BinaryBlob1");
    EXPECT_EQ(Format(*registry, "IBlob", "x"), "x") << "no format map for REG";

    for (int type : {ConnectorDescriptor::kDevmode, ConnectorDescriptor::kDevmodeGlobal, ConnectorDescriptor::kVariable,
                     ConnectorDescriptor::kUndefined}) {
        // The folder does not exist, so success shows that these types need no map file. The "1"
        // comes back unchanged even under a key that has a format for the driver.
        auto plain = FactoryValueFormattor::Build(u"/nonexistent", type, true);
        ASSERT_NE(plain, nullptr) << type;
        EXPECT_EQ(Format(*plain, "GDuplexType", "1"), "1") << type;
    }

    EXPECT_NE(FactoryValueFormattor::Build(ModelFolder(), ConnectorDescriptor::kUserInterface, true), nullptr);
}

TEST(KyvSettingValueFormattor, AMissingListFailsTheBuild) {
    kyvsettingtest::LogCapture log;
    // The folder and its file are there, but one list is absent; that alone must fail the whole
    // build instead of giving a formatter that skips a step.
    EXPECT_EQ(FactoryValueFormattor::Build(ModelFolder(), ConnectorDescriptor::kUserInterface, false), nullptr)
        << "the QL1 writer's second list is missing";
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, "FactoryValueFormattor::Build failed : unable to load map (QL1)"));
    // The log is not cleared between these builds. The name in parentheses is what ties each
    // message to its connector type.
    EXPECT_EQ(FactoryValueFormattor::Build(u"/nonexistent", ConnectorDescriptor::kPrinter, true), nullptr);
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, "FactoryValueFormattor::Build failed : unable to load map (Printer)"));
    EXPECT_EQ(FactoryValueFormattor::Build(u"/nonexistent", ConnectorDescriptor::kDriver, false), nullptr);
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, "FactoryValueFormattor::Build failed : unable to load map (Driver)"));
    EXPECT_EQ(FactoryValueFormattor::Build(u"/nonexistent", ConnectorDescriptor::kRegistry, false), nullptr);
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, "FactoryValueFormattor::Build failed : unable to load map (Reg)"));
}

TEST(KyvSettingValueFormattor, WithoutMapsEverythingPassesThrough) {
    // Each map is optional: a null one skips its step, and a null value still comes out as an
    // empty text.
    ValueFormattor none(nullptr, nullptr, nullptr);
    EXPECT_EQ(Format(none, "k", "v"), "v");
    EXPECT_EQ(Format(none, "k", nullptr), "");
}

// A handle's connectors build their formatters from one cache: each map file is parsed once, the formatters
// translate as those built from the folder, and they outlive the cache.
TEST(KyvSettingValueFormattor, FormattersOfOneCacheParseEachFileOnce) {
    const int types[] = {ConnectorDescriptor::kPrinter, ConnectorDescriptor::kDriver,
                         ConnectorDescriptor::kDriverDocument, ConnectorDescriptor::kRegistry};
    std::vector<std::unique_ptr<ValueFormattor>> shared;
    {
        // The block ends the cache's life before the comparison below uses the formatters, so they
        // must keep hold of the maps they need.
        MapFileCache files(ModelFolder());
        for (int type : types) {
            for (bool reading : {true, false}) {
                shared.push_back(FactoryValueFormattor::Build(files, type, reading));
                ASSERT_NE(shared.back(), nullptr) << type << " " << reading;
            }
        }
        // Eight formatters, four types in two directions, share these two files.
        EXPECT_EQ(files.FilesParsed(), 2) << "formats.xml and registry_map.xml, once each";
    }
    const std::pair<const char*, const char*> samples[] = {
        {"", "GDuplexType"}, {"GDuplexType", "1"}, {"GDuplexType", "2"}, {"IPercent", "50"},
        {"", "IBlob"},       {"IBlob", "x"},       {"Unknown", "1"},     {"", "1"}};
    // Index into the formatters in the order they were built: the reader of type i is at 2i and
    // its writer at 2i + 1. Both pairs of loops must therefore run in the same order, or different
    // formatters would be compared.
    size_t at = 0;
    for (int type : types) {
        for (bool reading : {true, false}) {
            auto own = FactoryValueFormattor::Build(ModelFolder(), type, reading);
            ASSERT_NE(own, nullptr);
            for (const auto& sample : samples) {
                // The expected text comes from a formatter built from the folder, so this checks
                // that both agree, whatever the fixture holds.
                EXPECT_EQ(Format(*shared[at], sample.first, sample.second), Format(*own, sample.first, sample.second))
                    << type << " " << reading << " " << sample.first << " " << sample.second;
            }
            ++at;
        }
    }
}

TEST(KyvSettingValueFormattor, ACacheFailsAsTheFolderBuildDoes) {
    kyvsettingtest::LogCapture log;
    MapFileCache files(ModelFolder());
    EXPECT_EQ(FactoryValueFormattor::Build(files, ConnectorDescriptor::kUserInterface, false), nullptr)
        << "the QL1 writer's second list is missing";
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, "FactoryValueFormattor::Build failed : unable to load map (QL1)"));
    // Uses the same cache right after the failed build, so a failure must not be remembered for
    // the whole file.
    EXPECT_NE(FactoryValueFormattor::Build(files, ConnectorDescriptor::kUserInterface, true), nullptr)
        << "a missing list does not spoil the others of the file";
    MapFileCache nowhere(u"/nonexistent");
    EXPECT_EQ(FactoryValueFormattor::Build(nowhere, ConnectorDescriptor::kPrinter, true), nullptr);
    EXPECT_EQ(FactoryValueFormattor::Build(nowhere, ConnectorDescriptor::kDriver, false), nullptr);
    // Both builds want the same file. The failed attempt counts as one, and the second build fails
    // from the cache without trying again.
    EXPECT_EQ(nowhere.FilesParsed(), 1) << "a file that does not open is tried once";
}
