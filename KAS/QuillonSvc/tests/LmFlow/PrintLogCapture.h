#pragma once
// The print log of this test program: opened once in a temporary folder (one print log a process), and the
// messages of one job read back from it.
#include "AppParam/AppParam.h"
#include "Logger/PrintLog.h"
#include "TempMachineRoot.h"
#include "../TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace flowtest {

class PrintLogEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        folder_ = kyvtest::MakeTempFolder("lmflow-printlog");
        quillon::AppParam param;
        param.PrintLogIsRelativeOutputdir = "false";
        param.PrintLogOutputdir = folder_;
        param.PrintLogCompression = "false";
        std::string reason;
        ASSERT_TRUE(utility::OpenPrintLog(quillon::PrintLogOptionsOf(param), &reason)) << reason;
        path_ = utility::PrintLogPath(quillon::PrintLogOptionsOf(param));
    }
    void TearDown() override { kyvtest::RemoveTree(folder_); }

    static std::string Path() { return path_; }

private:
    std::string folder_;
    static inline std::string path_;
};

// The print-log lines of one job ID on the printer, in file order, as "message>status" (the message text
// with its padding, the status column).
inline std::vector<std::string> JobLines(const std::string& printer, uint32_t jobId) {
    std::vector<std::string> messages;
    for (const std::string& line : quillontest::ReadLines(PrintLogEnvironment::Path())) {
        // date>time>node>pid>TEXT>printer>document>job>machine>user>STATUS>
        const std::vector<std::string> fields = quillontest::PrintLogFields(line);
        if (fields.size() >= 11 && fields[5] == printer && fields[7] == std::to_string(jobId)) {
            messages.push_back(fields[4] + ">" + fields[10]);
        }
    }
    return messages;
}

} // namespace flowtest
