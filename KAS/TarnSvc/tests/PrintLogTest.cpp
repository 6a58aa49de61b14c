// The debug log: switch, threshold, level names, the line layout and the cut of long messages.
#include "../Include/PrintLog.h"

#include "TempMachineRoot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace Tarn;

namespace {

// Reads the whole debug log below the test's private root. A file that was never created gives an
// empty string, so a search for an expected line fails while a search for an unwanted one passes.
std::string DebugLog(const kyvtest::TempMachineRoot& root) {
    std::ifstream file(root.Path() + "/log/debug.log");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(TarnPrintLogTest, SwitchAndThresholdFilterLines) {
    kyvtest::TempMachineRoot root;
    // The switch goes off while the threshold is at 7, the widest used here, so only the switch
    // can hold back the fatal line that follows.
    SetLogEnabled(false);
    SetLogLevel(7);
    PrintLog(kLogFatal, u"[ThreadID: %d] [Test] [off]", 1);
    SetLogEnabled(true);
    SetLogLevel(3);
    for (int level = 0; level <= 7; ++level) {
        PrintLog(level, u"[Test] [level %d]", level);
    }
    // Switch and threshold are set through free functions and outlast this test, so logging is
    // turned off again before the file is read.
    SetLogEnabled(false);
    const std::string log = DebugLog(root);
    EXPECT_EQ(std::string::npos, log.find("[off]"));
    EXPECT_NE(std::string::npos, log.find("[TARN] [] ")) << log; // level 0 passes with an empty name
    EXPECT_NE(std::string::npos, log.find("[TARN] [FATAL      ] "));
    EXPECT_NE(std::string::npos, log.find("[TARN] [ERROR      ] "));
    // The threshold is inclusive: with 3 set, level 3 is written and ends in CR LF, while 4 is
    // dropped.
    EXPECT_NE(std::string::npos, log.find("[Test] [level 3]\r\n"));
    EXPECT_EQ(std::string::npos, log.find("[level 4]"));
    EXPECT_EQ(std::string::npos, log.find("[level 7]"));
}

TEST(TarnPrintLogTest, LineLayoutAndCut) {
    const std::u16string line = BuildLogLine(kLogDebug, u"[ThreadID: 5] [X] [y]");
    // The prefix takes 47 units: 21 for the two tags, 23 up to the separator at 44, and 3 for the
    // separator. The assertion comes first because substr throws when its start lies past the end.
    ASSERT_GT(line.size(), 47u);
    EXPECT_EQ(u"[TARN] [DEBUG      ] ", line.substr(0, 21));
    EXPECT_EQ(u'/', line[25]);
    EXPECT_EQ(u" : ", line.substr(44, 3));
    EXPECT_EQ(u"[ThreadID: 5] [X] [y]\r\n", line.substr(47));

    // Of the 2000 units 1023 are kept, and CR LF is added after the cut, so the line still ends
    // properly.
    const std::u16string longLine = BuildLogLine(kLogInformation, std::u16string(2000, u'a'));
    EXPECT_EQ(47u + 1023u + 2u, longLine.size());
    EXPECT_EQ(u"a\r\n", longLine.substr(longLine.size() - 3));
    EXPECT_EQ(u"INFORMATION", LogLevelName(6));
    EXPECT_EQ(u"", LogLevelName(8));
}

// A line that shows a long text is the same with only the text's head: ASCII, two-, three- and four-byte
// characters, and invalid bytes.
TEST(TarnPrintLogTest, LongTextsLineIsTheSameWithItsHead) {
    const std::string texts[] = {
        std::string(8000, 'a'),
        [] {
            std::string text;
            for (int i = 0; i < 3000; ++i) {
                text += "\xc3\xa9\xe2\x82\xac\xf0\x9f\x92\xb3"; // U+00E9, U+20AC, U+1F4B3
            }
            return text;
        }(),
        std::string(6000, '\xff') + "tail",
        "short",
    };
    for (const std::string& text : texts) {
        // Both lines print the size of the full text, so the head may differ only in the part the
        // cut removes.
        const std::u16string whole =
            platform::WinFormatW(std::u16string(u"[ThreadID: %d] [X] [%d bytes] [%S]"), 7, text.size(), text);
        const std::u16string head =
            platform::WinFormatW(std::u16string(u"[ThreadID: %d] [X] [%d bytes] [%S]"), 7, text.size(), LogHead(text));
        // The first 47 units are skipped because the two lines are built one after the other and
        // their prefixes may differ.
        EXPECT_EQ(BuildLogLine(kLogInformation, whole).substr(47), BuildLogLine(kLogInformation, head).substr(47))
            << text.substr(0, 20);
    }
    // Four bytes per message unit are enough, since no UTF-8 character needs more than four bytes
    // and each gives at least one UTF-16 unit.
    EXPECT_EQ(4 * kLogMessageUnits, LogHead(std::string(100000, 'x')).size());
}

} // namespace
