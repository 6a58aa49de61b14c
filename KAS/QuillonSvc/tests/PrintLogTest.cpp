/*
 * Checks how the print log settings turn into a file path, what the written lines look like, and
 * how a failed opening is reported. Each test fills an AppParam, converts it with
 * PrintLogOptionsOf and passes the result to PrintLogPath or OpenPrintLog. WritePrintLog takes no
 * handle, so the log has to be opened before the first line is written. The fixture gives each
 * test its own temporary folder and removes it afterwards.
 */
#include "Logger/PrintLog.h"

#include "AppParam/AppParam.h"

#include "TempMachineRoot.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <regex>
#include <unistd.h>

using quillon::AppParam;

namespace {

class QuillonSvcPrintLog : public ::testing::Test {
protected:
    void SetUp() override { folder_ = kyvtest::MakeTempFolder("quillonlog."); }
    void TearDown() override { kyvtest::RemoveTree(folder_); }
    std::string folder_;
};

} // namespace

TEST_F(QuillonSvcPrintLog, FolderIsRelativeToTheProgramOnlyWhenSaidSo) {
    quillontest::ScopedEnv programDir("KYVERN_PROGRAM_DIR", "/opt/kyvern/bin");
    AppParam param;
    EXPECT_EQ(utility::PrintLogPath(quillon::PrintLogOptionsOf(param)), "/opt/kyvern/bin/Log/Prnlog.log");
    // The backslash of the setting has to come out as a path separator: Logs\Print becomes
    // Logs/Print below the program folder.
    param.PrintLogOutputdir = "Logs\\Print";
    param.PrintLogFilename = "jobs.log";
    EXPECT_EQ(utility::PrintLogPath(quillon::PrintLogOptionsOf(param)), "/opt/kyvern/bin/Logs/Print/jobs.log");
    param.PrintLogIsRelativeOutputdir = "false";
    param.PrintLogOutputdir = "/var/log/kyvern";
    EXPECT_EQ(utility::PrintLogPath(quillon::PrintLogOptionsOf(param)), "/var/log/kyvern/jobs.log");
}

TEST_F(QuillonSvcPrintLog, WritesPatternLinesIntoAFolderItCreates) {
    AppParam param;
    param.PrintLogIsRelativeOutputdir = "false";
    // Neither a nor b exists yet, so the opening has to create both levels.
    param.PrintLogOutputdir = folder_ + "/a/b";
    param.PrintLogCompression = "false";
    std::string reason;
    ASSERT_TRUE(utility::OpenPrintLog(quillon::PrintLogOptionsOf(param), &reason)) << reason;
    utility::WritePrintLog(utility::kPrintLogHeader);
    utility::WritePrintLog(u"Spooler Open Session Request              >%s>%s>%d>%s>%s>>", u"Duvo", u"card.prn", 12,
                           u"HOST", u"anna");
    // The oversized text is not cut short: its line is still written, with the stamp and nothing
    // after it, which makes it the third line counted below.
    utility::WritePrintLog(std::u16string(2048, u'z').c_str()); // too long: an empty message

    std::vector<std::string> lines;
    for (const std::string& line : quillontest::ReadLines(folder_ + "/a/b/Prnlog.log")) {
        if (!line.empty() && line[0] != '#') { // the file channel's own rotation marker
            lines.push_back(line);
        }
    }
    ASSERT_EQ(lines.size(), 3u);
    const std::string pid = std::to_string(::getpid());
    // Matches date, time with milliseconds, one free field and this process's id, each closed by
    // >. What follows the match is the message alone.
    const std::regex stamp(R"(\d{4}-\d{2}-\d{2}>\d{2}:\d{2}:\d{2}\.\d{3}>[^>]+>)" + pid + ">");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(lines[0], match, stamp)) << lines[0];
    EXPECT_EQ(match.suffix().str(),
              "Message>Printer Name>Job Name>Job ID>Job Computer Name>Job User Name>Status>RawStatus");
    ASSERT_TRUE(std::regex_search(lines[1], match, stamp));
    EXPECT_EQ(match.suffix().str(), "Spooler Open Session Request              >Duvo>card.prn>12>HOST>anna>>");
    ASSERT_TRUE(std::regex_search(lines[2], match, stamp));
    EXPECT_EQ(match.suffix().str(), "");
}

TEST_F(QuillonSvcPrintLog, FolderThatCannotBeMadeFailsTheOpening) {
    // A regular file where a parent folder is needed makes the creation fail whatever rights the
    // test runs with.
    quillontest::WriteFile(folder_ + "/file", "not a folder");
    AppParam param;
    param.PrintLogIsRelativeOutputdir = "false";
    param.PrintLogOutputdir = folder_ + "/file/Log";
    std::string reason;
    EXPECT_FALSE(utility::OpenPrintLog(quillon::PrintLogOptionsOf(param), &reason));
    EXPECT_FALSE(reason.empty());
}
