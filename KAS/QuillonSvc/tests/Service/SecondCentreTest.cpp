// A second centre service on a machine where one runs: it refuses to start, says why and ends with a failure,
// and the first one serves on.
#include "ChildProcess.h"
#include "TempMachineRoot.h"
#include "TestSupport.h"
#include "platform/NamedPipe.h"
#include "process_support/CentreProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

TEST(QuillonSvcSecondCentre, RefusesToStartAndTheFirstServesOn) {
    kyvtest::TempMachineRoot root;
    centretest::CentreService::EnableDebugLog();
    centretest::EmulatedPrinter printer("Second Centre Printer");
    ASSERT_TRUE(printer.Ok()) << printer.Error();
    centretest::CentreService first;
    ASSERT_TRUE(first.Start());
    const std::string id = first.WaitForSupervision(printer.Name(), 15000);
    ASSERT_EQ(id.size(), 40u) << first.DebugLog();

    // The same program with the same settings on the same machine root; its standard error is read with its
    // output.
    std::string output;
    const std::string program = first.ProgramFolder() + "/QuillonSvc";
    EXPECT_EQ(kyvtest::RunProgram("/bin/sh", {"-c", "exec \"$0\" -csl 2>&1 </dev/null", program}, 30000, &output), 1);
    const std::string refusal = "another centre service is already running on this machine (process " +
                                std::to_string(first.Pid()) + "); this one does not start";
    EXPECT_NE(output.find("QuillonSvc: " + refusal), std::string::npos) << output;
    EXPECT_NE(first.DebugLog().find("[ERROR  ] [Service] [Starting] [fail] [" + refusal + "] {RunConsole}"),
              std::string::npos);

    // The first one's pipes still listen, it wrote the only start line of the print log, and it ends as usual.
    EXPECT_TRUE(centretest::CentreService::IsSupervised(id));
    EXPECT_TRUE(platform::WaitNamedPipe(first.NotificationPipe(), 1000));
    const std::vector<std::string> printLog = quillontest::ReadLines(first.ProgramFolder() + "/Log/Prnlog.log");
    EXPECT_EQ(std::count_if(
                  printLog.begin(), printLog.end(),
                  [](const std::string& line) { return line.find("Starting Quillon Service") != std::string::npos; }),
              1);
    EXPECT_EQ(first.Stop(), 0);
}
