/*
 * Drives the exported log functions and watches both places where a message can arrive: the debug
 * log file under a temporary machine root, and a callback that records what it receives. The
 * fixture gives each test a fresh root, an empty record and a threshold still to be read from the
 * registry. The tests then check the line layout, the cut of long messages, where the threshold
 * comes from, and that the callback hears messages the threshold keeps out of the file.
 */
#include "KyvBase.h"

#include "TempMachineRoot.h"
#include "platform/Registry.h"

#include <fstream>
#include <gtest/gtest.h>
#include <vector>

namespace {

using platform::registry::Root;

// Key and value name must equal those in Logger, or SetSwitch would write a value that the library
// does not read.
constexpr const char* kSwitchKey = "Software\\Kyvern Duvo Printer";
constexpr const char* kSwitchValue = "KyvBaseLogLevel";

struct Received {
    int level;
    std::u16string format;
    // Stays -1 when the format does not begin with '#'.
    int firstInt;
};
std::vector<Received> g_received;

void Collect(int level, const char16_t* format, va_list args) {
    Received r{level, format != nullptr ? format : u"", -1};
    // A leading '#' is these tests' sign that the first argument is an int. Reading an argument
    // that was not passed, or is of another type, is undefined, so other formats leave args alone.
    if (!r.format.empty() && r.format[0] == u'#') {
        r.firstInt = va_arg(args, int);
    }
    g_received.push_back(r);
}

class KyvBaseLog : public ::testing::Test {
protected:
    void SetUp() override {
        // The record is a global that outlives the fixture, so messages of an earlier test would
        // otherwise be counted here.
        g_received.clear();
        KyvBase_SetLogger(Collect);
        KyvBase_EnableLog(0); // the next message reads the registry switch of this test's machine
    }
    void TearDown() override {
        KyvBase_SetLogger(nullptr);
        KyvBase_DisableLog();
    }

    // Reads the file from the start at each call, so the result holds every line since the root
    // was made. A file that does not exist gives no lines.
    std::vector<std::string> DebugLines() {
        std::vector<std::string> lines;
        std::ifstream file(root_.Path() + "/log/debug.log");
        for (std::string line; std::getline(file, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    void SetSwitch(const std::vector<uint8_t>& bytes, platform::registry::ValueType type) {
        // A failed ASSERT leaves just this helper; the calling test goes on.
        ASSERT_EQ(platform::registry::SetValue(Root::LocalMachine, kSwitchKey, kSwitchValue, type, bytes), 0u);
    }

    // As a member it is built before SetUp and destroyed after TearDown, so the library is reset
    // while the root still exists.
    kyvtest::TempMachineRoot root_;
};

} // namespace

TEST_F(KyvBaseLog, LineLayout) {
    KyvBase_EnableLog(KYVBASE_LOG_DEBUG);
    ASSERT_EQ(KyvBase_PrintLog(KYVBASE_LOG_ERROR, u"#%d wide %s narrow %S hex %x unsigned %u", 7, u"\u00e9t\u00e9", "n",
                               255u, 4000000000u),
              1);
    std::vector<std::string> lines = DebugLines();
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
    // "|KYVERN|KYVCOMMON|ERROR|" then "yyyy/mm/dd hh:mm:ss.mmm", "|", the message and "|".
    const std::string prefix = "|KYVERN|KYVCOMMON|ERROR|";
    // Each 'd' stands for one digit, and the other characters must match exactly.
    const std::string time = "dddd/dd/dd dd:dd:dd.ddd";
    // Guards the index and substr calls below, which need a line longer than its fixed parts.
    ASSERT_GT(line.size(), prefix.size() + time.size() + 2) << line;
    EXPECT_EQ(line.substr(0, prefix.size()), prefix);
    for (size_t i = 0; i < time.size(); ++i) {
        char c = line[prefix.size() + i];
        EXPECT_TRUE(time[i] == 'd' ? (c >= '0' && c <= '9') : c == time[i]) << line;
    }
    EXPECT_EQ(line[prefix.size() + time.size()], '|');
    EXPECT_EQ(line.back(), '|');
    // The 2 taken off are the bar before the message and the bar after it.
    EXPECT_EQ(line.substr(prefix.size() + time.size() + 1, line.size() - prefix.size() - time.size() - 2),
              "#7 wide \xc3\xa9t\xc3\xa9 narrow n hex ff unsigned 4000000000");
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].level, KYVBASE_LOG_ERROR);
    EXPECT_EQ(g_received[0].firstInt, 7);
}

TEST_F(KyvBaseLog, LevelNames) {
    KyvBase_EnableLog(KYVBASE_LOG_DEBUG);
    // Level 0 finds "UNKNW" in the name table, while -3 gets it through the range check. Both lie
    // below the threshold, so all eight lines are written.
    const std::pair<int, const char*> levels[] = {{0, "UNKNW"}, {1, "OFF__"}, {2, "FATAL"}, {3, "ERROR"},
                                                  {4, "WARN_"}, {5, "INFO_"}, {6, "DEBUG"}, {-3, "UNKNW"}};
    for (const auto& l : levels) {
        KyvBase_PrintLog(l.first, u"name");
    }
    std::vector<std::string> lines = DebugLines();
    ASSERT_EQ(lines.size(), 8u);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].substr(0, 24), std::string("|KYVERN|KYVCOMMON|") + levels[i].second + "|") << i;
    }
}

TEST_F(KyvBaseLog, LongMessageIsCutToTheLine) {
    KyvBase_EnableLog(KYVBASE_LOG_DEBUG);
    std::string longText(5000, 'x');
    KyvBase_PrintLog(KYVBASE_LOG_INFO, u"%S", longText.c_str());
    std::vector<std::string> lines = DebugLines();
    ASSERT_EQ(lines.size(), 1u);
    // The head takes 48 of the 2047 units, so 1999 of the 5000 letters remain and nothing is left
    // for the closing bar.
    EXPECT_EQ(lines[0].size(), 2047u);
    EXPECT_EQ(lines[0].back(), 'x') << "the closing bar is cut with the message";
}

// The registry switch decides the threshold when no caller has set one; the callback hears every message.
TEST_F(KyvBaseLog, RegistrySwitch) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes; // empty: no value
        platform::registry::ValueType type;
        int threshold;
    };
    using VT = platform::registry::ValueType;
    const Case cases[] = {
        {"no value", {}, VT::Dword, 1},
        {"6", {6, 0, 0, 0}, VT::Dword, 6},
        {"3", {3, 0, 0, 0}, VT::Dword, 3},
        {"7 is out of range", {7, 0, 0, 0}, VT::Dword, 1},
        {"0 is out of range", {0, 0, 0, 0}, VT::Dword, 1},
        {"the type is not looked at", {5, 0, 0, 0}, VT::Binary, 5},
        {"two bytes are no DWORD", {5, 0}, VT::Binary, 1},
    };
    for (const Case& c : cases) {
        // Clears the value of the case before, so that the case without bytes really finds none.
        platform::registry::DeleteValue(Root::LocalMachine, kSwitchKey, kSwitchValue);
        if (!c.bytes.empty()) {
            SetSwitch(c.bytes, c.type);
        }
        // Makes the library read the switch again; otherwise it would keep the threshold of the
        // previous case.
        KyvBase_EnableLog(0);
        g_received.clear();
        // The log file keeps growing from case to case, so the lines of one case are the
        // difference of two counts.
        size_t before = DebugLines().size();
        for (int level = 0; level <= 6; ++level) {
            KyvBase_PrintLog(level, u"level");
        }
        // Levels from 0 up to and including the threshold are written: a threshold of 3 lets 0, 1,
        // 2 and 3 through, which is 4 lines.
        EXPECT_EQ(DebugLines().size() - before, static_cast<size_t>(c.threshold + 1)) << c.what;
        EXPECT_EQ(g_received.size(), 7u) << c.what;
    }
}

TEST_F(KyvBaseLog, EnableAndDisableReplaceTheSwitch) {
    // The switch says 6 throughout, so a DEBUG message missing from the file shows that an
    // explicit call outranks it.
    SetSwitch({6, 0, 0, 0}, platform::registry::ValueType::Dword);
    KyvBase_DisableLog();
    KyvBase_PrintLog(KYVBASE_LOG_DEBUG, u"#%d", 1);
    KyvBase_PrintLog(KYVBASE_LOG_OFF, u"#%d", 2);
    EXPECT_EQ(DebugLines().size(), 1u) << "threshold 1 lets levels 0 and 1 through";
    ASSERT_EQ(g_received.size(), 2u);
    EXPECT_EQ(g_received[0].firstInt, 1);

    KyvBase_EnableLog(KYVBASE_LOG_WARNING);
    KyvBase_PrintLog(KYVBASE_LOG_WARNING, u"warning");
    KyvBase_PrintLog(KYVBASE_LOG_INFO, u"info");
    // One line more than before: the warning equals the threshold of 4 and is written, while info
    // is 5 and is not.
    EXPECT_EQ(DebugLines().size(), 2u);

    KyvBase_EnableLog(0); // back to the switch
    KyvBase_PrintLog(KYVBASE_LOG_DEBUG, u"debug");
    EXPECT_EQ(DebugLines().size(), 3u);

    KyvBase_SetLogger(nullptr);
    KyvBase_PrintLog(KYVBASE_LOG_DEBUG, u"no callback");
    // Two messages after DisableLog, two at the warning threshold and one after the return to the
    // switch make five; the sixth came after the callback was removed.
    EXPECT_EQ(g_received.size(), 5u);
}

TEST_F(KyvBaseLog, ArgumentsReachTheCallbackAlsoAboveTheThreshold) {
    KyvBase_DisableLog();
    KyvBase_PrintLog(KYVBASE_LOG_DEBUG, u"#%d %S", 123, "x");
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].level, KYVBASE_LOG_DEBUG);
    EXPECT_EQ(g_received[0].format, u"#%d %S");
    EXPECT_EQ(g_received[0].firstInt, 123);
    EXPECT_TRUE(DebugLines().empty());
}
