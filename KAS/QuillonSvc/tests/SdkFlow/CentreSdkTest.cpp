// The SDK flow of the running centre service ("QuillonSvc -csl") with an emulated spooler printer: the
// independent client's round trip and bad records on the printer's broker pipe.
#include "TestPaths.h"
#include "ChildProcess.h"
#include "TempMachineRoot.h"
#include "process_support/CentreProcess.h"
#include "../TestSupport.h"

#include "ExtCom/SDKComFlowSupervisor.h"
#include "platform/NamedPipe.h"
#include "platform/PipeClient.h"

#include <gtest/gtest.h>

namespace {

std::string ClientScript() {
    return kyvtest::TestPath("QUILLONSVC_SOURCE_DIR") + "/tests/SdkFlow/sdk_client.py";
}

TEST(QuillonCentreSdk, IndependentClientDrivesTheSupervisedPrinter) {
    kyvtest::TempMachineRoot root;
    centretest::EmulatedPrinter printer("Duvo Sdk Centre");
    ASSERT_TRUE(printer.Ok()) << printer.Error();
    centretest::CentreService::EnableDebugLog();
    centretest::CentreService centre;
    ASSERT_TRUE(centre.Start());
    const std::string id = centre.WaitForSupervision(printer.Name(), 30000);
    ASSERT_FALSE(id.empty()) << centre.DebugLog();
    const std::string pipe = centretest::CentreService::BrokerPipe(id);
    // The status manager offers the printer once it has taken it over.
    ASSERT_TRUE(quillontest::WaitUntil([&] { return centretest::CheckService(pipe) == 1; }, 30000))
        << centre.DebugLog();

    std::string socketPath;
    ASSERT_TRUE(platform::PipeSocketPath(pipe, &socketPath));
    std::string output;
    EXPECT_EQ(
        kyvtest::RunProgram("/usr/bin/python3", {ClientScript(), socketPath, "roundtrip", "2500"}, 60000, &output), 0)
        << output;
    // The write chain reached the printer as one whole command.
    std::string text;
    for (int i = 0; i < 2493; ++i) {
        text.push_back(static_cast<char>('a' + i % 26));
    }
    std::vector<kyvemu::EmulatorJournalEntry> entries;
    ASSERT_TRUE(printer.Control().Journal(&entries));
    size_t echoed = 0;
    for (const auto& entry : entries) {
        echoed += entry.kind == "command" && entry.text == "Echo;" + text ? 1 : 0;
    }
    EXPECT_EQ(echoed, 1u);
    output.clear();
    EXPECT_EQ(kyvtest::RunProgram("/usr/bin/python3", {ClientScript(), socketPath, "bad"}, 60000, &output), 0)
        << output;
    EXPECT_TRUE(centre.Running());
    EXPECT_EQ(centretest::CheckService(pipe), 1);
    EXPECT_EQ(centre.Stop(), 0);
}

} // namespace
