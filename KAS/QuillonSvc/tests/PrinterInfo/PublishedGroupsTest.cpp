// What the readers publish in the spooler's printer data, against the emulated printer with the session
// opened and the read time-out set to 2000 ms as the callers do. The stored REG_MULTI_SZ values are fetched
// through the spooler and decoded by a separate small Python program, so the stored form itself is checked:
// UTF-16LE pairs walked by the stored size, the pairs of other writers kept in front, the group's own pairs
// after them in ascending item id, and the fixed texts for values that could not be read.
#include "SessionLinkFixture.h"

#include "ChildProcess.h"
#include "PrinterInfo/PrinterInfoReaders.h"
#include "PrinterInfo/PrinterInfoServices.h"
#include "platform/PrinterApi.h"

#include <fstream>
#include <sstream>
#include <utility>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Reads the stored bytes of a value: argv[1] the file, argv[2] the registry type. Prints "size N" and then
// one "key<TAB>value" line a pair, or "bad: why" and exits 1.
const char kDecoder[] = R"(import sys
data = open(sys.argv[1], 'rb').read()
if sys.argv[2] != '7':
    print('bad: type ' + sys.argv[2]); sys.exit(1)
if len(data) < 2 or len(data) % 2:
    print('bad: size %d' % len(data)); sys.exit(1)
units = data.decode('utf-16-le')
if units[-1] != '\0':
    print('bad: no final terminator'); sys.exit(1)
body = units[:-1]
print('size %d' % len(data))
if body == '':
    sys.exit(0)
if body[-1] != '\0':
    print('bad: last text not terminated'); sys.exit(1)
texts = body[:-1].split('\0')
if len(texts) % 2:
    print('bad: key without value'); sys.exit(1)
keys = texts[0::2]
if len(set(keys)) != len(keys):
    print('bad: key twice'); sys.exit(1)
for key, value in zip(keys, texts[1::2]):
    print(key + '\t' + value)
)";

// Listed in item id order, so the key of item n stands at index n - 1: item 2 is "UIPrinterSN" and
// item 12 is "UIPrinterDHCP". The identity test compares the stored order with this list, so an
// entry must not be moved.
const char* const kIdentityKeys[] = {
    "UIPrinterZone",      "UIPrinterSN",      "UIPrinterFW",          "UIPrinterRPWS",     "UIPrinterModel",
    "UIPrinterKit2",      "UIPrinterPort",    "UIPrinterHostname",    "UIPrinterIP",       "UIPrinterMAC",
    "UIPrinterMulticast", "UIPrinterDHCP",    "UIPrinterSubMask",     "UIPrinterGateway",  "UIPrinterWinsSrv",
    "UIPrinterKit1",      "UIPrinterXYSmart", "UIPrinterPLLW",        "UIPrinterInsDuvo1", "UIPrinterInsDuvo2",
    "UIPrinterClean1",    "UIPrinterClean2",  "UIPrinterFKeySN",      "UIPrinterFActSrc",  "UIPrinterCpuNb",
    "UIPrinterFAutKey",   "UIPrinterWifiAll", "UIPrinterRibbonState", "UIPrinterLcdFW",    "UIPrinterLcdBMP",
    "UIPrinterLam1FW",    "UIPrinterLam2FW",  "UIPrinterLam1SN",      "UIPrinterLam2SN",   "UIPrinterCActSrc"};

// Runs the same readers with the service's publisher in place of an in-memory one, then fetches
// the stored value again and has it decoded outside the C++ code. An error in the C++ conversion
// therefore cannot cancel itself out.
class PublishedGroups : public quillontest::SessionLinkFixture {
protected:
    void SetUp() override {
        // A fatal failure inside a called function only leaves that function. This wrapper also
        // ends SetUp, so nothing further is prepared without a session.
        ASSERT_NO_FATAL_FAILURE(SetUpSession(5));
        // The temporary stream is closed at the end of the statement, so the script is complete on
        // disk before a test starts it.
        std::ofstream(root_.Path() + "/decode.py") << kDecoder;
    }

    // Stores pairs as another writer would (UTF-16LE REG_MULTI_SZ).
    void StoreForeign(const char16_t* value, const Pairs& pairs) {
        std::u16string units;
        // Every key and every value ends with its own terminator, and one more closes the list.
        // The single pair "UILanguage" and "fr" takes 10 + 1 + 2 + 1 + 1 = 15 units, which is 30
        // bytes.
        for (const auto& pair : pairs) {
            units += utility::ToWideString(pair.first) + u'\0' + utility::ToWideString(pair.second) + u'\0';
        }
        units += u'\0';
        std::vector<uint8_t> bytes;
        // The low byte is written first by hand, so the result is little-endian whatever the byte
        // order of the host.
        for (char16_t unit : units) {
            bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
            bytes.push_back(static_cast<uint8_t>(unit >> 8));
        }
        // Writing printer data needs the full access right; the reading side below opens the
        // printer with the plain use right.
        platform::PRINTER_DEFAULTSW defaults = {nullptr, nullptr, platform::PRINTER_ALL_ACCESS};
        platform::PrinterHandle printer = nullptr;
        ASSERT_TRUE(platform::OpenPrinterW(utility::ToWideString(kPrinter).c_str(), &printer, &defaults));
        // An expectation and not an assertion, so that the handle is still closed when the store
        // fails.
        EXPECT_EQ(platform::SetPrinterDataExW(printer, u"DsUser", value, platform::REG_MULTI_SZ, bytes.data(),
                                              static_cast<uint32_t>(bytes.size())),
                  platform::kErrorSuccess);
        platform::ClosePrinter(printer);
    }

    // The stored pairs of a value as the decoder reads them; *size gets the stored size in bytes.
    Pairs Stored(const char16_t* value, size_t* size = nullptr) {
        platform::PRINTER_DEFAULTSW defaults = {nullptr, nullptr, platform::PRINTER_ACCESS_USE};
        platform::PrinterHandle printer = nullptr;
        EXPECT_TRUE(platform::OpenPrinterW(utility::ToWideString(kPrinter).c_str(), &printer, &defaults));
        // A fixed buffer that is not enlarged: a stored value above 16384 bytes would have to be
        // met with a larger number here.
        std::vector<uint8_t> bytes(16384, 0);
        uint32_t type = 0;
        uint32_t needed = 0;
        const uint32_t error = platform::GetPrinterDataExW(printer, u"DsUser", value, &type, bytes.data(),
                                                           static_cast<uint32_t>(bytes.size()), &needed);
        platform::ClosePrinter(printer);
        EXPECT_EQ(error, platform::kErrorSuccess);
        // Cut to the stored size because the decoder goes by the length of the file, and the
        // unused zeros of the buffer would count as data. After a failed fetch the file is empty,
        // which the decoder reports as a bad size.
        bytes.resize(error == platform::kErrorSuccess ? needed : 0);
        const std::string file = root_.Path() + "/stored.bin";
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        std::string output;
        // The registry type goes along as text, and the decoder refuses any type but 7. Its output
        // is captured so that the reason appears in the failure message.
        const int code = kyvtest::RunProgram("/usr/bin/python3",
                                             {root_.Path() + "/decode.py", file, std::to_string(type)}, 20000, &output);
        EXPECT_EQ(code, 0) << output;
        Pairs pairs;
        std::istringstream lines(output);
        std::string line;
        while (std::getline(lines, line)) {
            // The size line comes first and is no pair, so it is taken out here before the split
            // at the tab.
            if (line.rfind("size ", 0) == 0) {
                if (size != nullptr) {
                    *size = std::stoul(line.substr(5));
                }
                continue;
            }
            // Split at the first tab, so blanks in a value are kept. A line without a tab, such as
            // a "bad:" message, becomes a key with an empty value.
            const size_t tab = line.find('\t');
            pairs.emplace_back(line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1));
        }
        return pairs;
    }

    // Returns the first match, which is also the only one, as the decoder refuses a key that
    // appears twice. "<absent>" keeps a missing key apart from one stored with an empty value.
    static std::string ValueOf(const Pairs& pairs, const std::string& key) {
        for (const auto& pair : pairs) {
            if (pair.first == key) {
                return pair.second;
            }
        }
        return "<absent>";
    }
    // Keeps the stored order, so comparing two key lists checks their order as well as their
    // content.
    static std::vector<std::string> Keys(const Pairs& pairs) {
        std::vector<std::string> keys;
        for (const auto& pair : pairs) {
            keys.push_back(pair.first);
        }
        return keys;
    }

    // The fixture only holds this pointer and does not delete it.
    utility::IPrinterDataPublisher* publisher_ = utility::ServicePrinterDataPublisher();
};

TEST_F(PublishedGroups, StandbyDefaultsIntoAnAbsentValueAreTheDocumentedBytes) {
    // Nothing usable from the printer: every item gets its default, as in the worked example.
    for (const char* command : {"Rsdc;1", "Rsdc;2", "Rst"}) {
        Reply(command, "ERROR CDE");
    }
    utility::GetStandbyInfo(&logger_, instance_.get(), com_.get(), &request_, publisher_);
    size_t size = 0;
    EXPECT_EQ(Stored(u"UISettings", &size), (Pairs{{"UIStandbyInfo1", "0"},
                                                   {"UIStandbyInfo2", "1800"},
                                                   {"UIStandbyInfo3", "0"},
                                                   {"UIStandbyInfo4", "600"},
                                                   {"UIStandbyInfo5", "1"}}));
    // Each key has 14 characters and a terminator, so five keys take 75 units. The values with
    // their terminators take 2 + 5 + 2 + 4 + 2 = 15, and the closing terminator makes 91 units, or
    // 182 bytes.
    EXPECT_EQ(size, 182u);
}

TEST_F(PublishedGroups, StandbyKeepsTheSettingsLibrarysKeysInFront) {
    // Two of the group's own keys are mixed in with the foreign ones. They must be replaced and
    // not doubled, while "UILanguage" and "UIRibbonMode" keep their order.
    StoreForeign(u"UISettings",
                 {{"UILanguage", "fr"}, {"UIStandbyInfo2", "900"}, {"UIRibbonMode", "1"}, {"UIStandbyInfo5", "1"}});
    Reply("Rsdc;1", "E");
    Reply("Rsdc;2", "120");
    Reply("Rst", "0");
    utility::GetStandbyInfo(&logger_, instance_.get(), com_.get(), &request_, publisher_);
    // The stored delay of 900 gives way to the new 120. The time of 0 gives "0" in item 3 and the
    // default 600 in item 4, and the "E" reply makes item 5 "0" where "1" was stored.
    EXPECT_EQ(Stored(u"UISettings"), (Pairs{{"UILanguage", "fr"},
                                            {"UIRibbonMode", "1"},
                                            {"UIStandbyInfo1", "1"},
                                            {"UIStandbyInfo2", "120"},
                                            {"UIStandbyInfo3", "0"},
                                            {"UIStandbyInfo4", "600"},
                                            {"UIStandbyInfo5", "0"}}));
}

TEST_F(PublishedGroups, IdentityGroupHoldsAllItsKeysInIdOrderBehindForeignOnes) {
    // "UIPrinterSN" belongs to the group, so its old value must go even though it stands in front
    // of the foreign "PluginNote".
    StoreForeign(u"UIPrinterInfo", {{"UIPrinterSN", "old"}, {"PluginNote", "kept"}});
    Reply("Rfv", "ERROR PARAMETRES");
    utility::GetPrinterInfo(&request_, &logger_, instance_.get(), com_.get(), 0, publisher_);
    Pairs stored = Stored(u"UIPrinterInfo");
    // The 35 items and the one foreign pair. The assertion also protects the lines below, which
    // take the first pair and step past it.
    ASSERT_EQ(stored.size(), 36u);
    EXPECT_EQ(stored.front(), (std::pair<std::string, std::string>("PluginNote", "kept")));
    std::vector<std::string> keys = Keys(stored);
    EXPECT_EQ(std::vector<std::string>(keys.begin() + 1, keys.end()),
              std::vector<std::string>(std::begin(kIdentityKeys), std::end(kIdentityKeys)));
    EXPECT_EQ(ValueOf(stored, "UIPrinterSN"), "K0A1B2C3D4");
    EXPECT_EQ(ValueOf(stored, "UIPrinterFW"), "<re>");
    EXPECT_EQ(ValueOf(stored, "UIPrinterPort"), kPort);
    EXPECT_EQ(ValueOf(stored, "UIPrinterDHCP"), "1");

    // The counters alone: the other items keep what the full run stored.
    Reply("Rfv", "F1.2.3");
    // The firmware reply is usable again by now, so a "<re>" that is still stored afterwards shows
    // that the short run did not ask for it.
    Reply("Rco;cl", "4242");
    utility::GetPrinterInfo(&request_, &logger_, instance_.get(), com_.get(), 1, publisher_);
    Pairs counters = Stored(u"UIPrinterInfo");
    // The short run publishes only a few items, yet the whole list of keys and its order must come
    // out unchanged.
    EXPECT_EQ(Keys(counters), keys);
    EXPECT_EQ(ValueOf(counters, "UIPrinterFW"), "<re>");
    EXPECT_EQ(ValueOf(counters, "UIPrinterClean1"), "4242");
}

TEST_F(PublishedGroups, RibbonAndCleaningValuesThatCannotBeReadGetTheirFixedTexts) {
    // A refusal and an empty reply are two different ways to be unreadable, and both must end as
    // the same "<re>".
    Reply("Rrt;qty", "ERR RIB DETECTION");
    Reply("Rrt;label", "");
    utility::GetRibbonInfo(&logger_, instance_.get(), com_.get(), &request_, 4, 1, 0, publisher_);
    Pairs ribbon = Stored(u"UIRibbonInfo");
    EXPECT_EQ(Keys(ribbon),
              (std::vector<std::string>{"UIRibbonBrand", "UIRibbonCode", "UIRibbonType", "UIRibbonCap", "UIRibbonCap1",
                                        "UIRibbonIntCode", "UIRibbonSN", "UIRibbonK7", "UIRibbonLabel"}));
    EXPECT_EQ(ValueOf(ribbon, "UIRibbonBrand"), "1");
    EXPECT_EQ(ValueOf(ribbon, "UIRibbonType"), "4");
    EXPECT_EQ(ValueOf(ribbon, "UIRibbonCap1"), "<re>");
    EXPECT_EQ(ValueOf(ribbon, "UIRibbonLabel"), "<re>");
    // Only the absence of the error text is checked: the failed quantity and label must not affect
    // the code.
    EXPECT_NE(ValueOf(ribbon, "UIRibbonCode"), "<re>");

    // A bare acknowledgement is not a counter, so item 1 gets "/" just as item 2 does after the
    // refusal of "Rco;r".
    Reply("Rco;clp", "OK");
    Reply("Rco;r", "ERROR CDE");
    utility::GetCleaningInfo(&logger_, instance_.get(), com_.get(), &request_, publisher_);
    Pairs cleaning = Stored(u"UICleaningInfo");
    // An assertion, because the lines below index up to the fifth pair.
    ASSERT_EQ(cleaning.size(), 5u);
    EXPECT_EQ(cleaning[0], (std::pair<std::string, std::string>("UICleaningInfo1", "/")));
    EXPECT_EQ(cleaning[1], (std::pair<std::string, std::string>("UICleaningInfo2", "/")));
    // Item 3 has a read of its own and is filled even though the calculation for item 2 was given
    // up.
    EXPECT_NE(cleaning[2].second, "/");
    EXPECT_EQ(cleaning[4].first, "UICleaningInfo5");

    // The cover open: the ribbon group shows no ribbon, the blanks stored as such.
    utility::GetRibbonInfo(&logger_, instance_.get(), com_.get(), &request_, -1, 0, 0, publisher_);
    ribbon = Stored(u"UIRibbonInfo");
    EXPECT_EQ(ValueOf(ribbon, "UIRibbonBrand"), "0");
    // One blank and not an empty text: it has to survive the store, the fetch and the decoder's
    // output line.
    EXPECT_EQ(ValueOf(ribbon, "UIRibbonCode"), " ");
}

} // namespace
