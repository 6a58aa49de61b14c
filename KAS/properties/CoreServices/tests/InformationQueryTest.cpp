// The information queries and refresh managers against an emulated printer whose replies each case sets, and
// against published printer-data groups.
#include "IInfoRefreshManager.h"
#include "PrinterInformationQueries.h"
#include "PrinterTestSupport.h"

#include "printerdata/FactoryPrinterDataGroupManager.h"
#include "printerdata/IPrinterDataGroupManager.h"
#include "printerdata/IPrinterDataManager.h"
#include "printerdata/PrinterDataConstants.h"

#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>

using namespace coreservices;

namespace {

std::string Utf8(const char16_t* text) {
    return platform::Utf16ToUtf8(text);
}

// Each test starts its own printer in SetUp. Within a test, replies and status bits stay as a case
// leaves them, so the order of the cases matters.
class InformationQuery : public coreservicestest::EmulatedPrinterTest {
protected:
    // False starts the printer without supervision by the centre service.
    void SetUp() override { StartPrinter("Info Duvo", false); }

    // Replies for one case, taken back after it (the command is then unknown to the printer, whatever the
    // printer's profile answered before).
    void Replies(const std::map<std::string, std::string>& replies) {
        for (const auto& reply : replies) {
            // A failed assertion here leaves only this helper; the calling test goes on.
            ASSERT_TRUE(printer_->Control().SetReply(reply.first, reply.second));
        }
        // Makes one blank slot per reply for the transform below to fill, as std::transform writes
        // over existing elements and adds none. With two names held and three replies, slots 2 to
        // 4 are new. Iterators are taken only after the insert, which may move the storage.
        set_.insert(set_.end(), replies.size(), "");
        std::transform(replies.begin(), replies.end(), set_.end() - static_cast<long>(replies.size()),
                       [](const auto& reply) { return reply.first; });
    }
    void ClearReplies() {
        // Takes back just the replies set through Replies. One set directly on the control stays
        // for the rest of the test.
        for (const std::string& command : set_) {
            printer_->Control().ClearReply(command);
        }
        set_.clear();
    }
    void SetStatusByte(int index, uint8_t set, uint8_t clear) {
        kyvemu::EmulatorState state;
        ASSERT_TRUE(printer_->Control().State(&state));
        // Works on the current byte so that the other bits survive: 0x01 with set 0x10 and clear 0
        // becomes 0x11. Clearing comes last, so a bit named in both masks ends up clear.
        ASSERT_TRUE(printer_->Control().SetRawByte(index, static_cast<uint8_t>((state.raw[index] | set) & ~clear)));
    }
    bool Sent(const std::string& prefix) {
        std::vector<std::string> commands = Commands();
        // Matches the start of a command: "Rrt" finds "Rrt;qty" as well. A command shorter than
        // the prefix does not match.
        return std::any_of(commands.begin(), commands.end(),
                           [&](const std::string& c) { return c.compare(0, prefix.size(), prefix) == 0; });
    }
    // Publishes item values of a group as the centre service does.
    void Publish(int groupBit, const std::map<int, std::u16string>& items) {
        // The built group belongs to the caller, hence the unique_ptr.
        std::unique_ptr<printerdata::IPrinterDataGroupManager> group(
            printerdata::FactoryPrinterDataGroupManager::Build(groupBit, Name16().c_str()));
        ASSERT_NE(group, nullptr);
        group->Load();
        for (const auto& item : items) {
            // The result is used at once, so callers may pass only item numbers the group has.
            group->GetItem(item.first)->SetValue(item.second.c_str());
        }
        ASSERT_TRUE(group->Save());
    }

    // Names of the commands whose replies are to be taken back by the next ClearReplies.
    std::vector<std::string> set_;
};

} // namespace

TEST_F(InformationQuery, RibbonFieldsFromTheirRepliesInsideTheBracket) {
    // Set directly and not through Replies, so that it outlasts every case. The "1" is the value
    // the bracket must put back at its end, as "Pem;1;V".
    ASSERT_TRUE(printer_->Control().SetReply("Rem;1", "1"));
    struct Case {
        std::map<std::string, std::string> replies;
        std::function<void(const RibbonInfo&)> check;
    };
    // 64 characters is the longest label accepted. The last case adds one more and gets "<re>" for
    // the whole label, not a shortened one.
    const std::string label64(64, 'L');
    // The first case has to stay first. It expects code, type, capacity and label from the
    // printer's profile, and the later cases leave those commands unknown once their replies are
    // cleared.
    const Case cases[] = {
        {{{"Rrt;qty", "42 left"}},
         [](const RibbonInfo& r) {
             EXPECT_EQ(r.UIRibbonBrand, 1);
             EXPECT_EQ(Utf8(r.UIRibbonCode), "R5F008E1");
             EXPECT_EQ(r.UIRibbonType, 4);
             EXPECT_EQ(r.UIRibbonCap, 87);
             // Only the leading number of "42 left" is kept.
             EXPECT_EQ(Utf8(r.UIRibbonCap1), "42");
             EXPECT_EQ(Utf8(r.UIRibbonLabel), "YMCKO colour ribbon");
         }},
        {{{"Rrt;type", "ERR RIB DETECTION"}, {"Rrt;qty", "123456"}, {"Rrt;progress", "none"}},
         [](const RibbonInfo& r) {
             // An unusable reply shows as -1 in the numeric fields and as "<re>" in the text
             // fields.
             EXPECT_EQ(r.UIRibbonType, -1);
             EXPECT_EQ(Utf8(r.UIRibbonCap1), "<re>");
             EXPECT_EQ(r.UIRibbonCap, -1);
         }},
        {{{"Rrt;label", label64}, {"Rrt;ref", "OK"}},
         [&](const RibbonInfo& r) {
             EXPECT_EQ(Utf8(r.UIRibbonLabel), label64);
             EXPECT_EQ(Utf8(r.UIRibbonCode), "<re>");
         }},
        {{{"Rrt;label", label64 + "L"}, {"Rrt;k7", "ERR RIB DETECTION"}},
         [](const RibbonInfo& r) {
             EXPECT_EQ(Utf8(r.UIRibbonLabel), "<re>");
             EXPECT_EQ(Utf8(r.UIRibbonK7), "<re>");
         }},
    };
    for (const Case& c : cases) {
        Replies(c.replies);
        ClearCommands();
        RibbonInfo ribbon;
        // The last argument chooses the source: false asks the printer, true copies the published
        // groups.
        EXPECT_TRUE(QueryRibbonInfo(nullptr, Name(), &ribbon, false));
        c.check(ribbon);
        std::vector<std::string> commands = Commands();
        // Stops the test before front, [1] and back are used on too short a list. Eleven leaves at
        // least eight commands besides the bracket's three.
        ASSERT_GE(commands.size(), 11u);
        EXPECT_EQ(commands.front(), "Rem;1");
        EXPECT_EQ(commands[1], "Pem;2;V");
        EXPECT_EQ(commands.back(), "Pem;1;V");
        ClearReplies();
    }
    EXPECT_TRUE(WaitUnclaimed());
}

TEST_F(InformationQuery, NoRibbonSendsNoRibbonCommand) {
    // With this bit set the query reports that there is no ribbon. It still succeeds, and its
    // values differ from those of a failed query: the texts are a single space, where a failure
    // gives "0" for UIRibbonCap1.
    SetStatusByte(5, 0x10, 0);
    ClearCommands();
    RibbonInfo ribbon;
    EXPECT_TRUE(QueryRibbonInfo(nullptr, Name(), &ribbon, false));
    EXPECT_EQ(ribbon.UIRibbonBrand, 0);
    for (const char16_t* text : {ribbon.UIRibbonCode, ribbon.UIRibbonCap1, ribbon.UIRibbonIntCode, ribbon.UIRibbonSN,
                                 ribbon.UIRibbonK7, ribbon.UIRibbonLabel}) {
        EXPECT_EQ(Utf8(text), " ");
    }
    EXPECT_EQ(ribbon.UIRibbonType, -1);
    EXPECT_EQ(ribbon.UIRibbonCap, -1);
    EXPECT_FALSE(Sent("Rrt"));
}

TEST_F(InformationQuery, BracketFailuresGiveTheFailureDefaults) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> replies;
        std::vector<std::string> commands; // exactly what the printer gets
    };
    // Each case fails one step further into the bracket. A cleared reply leaves its command
    // unknown, so every case names all the replies it needs; the last one therefore has to give
    // "Pem;2;V" an "OK" again after the case before it.
    const Case cases[] = {
        {"value read times out", {{"Rem;1", "Time out"}}, {"Rem;1"}},
        {"value read is no number", {{"Rem;1", "ERROR CDE"}}, {"Rem;1"}},
        {"setting 2 refused", {{"Rem;1", "1"}, {"Pem;2;V", "ERROR CDE"}}, {"Rem;1", "Pem;2;V"}},
        {"restore refused", {{"Rem;1", "1"}, {"Pem;2;V", "OK"}, {"Pem;1;V", "ERROR CDE"}}, {}},
    };
    for (const Case& c : cases) {
        Replies(c.replies);
        ClearCommands();
        CleaningInfo cleaning;
        StandbyInfo standby;
        // A refused restore also fails the query, although the reads are over by then: the values
        // read give way to the defaults.
        EXPECT_FALSE(QueryPrinterCleaningInfo(nullptr, Name(), &cleaning, false)) << c.what;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(Utf8(cleaning.UICleaningInfo[i]), "/") << c.what;
        }
        EXPECT_EQ(Utf8(cleaning.UICleaningInfo[4]), "2") << c.what;
        // Checked before the standby query below, which adds its own commands to the journal. An
        // empty list means that reads lie inside the bracket, so only the closing restore is
        // compared.
        if (!c.commands.empty()) {
            EXPECT_EQ(Commands(), c.commands) << c.what;
        } else {
            EXPECT_EQ(Commands().back(), "Pem;1;V") << c.what;
        }
        EXPECT_FALSE(QueryPrinterStandbyInfo(nullptr, Name(), &standby, false, false)) << c.what;
        const char* defaults[5] = {"0", "", "0", "", "1"};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(Utf8(standby.UIStandbyInfo[i]), defaults[i]) << c.what;
        }
        ClearReplies();
    }
}

TEST_F(InformationQuery, CleaningCountdownAndStandbyFromTheirReplies) {
    struct Cleaning {
        std::string r, s, n;
        std::string item2;
    };
    // The second item is r minus s: 120 and 20 give "100", 50 and 50 give "0". It is "/" when n is
    // 0, when r is below s (10 and 20) or when r is no number. None of these fails the query.
    const Cleaning cleanings[] = {
        {"120", "20", "3", "100"}, {"50", "50", "3", "0"}, {"50", "50", "0", "/"},
        {"10", "20", "3", "/"},    {"x", "20", "3", "/"},
    };
    for (const Cleaning& c : cleanings) {
        Replies({{"Rco;r", c.r}, {"Rco;s", c.s}, {"Rco;n", c.n}});
        CleaningInfo cleaning;
        EXPECT_TRUE(QueryPrinterCleaningInfo(nullptr, Name(), &cleaning, false));
        EXPECT_EQ(Utf8(cleaning.UICleaningInfo[0]), "1250");
        EXPECT_EQ(Utf8(cleaning.UICleaningInfo[1]), c.item2) << c.r << "/" << c.s << "/" << c.n;
        EXPECT_EQ(Utf8(cleaning.UICleaningInfo[2]), c.n == "0" ? "0" : c.n);
        ClearReplies();
    }

    struct Standby {
        std::map<std::string, std::string> replies;
        bool standbyOnly;
        bool succeeds;
        std::array<const char*, 5> items;
    };
    // Items are sleep mode state and delay, standby state and delay, then a flag that is "1" when
    // both are off. "Rst" of 0 means standby off with an empty delay, while sleep mode off still
    // shows its 900. The state letter is case-sensitive: "e" fails the whole query, as does a
    // delay that is no number.
    const Standby standbys[] = {
        {{}, false, true, {"1", "900", "1", "300", "0"}},
        {{{"Rst", "0"}, {"Rsdc;1", "D"}}, false, true, {"0", "900", "0", "", "1"}},
        {{{"Rsdc;1", "e"}}, false, false, {"0", "", "0", "", "1"}},
        {{{"Rst", "none"}}, false, false, {"0", "", "0", "", "1"}},
        {{}, true, true, {"0", "kept", "1", "300", "0"}},
    };
    for (const Standby& c : standbys) {
        // Taking a reply back leaves the command unknown: each case names all three.
        std::map<std::string, std::string> replies = {{"Rsdc;1", "E"}, {"Rsdc;2", "900"}, {"Rst", "300"}};
        for (const auto& reply : c.replies) {
            replies[reply.first] = reply.second;
        }
        Replies(replies);
        StandbyInfo standby;
        std::u16string kept = u"kept";
        // Marks the sleep delay to show who writes it: a standby-only query leaves it alone, the
        // other rows must overwrite it, even with an empty text. No terminator is copied, so the
        // buffer has to be zeroed already.
        std::copy(kept.begin(), kept.end(), standby.UIStandbyInfo[1]);
        EXPECT_EQ(QueryPrinterStandbyInfo(nullptr, Name(), &standby, false, c.standbyOnly), c.succeeds);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(Utf8(standby.UIStandbyInfo[i]), c.items[i]) << i;
        }
        ClearReplies();
    }
}

TEST_F(InformationQuery, OptionsFromStatusBits) {
    kyvemu::EmulatorState state;
    ASSERT_TRUE(printer_->Control().State(&state));
    // Starts from the current status because SetRawStatus replaces all 32 bytes.
    std::array<uint8_t, 32> raw = state.raw;
    // Every option bit set, extension words chained.
    raw[0] |= 0x08;
    raw[1] |= 0x02 | 0x40 | 0x10 | 0x80;
    raw[2] |= 0x02;
    raw[3] |= 0x40 | 0x08 | 0x02;
    raw[16] |= 0x80;
    raw[17] |= 0x08;
    raw[21] |= 0x80;
    ASSERT_TRUE(printer_->Control().SetRawStatus(raw));
    OptionInfo option;
    EXPECT_TRUE(QueryPrinterOptionInfo(nullptr, Name(), &option, false));
    // The ninth item stays "0" even with all these bits set.
    const char* all[10] = {"1", "1", "1", "1", "1", "1", "1", "1", "0", "1"};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Utf8(option.UIOptionInfo[i]), all[i]) << i + 1;
    }
    // Without the chain bit there are no extension words.
    raw[0] &= static_cast<uint8_t>(~0x08);
    ASSERT_TRUE(printer_->Control().SetRawStatus(raw));
    EXPECT_TRUE(QueryPrinterOptionInfo(nullptr, Name(), &option, false));
    // Bytes 16, 17 and 21 still hold their bits here, so the query must look at the chain bit
    // before it reads them.
    EXPECT_EQ(Utf8(option.UIOptionInfo[6]), "0");
    EXPECT_EQ(Utf8(option.UIOptionInfo[7]), "0");
    EXPECT_EQ(Utf8(option.UIOptionInfo[0]), "1");
}

TEST_F(InformationQuery, IdentityFromRepliesAndTheSpoolerPort) {
    // Exactly as long as the field takes. Further down, four more characters are cut off, unlike
    // the ribbon label, which is refused when too long.
    const std::string wifi512(512, 'w');
    Replies({{"Rip", "OPT NOT AVAILABLE."},
             {"Rsn", "OPT NOT AVAILABLE."},
             {"Rksn", "ERR RIB DETECTION"},
             {"Rwifi;all", wifi512},
             {"Rstc;4", "12345"},
             {"Rstc;3", "1234567890123"},
             {"Rip;1", "DHCP Auto"}});
    ClearCommands();
    PrinterInfo info;
    ASSERT_TRUE(QueryPrinterInfo(nullptr, Name(), &info, false));
    // The same reply is refused for the address but passed on as text for the serial number: what
    // counts as a refusal depends on the item.
    EXPECT_EQ(Utf8(info.UIPrinterIP), "<re>");
    EXPECT_EQ(Utf8(info.UIPrinterSN), "OPT NOT AVAILABLE.");
    EXPECT_EQ(Utf8(info.UIPrinterFKeySN), "ERR RIB DETECTION"); // not a refusal here
    EXPECT_EQ(Utf8(info.UIPrinterWifiAll), wifi512);
    EXPECT_EQ(Utf8(info.UIPrinterKit1), "<re>");
    EXPECT_EQ(Utf8(info.UIPrinterInsDuvo1), "<re>");
    EXPECT_EQ(Utf8(info.UIPrinterFW), "F1301");
    EXPECT_EQ(Utf8(info.UIPrinterLcdFW), "<re>");
    EXPECT_EQ(Utf8(info.UIPrinterPort), printer_->PortName());
    EXPECT_EQ(info.UIPrinterDHCP, 1);
    // Item 35 is read between items 24 and 25.
    std::vector<std::string> commands = Commands();
    auto at = [&](const std::string& text) {
        // Gives the position of the first match, or the size of the list when the command was not
        // sent.
        return std::find(commands.begin(), commands.end(), text) - commands.begin();
    };
    EXPECT_EQ(at("Rmoo;m"), at("Rflo;m") + 1);
    EXPECT_EQ(at("Rcpu"), at("Rmoo;m") + 1);
    EXPECT_EQ(commands.size(), 37u); // 34 reads and the bracket's three

    ClearReplies();
    Replies({{"Rwifi;all", wifi512 + "tail"}, {"Rip;1", "Static"}});
    ASSERT_TRUE(QueryPrinterInfo(nullptr, Name(), &info, false));
    EXPECT_EQ(Utf8(info.UIPrinterWifiAll), wifi512);
    EXPECT_EQ(info.UIPrinterDHCP, 0);
    ClearReplies();
    Replies({{"Rip;1", "Time out"}});
    ASSERT_TRUE(QueryPrinterInfo(nullptr, Name(), &info, false));
    // Only "Static" gave 0; a read that timed out counts as DHCP, and the query still succeeds.
    EXPECT_EQ(info.UIPrinterDHCP, 1);
}

TEST_F(InformationQuery, PublishedGroupsAreCopiedWithoutPrinterTraffic) {
    ClearCommands();
    // Nothing published: the built-in defaults, with success.
    StandbyInfo standby;
    EXPECT_TRUE(QueryPrinterStandbyInfo(nullptr, Name(), &standby, true, true));
    // These are not the failure defaults: the delays are filled in, where a failed query leaves
    // them empty.
    const char* defaults[5] = {"0", "1800", "0", "600", "1"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Utf8(standby.UIStandbyInfo[i]), defaults[i]);
    }
    PrinterInfo info;
    EXPECT_TRUE(QueryPrinterInfo(nullptr, Name(), &info, true));
    EXPECT_EQ(Utf8(info.UIPrinterSN), " ");
    EXPECT_EQ(info.UIPrinterDHCP, 1);

    // The unusable values are told apart: "<re>" as the type becomes -1, while "many" as the
    // capacity becomes 0.
    Publish(printerdata::kGroupRibbon, {{1, u"1"}, {2, u"R5"}, {3, u"<re>"}, {4, u"many"}, {9, u"Label"}});
    Publish(printerdata::kGroupIdentity, {{2, u"SN42"}, {12, u"0"}});
    RibbonInfo ribbon;
    EXPECT_TRUE(QueryRibbonInfo(nullptr, Name(), &ribbon, true));
    EXPECT_EQ(ribbon.UIRibbonBrand, 1);
    EXPECT_EQ(Utf8(ribbon.UIRibbonCode), "R5");
    EXPECT_EQ(ribbon.UIRibbonType, -1);
    EXPECT_EQ(ribbon.UIRibbonCap, 0);
    EXPECT_EQ(Utf8(ribbon.UIRibbonLabel), "Label");
    EXPECT_TRUE(QueryPrinterInfo(nullptr, Name(), &info, true));
    EXPECT_EQ(Utf8(info.UIPrinterSN), "SN42");
    EXPECT_EQ(info.UIPrinterDHCP, 0);
    EXPECT_TRUE(Commands().empty());

    // A printer that cannot be opened fails the query with the failure defaults.
    OptionInfo option;
    // The printer is opened even when only published values are wanted, so an unknown name fails.
    EXPECT_FALSE(QueryPrinterOptionInfo(nullptr, "No Such Printer", &option, true));
    EXPECT_EQ(Utf8(option.UIOptionInfo[0]), "0");
    // The structure still holds the values published above, so the checks show that a failure
    // overwrites them: the brand goes from 1 to 0.
    EXPECT_FALSE(QueryRibbonInfo(nullptr, "No Such Printer", &ribbon, true));
    EXPECT_EQ(Utf8(ribbon.UIRibbonCap1), "0");
    EXPECT_EQ(ribbon.UIRibbonBrand, 0);
}

TEST_F(InformationQuery, LocalRefreshManagerReadsThePrinter) {
    RibbonInfo ribbon;
    OptionInfo option;
    PrinterInfo printer;
    CleaningInfo cleaning;
    StandbyInfo standby;
    // The manager writes its results into these five structures, so they must outlive it. Declared
    // before it, they are destroyed after it.
    std::unique_ptr<IInfoRefreshManager> manager(
        CreateInfoRefreshManager(nullptr, "local", Name(), &ribbon, &option, &printer, &cleaning, &standby));
    ClearCommands();
    EXPECT_FALSE(manager->RefreshPrinterCleaningInfo()); // not initialized: nothing sent
    EXPECT_TRUE(Commands().empty());
    ASSERT_TRUE(manager->Initialize());
    EXPECT_TRUE(manager->RefreshPrinterCleaningInfo());
    EXPECT_EQ(Utf8(cleaning.UICleaningInfo[0]), "1250");
    EXPECT_TRUE(manager->RefreshPrinterStandbyInfo(false));
    EXPECT_EQ(Utf8(standby.UIStandbyInfo[1]), "900");
}
