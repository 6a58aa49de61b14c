// The host's loggers: the line prefix, the message cut, the disabled state, and the file logger's file.
#include "../../Host/DebugLogger.h"
#include "../../Host/FileLogger.h"
#include "../../Include/LogLevel.h"
#include "TempMachineRoot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// These tests run DebugLogger and FileLogger against real files and standard output and compare
// the exact text they leave. The debug tests create a TempMachineRoot before logging, read
// log/debug.log under it, and use kPrefix to step over the changing number and time. The file
// logger tests use a folder of their own, because that logger's output path is shared between its
// objects and has to be reset between cases. ReadFile gives an empty string for a file it cannot
// open, so a missing file and an empty one compare alike.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Reads the file afresh at each call, so a test can look at it while the logger is still alive.
std::string DebugLog(const kyvtest::TempMachineRoot& root) {
    return ReadFile(root.Path() + "/log/debug.log");
}

// Group 1 is the logger number, three or more lower-case hex digits. The pattern is not anchored,
// so a caller that needs the prefix at the start must check position(0) itself.
const std::regex kPrefix(R"(\[KYVERN\]\[PGUI\] \(ID:([0-9a-f]{3,})\) \d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{3} : )");

} // namespace

TEST(DebugLoggerTest, LinesCarryTheNumberTheTimeAndTheMessageCutAt1023Characters) {
    struct Case {
        int32_t number;
        std::string shown;
        size_t messageLength;
        size_t writtenLength;
    };
    // 0xfff is the last number that fits three digits; 0x1000 widens the field to four. A message
    // of 1023 characters stays whole, 1024 loses one and 5000 loses 3977.
    const Case cases[] = {{0, "000", 0, 0},
                          {1, "001", 10, 10},
                          {0xfff, "fff", 1023, 1023},
                          {0x1000, "1000", 1024, 1023},
                          {5, "005", 5000, 1023}};
    for (const Case& c : cases) {
        // A new root for each case keeps the log down to that case's one line.
        kyvtest::TempMachineRoot root;
        quillonUI1::DebugLogger::SetNextNumber(c.number);
        quillonUI1::DebugLogger logger;
        // A new logger starts disabled, so Enable has to come before the first Log.
        EXPECT_FALSE(logger.IsEnabled());
        logger.Enable();
        const std::u16string message(c.messageLength, u'm');
        logger.Log(u"%s", message);
        // The match holds iterators into this string, so it must be a named object that outlives
        // the match.
        const std::string text = DebugLog(root);
        std::smatch match;
        ASSERT_TRUE(std::regex_search(text, match, kPrefix)) << text;
        EXPECT_EQ(match.position(0), 0);
        EXPECT_EQ(match[1].str(), c.shown);
        // Neither the prefix nor the closing CR LF counts towards the 1023 characters.
        EXPECT_EQ(text.substr(match.length(0)), std::string(c.writtenLength, 'm') + "\r\n") << c.number;
    }
}

TEST(DebugLoggerTest, TheDocumentedLineFormat) {
    kyvtest::TempMachineRoot root;
    quillonUI1::DebugLogger::SetNextNumber(0);
    quillonUI1::DebugLogger logger;
    logger.Enable();
    // The level constant fills seven characters, so "INFO" is followed by three spaces inside its
    // brackets.
    logger.Log(u"[%s] [ResourceManager] [Initialize] {%s}", quillonUI1::kLevelInfo, u"ResourceManager::Initialize");
    const std::string text = DebugLog(root);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(text, match, kPrefix));
    EXPECT_EQ(text.substr(match.length(0)),
              "[INFO   ] [ResourceManager] [Initialize] {ResourceManager::Initialize}\r\n");
}

TEST(DebugLoggerTest, DisabledLoggerWritesNothing) {
    kyvtest::TempMachineRoot root;
    quillonUI1::DebugLogger logger;
    logger.Log(u"never %s", u"shown");
    logger.Enable();
    // For this logger, setting an output file does not redirect it: it turns an enabled logger off
    // again.
    logger.SetOutputFile(u"/tmp/ignored");
    EXPECT_FALSE(logger.IsEnabled());
    logger.Log(u"never %s", u"shown");
    EXPECT_EQ(DebugLog(root), "");
}

TEST(DebugLoggerTest, EveryLineOfEveryThreadIsWholeInTheFileAtOnceAlsoAfterTheFileIsRemoved) {
    kyvtest::TempMachineRoot root;
    const std::string path = root.Path() + "/log/debug.log";
    // Declared outside the inner block, so the counts can be checked after the logger has been
    // destroyed.
    std::map<std::string, int> seen;
    {
        quillonUI1::DebugLogger logger;
        logger.Enable();
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            // The thread number is captured by value because the loop variable moves on; the
            // logger is captured by reference and outlives the threads, which are joined below.
            threads.emplace_back([&logger, t] {
                for (int i = 0; i < 250; ++i) {
                    logger.Log(u"[%s] thread %d line %d {%s}", quillonUI1::kLevelDebug, t, i, u"Test::Run");
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        std::istringstream lines(DebugLog(root));
        // getline splits at LF and keeps the CR, which is why the expected lines further down end
        // in "\r".
        for (std::string line; std::getline(lines, line);) {
            std::smatch match;
            ASSERT_TRUE(std::regex_search(line, match, kPrefix)) << line;
            ASSERT_EQ(match.position(0), 0) << line;
            ++seen[line.substr(match.length(0))];
        }
        // Removed while the logger runs: the next line starts a new file.
        ASSERT_EQ(std::remove(path.c_str()), 0);
        logger.Log(u"[%s] after the removal {%s}", quillonUI1::kLevelInfo, u"Test::Run");
        EXPECT_NE(DebugLog(root).find("] after the removal {Test::Run}\r\n"), std::string::npos);
        logger.Log(u"[%s] last line {%s}", quillonUI1::kLevelInfo, u"Test::Run");
    }
    // Checked before the loop, since seen[line] would insert a missing line with count 0. 4
    // threads times 250 lines gives 1000 different texts, so a lost or mixed line shows here or as
    // a count other than 1.
    EXPECT_EQ(seen.size(), 1000u);
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 250; ++i) {
            const std::string line =
                "[DEBUG  ] thread " + std::to_string(t) + " line " + std::to_string(i) + " {Test::Run}\r";
            EXPECT_EQ(seen[line], 1) << line;
        }
    }
    // The logger's end leaves its last line in place.
    EXPECT_NE(DebugLog(root).find("] last line {Test::Run}\r\n"), std::string::npos);
}

TEST(FileLoggerTest, ModeWEmptiesTheFileOtherModesAndNullPathsLeaveIt) {
    const std::string folder = kyvtest::MakeTempFolder("filelogger");
    const std::string path = folder + "/pgui.log";
    const std::u16string wide(path.begin(), path.end());
    struct Case {
        const char16_t* path;
        char16_t mode;
        bool emptied;
    };
    const Case cases[] = {{wide.c_str(), u'a', false}, {nullptr, u'w', true}, {wide.c_str(), u'w', true}};
    for (const Case& c : cases) {
        // The temporary uses mode 'a' so that it does not empty the file itself. Without this
        // reset, the null-path case would start with the path set by the case before it.
        quillonUI1::FileLogger(wide.c_str(), u'a').SetOutputFile(u""); // shared path empty again
        { std::ofstream(path) << "kept\n"; }
        if (c.path == nullptr) {
            quillonUI1::FileLogger(nullptr, c.mode);
            EXPECT_EQ(ReadFile(path), "kept\n"); // the shared path is empty: nothing to empty
            continue;
        }
        quillonUI1::FileLogger logger(c.path, c.mode);
        EXPECT_EQ(ReadFile(path), c.emptied ? "" : "kept\n");
        logger.SetOutputFile(c.path);
        logger.Log(u"[%s] line %d", quillonUI1::kLevelDebug, 7);
        const std::string text = ReadFile(path);
        std::smatch match;
        ASSERT_TRUE(std::regex_search(text, match, kPrefix));
        // In the 'a' case the kept text stands before the prefix, so its position is added to its
        // length. This logger ends a line with a space and LF, not CR LF.
        EXPECT_EQ(text.substr(static_cast<size_t>(match.position(0) + match.length(0))), "[DEBUG  ] line 7 \n");
    }
    kyvtest::RemoveTree(folder);
}

TEST(FileLoggerTest, EmptyOrOverlongPathWritesToStandardOutput) {
    // The second path has 265 characters, 5 for "/tmp/" and 260 more. Both paths leave the logger
    // enabled and send its lines to standard output.
    for (const std::u16string& path : {std::u16string(), u"/tmp/" + std::u16string(260, u'x')}) {
        quillonUI1::FileLogger logger(nullptr, u'a');
        logger.SetOutputFile(path.c_str());
        EXPECT_TRUE(logger.IsEnabled());
        // A capture must be open before Log and be closed by GetCapturedStdout before the next one
        // starts, as googletest allows one at a time.
        testing::internal::CaptureStdout();
        logger.Log(u"to stdout");
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(" : to stdout \n"), std::string::npos) << out;
        logger.Disable();
        testing::internal::CaptureStdout();
        logger.Log(u"not written");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
}
