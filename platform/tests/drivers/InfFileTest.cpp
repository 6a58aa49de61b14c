/*
 * Feeds the INF parser one sample package and several short texts, and reads the result back
 * through sections, keys and fields. The sample packs in the awkward syntax: comments, quotes, a
 * continued line, string substitution and decorated model sections. The later tests cover UTF-16
 * input, error messages with their line numbers, and the conversion of DriverVer into numbers.
 */
#include "platform/InfFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::InfDriverDate;
using platform::InfDriverVersion;
using platform::InfFile;
using platform::InfLine;

namespace {

const char kInf[] = "; a driver package\r\n"
                    "[Version]\r\n"
                    "Signature = \"$Windows NT$\"\r\n"
                    "Class=Printer\r\n"
                    "DriverVer = 07/25/2014,6.1.7600.16385 ; date, version\r\n"
                    "\r\n"
                    "[Manufacturer]\r\n"
                    "%Mfg% = Kyvern, NTamd64\r\n"
                    "[Kyvern.NTamd64]\r\n"
                    "\"Kyvern Oravin\" = Oravin_Install, USBPRINT\\KyvernOravin4A2B, KyvernOravin\r\n"
                    "%Desc% = Oravin_Install, \\\r\n"
                    "    USB\\VID_0F1A&PID_0002\r\n"
                    "[Kyvern]\r\n"
                    "Old = Old_Install, USBPRINT\\KyvernOld\r\n"
                    "[strings]\r\n"
                    "Mfg = \"Kyvern\"\r\n"
                    "Desc = \"Kyvern, Oravin; USB\"\r\n"
                    "Quote = \"say \"\"hi\"\"\"\r\n"
                    "[Odd]\r\n"
                    "%Quote%, 100%% , %Unknown%,,\"\"\r\n";

TEST(InfFileTest, SectionsFieldsQuotesCommentsAndStrings) {
    InfFile inf;
    std::string error;
    ASSERT_TRUE(inf.Parse(kInf, &error)) << error;
    EXPECT_TRUE(inf.HasSection("VERSION"));
    EXPECT_FALSE(inf.HasSection("Missing"));
    EXPECT_EQ(inf.Value("version", "signature"), "$Windows NT$");
    const std::vector<InfLine> version = inf.Lines("Version");
    ASSERT_EQ(version.size(), 3u);
    EXPECT_EQ(version[2].key, "DriverVer");
    EXPECT_EQ(version[2].fields, (std::vector<std::string>{"07/25/2014", "6.1.7600.16385"}));
    EXPECT_EQ(version[2].lineNumber, 5);

    const std::vector<InfLine> manufacturer = inf.Lines("Manufacturer");
    ASSERT_EQ(manufacturer.size(), 1u);
    EXPECT_EQ(manufacturer[0].key, "Kyvern");
    const std::vector<InfLine> models = inf.Lines("kyvern.ntamd64");
    // The backslash at the end of the second model's line joins it to the next one, so three lines
    // of text make two models.
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(models[0].key, "Kyvern Oravin");
    EXPECT_EQ(models[1].key, "Kyvern, Oravin; USB"); // a substituted text is not split again
    EXPECT_EQ(models[1].fields, (std::vector<std::string>{"Oravin_Install", "USB\\VID_0F1A&PID_0002"}));

    const std::vector<InfLine> odd = inf.Lines("Odd");
    ASSERT_EQ(odd.size(), 1u);
    EXPECT_EQ(odd[0].key, "");
    // A line without an equals sign has an empty key and keeps all its parts as fields. A doubled
    // quote inside quotes gives one quote, %% gives one percent sign, an unknown string name stays
    // as written, and empty fields are not dropped.
    EXPECT_EQ(odd[0].fields, (std::vector<std::string>{"say \"hi\"", "100%", "%Unknown%", "", ""}));

    // The plain [Kyvern] section comes first although it stands later in the text, then the
    // NTamd64 one. The first field of a model, its install section, is not an id.
    EXPECT_EQ(inf.ModelIds(), (std::vector<std::string>{"USBPRINT\\KyvernOld", "USBPRINT\\KyvernOravin4A2B",
                                                        "KyvernOravin", "USB\\VID_0F1A&PID_0002"}));
}

TEST(InfFileTest, Utf16AndErrors) {
    // FF FE is the byte order mark of little-endian UTF-16, where each ASCII character is its own
    // byte followed by a zero.
    std::string utf16 = "\xFF\xFE";
    for (const char* ascii = "[Version]\r\nProvider=Kyv"; *ascii; ++ascii) {
        utf16.push_back(*ascii);
        utf16.push_back('\0');
    }
    // The length is given because the text holds a zero byte, which would end it early.
    utf16 += std::string("\xE9\x00", 2); // e acute
    InfFile inf;
    std::string error;
    ASSERT_TRUE(inf.Parse(utf16, &error)) << error;
    EXPECT_EQ(inf.Value("Version", "Provider"), "Kyv\xC3\xA9");

    EXPECT_FALSE(inf.Parse("[Version\r\n", &error));
    EXPECT_EQ(error, "line 1: section name without \"]\"");
    EXPECT_FALSE(inf.Parse("[Version]\r\nA = \"open\r\n", &error));
    EXPECT_EQ(error, "line 2: quote without its end");
    EXPECT_FALSE(inf.Load("/nonexistent/x.inf", &error));
}

TEST(InfFileTest, DriverVerDateAndVersion) {
    // Counts steps of 100 nanoseconds since 1601, as FILETIME does: 1970 is 134774 days later,
    // times 864000000000 steps a day. A date that cannot be read also gives 0.
    struct Case {
        const char* text;
        uint64_t fileTime;
    };
    const Case dates[] = {
        {"01/01/1601", 0},                     // the epoch itself
        {"01/01/1970", 116444736000000000ULL}, // the Unix epoch
        {"07/25/2014", 130507200000000000ULL},
        {"02-29-2016", 131011776000000000ULL}, // any single separator
        {"13/01/2014", 0},
        {"00/10/2014", 0},
        {"01/32/2014", 0},
        {"01/01/1600", 0},
        {"07/25", 0},
        {"", 0},
    };
    for (const Case& c : dates) {
        EXPECT_EQ(InfDriverDate(c.text), c.fileTime) << c.text;
    }
    // Each part takes 16 bits, the first one highest. Fewer than four parts give 0, not a shorter
    // version.
    EXPECT_EQ(InfDriverVersion("6.1.7600.16385"), (6ULL << 48) | (1ULL << 32) | (7600ULL << 16) | 16385ULL);
    EXPECT_EQ(InfDriverVersion("1.2.3"), 0u);
    EXPECT_EQ(InfDriverVersion(""), 0u);
}

} // namespace
