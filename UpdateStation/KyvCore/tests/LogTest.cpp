/*
 * Checks the logging from the call site to the file: line pattern, level mapping, inheritance from
 * the root, change of path and use from several threads. Each test works below its own temporary
 * machine root and reads the log file back as text. The Logs live as long as the process, so
 * settings made by one test are still in force in the next one run there; tests that read lines
 * therefore set level and path first.
 */
#include "../src/Log.h"
#include "LogHelper.h"
#include "LogSettings.h"

#include "TempMachineRoot.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
// GCC 12 reports a use of uninitialised memory inside libstdc++'s <regex> when sanitizers are on; the code is
// the library's, not this test's.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace {

const char kComponent[] = "LibKyvern";

// A file that cannot be opened gives an empty text, so a missing log shows up as missing lines.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string line;
    // getline adds no empty piece after a final line break, so the count equals the number of
    // lines written.
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

void LogAt(int level, const std::string& text, const char* file = "C:\\src\\LibKyvern\\KyvConnection.cpp") {
    // The stream is a temporary that ends with this statement, so the line has gone to the Log
    // before LogAt returns. The tests expect the fixed line number 42 in the output.
    kyvcore::LogHelper(kComponent, level, file, 42).stream() << text;
}

class KyvCoreLog : public ::testing::Test {
protected:
    // Must stay declared before file_, whose initialiser calls root_.Path().
    kyvtest::TempMachineRoot root_;
    std::string file_ = root_.Path() + "/out/lib.log";
};

} // namespace

TEST_F(KyvCoreLog, NothingIsWrittenBeforeAPathIsSet) {
    // Level 0 admits everything, so the line below is lost for want of a file and not because of
    // its level.
    kyvcore::setLibraryLogLevel(0);
    LogAt(3, "lost");
    kyvcore::Log::get(std::string()).setFileOutput(false);
    EXPECT_FALSE(Exists(root_.Path() + "/log/kyvern/app.log"));
    EXPECT_FALSE(Exists(file_));
}

TEST_F(KyvCoreLog, LinesFollowThePattern) {
    kyvcore::setLibraryLogLevel(0);
    kyvcore::setLibraryLogPath(file_.c_str());
    LogAt(3, "readStatus: _uri=socket://127.0.0.1: refreshing status");
    LogAt(8, "slash path", "src/private/KyvIpConnectionIo.cpp");
    // The values pass through the char, int32_t, bool, char16_t and general pointer overloads in
    // one statement; the null pointer must still print all sixteen digits.
    kyvcore::LogHelper(kComponent, 7, "a\\b\\c.cpp", 7).stream()
        << "n=" << -12 << " " << true << " " << u"wide" << " " << static_cast<void*>(nullptr);
    kyvcore::LogHelper(kComponent, 7, "d.cpp", 9).log("value %d of %s", 5, std::string("x"));
    const uint8_t bytes[] = {0x1B, 'R', 'f', 'v', 0x0D};
    kyvcore::LogHelper(kComponent, 8, "e.cpp", 1).dump("write: data=", bytes, sizeof bytes);

    const std::vector<std::string> lines = Lines(ReadFile(file_));
    // Four statements give one line each; the dump adds its label and one row for its five bytes,
    // which makes at least six.
    ASSERT_GE(lines.size(), 6u);
    // Group 1 is the priority letter, 2 to 7 are date and time down to milliseconds, 8 is the
    // text, 9 the file and 10 the line number.
    const std::regex pattern(
        R"(^([FCEWNIDT])>(\d\d)/(\d\d)-(\d\d):(\d\d):(\d\d):(\d\d\d)>LibKyvern> (.*) \(([^:]*):(\d+)\)$)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, pattern)) << lines[0];
    EXPECT_EQ(m[1], "E");
    EXPECT_EQ(m[8], "readStatus: _uri=socket://127.0.0.1: refreshing status");
    EXPECT_EQ(m[9], "KyvConnection.cpp");
    EXPECT_EQ(m[10], "42");
    // Only '\' separates folders: a path written with '/' stays whole.
    ASSERT_TRUE(std::regex_match(lines[1], m, pattern)) << lines[1];
    EXPECT_EQ(m[1], "T");
    EXPECT_EQ(m[9], "src/private/KyvIpConnectionIo.cpp");
    ASSERT_TRUE(std::regex_match(lines[2], m, pattern)) << lines[2];
    EXPECT_EQ(m[8], "n=-12 true wide 0x0000000000000000");
    EXPECT_EQ(m[9], "c.cpp");
    ASSERT_TRUE(std::regex_match(lines[3], m, pattern)) << lines[3];
    EXPECT_EQ(m[8], "value 5 of x");
    // The dump: the label, then a line of offset, bytes and printable characters.
    EXPECT_NE(lines[4].find("write: data="), std::string::npos);
    EXPECT_EQ(lines[5].substr(0, 4), "0000");
    // The letters R, f and v are 52, 66 and 76 in ASCII.
    EXPECT_NE(lines[5].find("1B 52 66 76 0D"), std::string::npos) << lines[5];
}

TEST_F(KyvCoreLog, LibraryLevelsMapToPriorities) {
    const struct {
        int level;
        int priority;
    } kCases[] = {{0, 8}, {1, 7}, {2, 6}, {3, 4}, {4, 3}, {5, 1}, {-1, 1}};
    for (const auto& c : kCases) {
        EXPECT_EQ(kyvcore::priorityOfLibraryLevel(c.level), c.priority) << c.level;
        kyvcore::setLibraryLogLevel(c.level);
        // Read from a non-root Log, so this also shows that the root's level was handed down.
        EXPECT_EQ(kyvcore::Log::get(kComponent).level(), c.priority) << c.level;
    }
    // With 5 (or -1) only fatal lines remain.
    kyvcore::setLibraryLogPath(file_.c_str());
    // The loop ended with -1, which leaves the Log at 1: priority 2 lies above that and is
    // dropped, priority 1 is written.
    LogAt(2, "critical");
    LogAt(1, "fatal");
    const std::vector<std::string> lines = Lines(ReadFile(file_));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 2), "F>");
}

TEST_F(KyvCoreLog, ALogMadeLaterTakesTheRootLevel) {
    kyvcore::setLibraryLogLevel(4);
    // Library level 4 is priority 3. It was set before this name was first used here, so the new
    // Log has to take it over from the root.
    EXPECT_EQ(kyvcore::Log::get("LaterComponent").level(), 3);
    // A name beginning with '/' is a root of its own: the root's level does not reach it.
    kyvcore::Log& own = kyvcore::Log::get("/own/log");
    own.setLevel(8);
    kyvcore::setLibraryLogLevel(0);
    // This is the call that tells: it would bring the Log down to 3 if the root reached it,
    // whereas level 0 maps to 8, which it already has.
    kyvcore::setLibraryLogLevel(4);
    EXPECT_EQ(own.level(), 8);
    EXPECT_TRUE(own.isRoot());
    EXPECT_EQ(own.filePath(), root_.Path() + "/log/kyvern/ownlog.log");
    // A name of slashes only leaves nothing: "app".
    EXPECT_EQ(kyvcore::Log::get("/").filePath(), root_.Path() + "/log/kyvern/app.log");
}

TEST_F(KyvCoreLog, ASecondPathTakesTheFollowingLines) {
    kyvcore::setLibraryLogLevel(0);
    kyvcore::setLibraryLogPath(file_.c_str());
    LogAt(3, "first");
    const std::string second = root_.Path() + "/out2/lib.log";
    kyvcore::setLibraryLogPath(second.c_str());
    LogAt(3, "second");
    // Null switches output off, so the next line must not appear in the second file.
    kyvcore::setLibraryLogPath(nullptr);
    LogAt(3, "off");
    const std::string one = ReadFile(file_);
    const std::string two = ReadFile(second);
    EXPECT_NE(one.find("first"), std::string::npos);
    EXPECT_EQ(one.find("second"), std::string::npos);
    EXPECT_NE(two.find("second"), std::string::npos);
    EXPECT_EQ(two.find("off"), std::string::npos);
}

// Logs asked for and written from several threads at once: one Log a name, every line in the file.
TEST_F(KyvCoreLog, LogsFromSeveralThreads) {
    kyvcore::setLibraryLogLevel(0);
    kyvcore::setLibraryLogPath(file_.c_str());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i) {
                // The remainder by 5 makes all four threads use the same five names, so the first
                // use of a name can happen on several threads at once.
                kyvcore::LogHelper("Thread" + std::to_string(i % 5), 3, "t.cpp", t).stream() << "line " << i;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(&kyvcore::Log::get("Thread1"), &kyvcore::Log::get("Thread1"));
    // Four threads times 50 statements: a line that was lost or broken in two would change the
    // count.
    EXPECT_EQ(Lines(ReadFile(file_)).size(), 200u);
}
