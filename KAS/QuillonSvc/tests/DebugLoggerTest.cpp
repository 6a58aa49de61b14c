/*
 * Checks a logger through two routes: FormatLine, which returns the finished line as UTF-16 text,
 * and Log, whose output is read back from debug.log in a temporary machine root. Both routes are
 * matched against one prefix pattern, and what follows the prefix is compared with the expected
 * message. Log writes nothing until the logger is enabled, whereas FormatLine works on a logger
 * that never was.
 */
#include "Logger/DebugLogger.h"

#include "Logger/LogLevel.h"
#include "TempMachineRoot.h"
#include "TestSupport.h"
#include "Utility/TextUtility.h"
#include "platform/MachineRoot.h"

#include <gtest/gtest.h>
#include <regex>

using quillon::DebugLogger;

namespace {

std::string Line(const DebugLogger& logger, const char16_t* format) {
    return utility::ToNarrowString(logger.FormatLine(format, nullptr, 0));
}

// Exactly three hexadecimal digits are accepted, so an instance ID above 0xfff would not match.
const std::regex kPrefix(R"(\[KYVERN\]\[QL\] \(ID:[0-9a-f]{3}\) \d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{3} : )");

} // namespace

TEST(QuillonSvcDebugLogger, LineLayoutAndTheWindowsDialect) {
    DebugLogger logger;
    const platform::FormatArg args[] = {quillon::kLevelInfo, u"Duvo \u00E9", "narrow", 42};
    // Five specifiers meet four arguments, so the last %s comes out empty as {}. %s takes the
    // UTF-16 text and %S the narrow one.
    const std::string line = utility::ToNarrowString(logger.FormatLine(u"[%s] [Printer] [%s] [%S] [%d] {%s}", args, 4));
    std::smatch match;
    ASSERT_TRUE(std::regex_search(line, match, kPrefix)) << line;
    // The search is not anchored, so this proves that nothing precedes the prefix.
    EXPECT_EQ(match.position(0), 0);
    EXPECT_EQ(match.suffix().str(), "[INFO   ] [Printer] [Duvo \xC3\xA9] [narrow] [42] {}");

    // The instance ID is the logger's number in the process, in three hexadecimal digits.
    DebugLogger second;
    EXPECT_EQ(second.GetInstanceId(), logger.GetInstanceId() + 1);
    char id[16];
    std::snprintf(id, sizeof(id), "(ID:%03x)", static_cast<unsigned>(second.GetInstanceId()));
    EXPECT_NE(Line(second, u"x").find(id), std::string::npos);
}

TEST(QuillonSvcDebugLogger, MessagesBeyond1023UnitsAreWrittenEmpty) {
    DebugLogger logger;
    const std::u16string fits(1023, u'a');
    const std::u16string tooLong(1024, u'b');
    // Held in a named string because the smatch keeps iterators into it.
    const std::string fitsLine = Line(logger, fits.c_str());
    std::smatch match;
    ASSERT_TRUE(std::regex_search(fitsLine, match, kPrefix));
    EXPECT_EQ(match.suffix().str(), std::string(1023, 'a'));
    const std::string longLine = Line(logger, tooLong.c_str());
    ASSERT_TRUE(std::regex_search(longLine, match, kPrefix));
    // The prefix survives; 1024 units drop the whole message instead of cutting it to 1023.
    EXPECT_EQ(match.suffix().str(), "");
}

TEST(QuillonSvcDebugLogger, OnlyAnEnabledLoggerWritesToTheDebugOutput) {
    kyvtest::TempMachineRoot root;
    const std::string debugLog = platform::LogFolder() + "/debug.log";
    DebugLogger logger;
    EXPECT_FALSE(logger.IsEnabled());
    logger.Log(u"[%s] [Test] [while disabled] {%s}", quillon::kLevelInfo, u"t");
    logger.Enable();
    logger.Log(u"[%s] [Test] [enabled] {%s}", quillon::kLevelDebug, u"t");
    logger.Disable();
    logger.Log(u"[%s] [Test] [disabled again] {%s}", quillon::kLevelInfo, u"t");
    logger.SetOutputFile(u"ignored.log"); // re-enables, needs nothing else
    logger.Log(u"[%s] [Test] [re-enabled] {%s}", quillon::kLevelWarning, u"t");

    std::vector<std::string> lines = quillontest::ReadLines(debugLog);
    // Four Log calls leave two lines, as the two made while disabled are dropped and not kept for
    // later.
    ASSERT_EQ(lines.size(), 2u) << quillontest::ReadFile(debugLog);
    EXPECT_TRUE(std::regex_search(lines[0], kPrefix));
    EXPECT_NE(lines[0].find(" : [DEBUG  ] [Test] [enabled] {t}"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(" : [WARNING] [Test] [re-enabled] {t}"), std::string::npos) << lines[1];
}
