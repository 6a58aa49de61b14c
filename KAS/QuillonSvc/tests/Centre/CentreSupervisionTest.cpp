// The centre service as a real process in the console, with spooler printers on emulators: which printers it
// supervises and when, the tear-down of a removed printer, the stop with many printers, and each printer's
// broker pipe seen by clients from outside.
#include "LineChild.h"

#include "process_support/CentreProcess.h"
#include "process_support/SupervisionWait.h"
#include "TempMachineRoot.h"
#include "TestSupport.h"

#include "platform/NamedPipe.h"
#include "platform/PipeClient.h"
#include "platform/WinError.h"
#include "centrepipes/LittleEndian.h"

#include <gtest/gtest.h>

#include <chrono>
#include <dirent.h>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using centretest::CentreService;
using centretest::EmulatedPrinter;
using centretest::PrinterOptions;
using quillontest::WaitUntil;

namespace {

using Clock = std::chrono::steady_clock;

long MsSince(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

size_t CountEntries(const std::string& folder) {
    size_t count = 0;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            count += entry->d_name[0] != '.' ? 1 : 0;
        }
        ::closedir(dir);
    }
    return count;
}

size_t CountOccurrences(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

// Opens the printer's broker pipe as the suite's clients do: between the end of one connection and the next
// instance the pipe may be absent or busy for a moment, so it is tried again (waiting for an instance when
// busy), for 5 s at most.
std::unique_ptr<platform::PipeClient> OpenBroker(const std::string& printerId, uint32_t* error) {
    std::unique_ptr<platform::PipeClient> client;
    WaitUntil(
        [&] {
            client = platform::PipeClient::Open(CentreService::BrokerPipe(printerId), 5000, error);
            if (!client && *error == platform::kErrorFileNotFound) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                return false;
            }
            if (!client && *error == platform::kErrorPipeBusy) {
                platform::WaitNamedPipe(CentreService::BrokerPipe(printerId), 3000);
                return false;
            }
            return true;
        },
        5000);
    return client;
}

// A broker client: connected, message read mode, its flow number written. Null when the pipe did not open.
std::unique_ptr<platform::PipeClient> OpenFlow(const std::string& printerId, uint32_t flow) {
    uint32_t error = 0;
    std::unique_ptr<platform::PipeClient> client = OpenBroker(printerId, &error);
    if (!client || !client->SetReadMode(platform::PipeReadMode::Message)) {
        ADD_FAILURE() << "flow " << flow << ": the broker pipe did not open (" << error << ")";
        return nullptr;
    }
    const auto value = centrepipes::Le32Bytes(static_cast<int32_t>(flow));
    size_t moved = 0;
    if (!client->Write(value.data(), value.size(), &moved, 2000) || moved != value.size()) {
        ADD_FAILURE() << "flow " << flow << ": the flow number did not go (" << platform::GetLastError() << ")";
        return nullptr;
    }
    return client;
}

// The broker pipe of a supervised printer answers again within a moment (between two connections its next
// instance may not listen yet).
bool StillSupervised(const std::string& printerId) {
    return WaitUntil([&] { return centretest::BrokerListens(printerId); }, 2000);
}

} // namespace

TEST(CentreSupervision, PrintersOfTheDriversOnUsablePortsAreSupervisedTogetherAndTornDownWhenRemoved) {
    kyvtest::TempMachineRoot root;
    CentreService::EnableDebugLog();
    EmulatedPrinter first("Centre First");
    EmulatedPrinter second("Centre Second");
    PrinterOptions otherDriver;
    otherDriver.driver = "Other Maker Card Printer";
    EmulatedPrinter foreign("Centre Foreign Driver", otherDriver);
    PrinterOptions parallel;
    parallel.portMonitor = "Local Port";
    parallel.portName = "LPT1:";
    EmulatedPrinter onParallel("Centre Parallel Port", parallel);
    PrinterOptions lowerUsb;
    lowerUsb.portMonitor = "USB Monitor";
    lowerUsb.portName = "usb001";
    EmulatedPrinter onLowerUsb("Centre Lower Usb", lowerUsb);
    for (EmulatedPrinter* printer : {&first, &second, &foreign, &onParallel, &onLowerUsb}) {
        ASSERT_TRUE(printer->Ok()) << printer->Error();
    }

    CentreService centre;
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(centre.Start());
    std::string firstId;
    std::string secondId;
    long firstAt = -1;
    long secondAt = -1;
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (firstAt < 0 && centretest::BrokerListens(CentreService::StoredPrinterId(first.Name()))) {
                firstId = CentreService::StoredPrinterId(first.Name());
                firstAt = MsSince(start);
            }
            if (secondAt < 0 && centretest::BrokerListens(CentreService::StoredPrinterId(second.Name()))) {
                secondId = CentreService::StoredPrinterId(second.Name());
                secondAt = MsSince(start);
            }
            return firstAt >= 0 && secondAt >= 0;
        },
        15000))
        << centre.DebugLog();
    std::cout << "supervised after " << firstAt << " ms and " << secondAt << " ms\n";
    // The service waits 2500 ms before its first pass; one pass finds both.
    EXPECT_LT(std::abs(firstAt - secondAt), 3000);
    EXPECT_LT(std::max(firstAt, secondAt), 2500 + 3000 + 1500);
    EXPECT_EQ(firstId.size(), 40u);
    EXPECT_NE(firstId, secondId);

    // Another pass later the others are still not supervised: no printer ID was ever stored for them. A printer
    // added now is taken up by a later pass, which has seen the others as well.
    EmulatedPrinter later("Centre Later");
    ASSERT_TRUE(later.Ok()) << later.Error();
    ASSERT_TRUE(WaitUntil([&] { return centretest::BrokerListens(CentreService::StoredPrinterId(later.Name())); },
                          3000 + 3000 + 1500))
        << centre.DebugLog();
    for (EmulatedPrinter* ignored : {&foreign, &onParallel, &onLowerUsb}) {
        EXPECT_EQ(CentreService::StoredPrinterId(ignored->Name()), "") << ignored->Name();
    }

    // A printer removed from the spooler loses its supervisor (and broker pipe) within a pass; the other stays.
    ASSERT_TRUE(first.Remove());
    EXPECT_TRUE(centretest::WaitUnsupervised(firstId, 3000 + 1500));
    EXPECT_TRUE(StillSupervised(secondId)) << centre.DebugLog();
    EXPECT_EQ(centre.Stop(), 0);
    EXPECT_FALSE(centretest::BrokerListens(secondId));
}

TEST(CentreSupervision, StoppingWithThirtyTwoPrintersTakesAboutOneStopBound) {
    kyvtest::TempMachineRoot root;
    CentreService::EnableDebugLog();
    std::vector<std::unique_ptr<EmulatedPrinter>> printers;
    for (int i = 0; i < 32; ++i) {
        printers.push_back(std::make_unique<EmulatedPrinter>("Centre Many " + std::to_string(i)));
        ASSERT_TRUE(printers.back()->Ok()) << printers.back()->Error();
    }
    CentreService centre;
    ASSERT_TRUE(centre.Start());
    std::vector<std::string> ids;
    for (const auto& printer : printers) {
        ids.push_back(centretest::WaitSupervised(printer->Name(), 30000));
        ASSERT_NE(ids.back(), "") << printer->Name() << "\n" << centre.DebugLog();
    }
    // The printers are torn down side by side, each within the 15000 ms bound of one stop.
    const Clock::time_point stopping = Clock::now();
    EXPECT_EQ(centre.Stop(40000), 0);
    const long stopMs = MsSince(stopping);
    std::cout << "stop with 32 printers: " << stopMs << " ms\n";
    RecordProperty("stop_ms_32_printers", std::to_string(stopMs));
    EXPECT_LT(stopMs, 15000 + 5000);
    for (const auto& id : ids) {
        EXPECT_FALSE(centretest::BrokerListens(id));
    }
}

TEST(CentreSupervision, BrokerPipeServesFlowsOneAndTwoOnlyAndClientsLeaveNothingBehind) {
    kyvtest::TempMachineRoot root;
    CentreService::EnableDebugLog();
    EmulatedPrinter printer("Centre Broker");
    ASSERT_TRUE(printer.Ok()) << printer.Error();
    CentreService centre;
    ASSERT_TRUE(centre.Start());
    const std::string id = centretest::WaitSupervised(printer.Name(), 15000);
    ASSERT_NE(id, "") << centre.DebugLog();

    // Flows 1 and 2 get their flow, which waits for the client's first record: the connection stays open.
    for (uint32_t flow : {1u, 2u}) {
        std::unique_ptr<platform::PipeClient> client = OpenFlow(id, flow);
        ASSERT_TRUE(client) << flow;
        uint8_t buffer[64];
        size_t moved = 0;
        EXPECT_FALSE(client->Read(buffer, sizeof buffer, &moved, 1000));
        EXPECT_EQ(platform::GetLastError(), platform::kErrorSemTimeout) << "flow " << flow;
    }
    const std::string log = centre.DebugLog();
    EXPECT_NE(log.find("[LMComFlowSupervisor] [Creating]"), std::string::npos);
    EXPECT_NE(log.find("[SDKComFlowSupervisor] [Creating]"), std::string::npos);

    // Any other flow number is closed at once and builds no flow.
    auto brokerFlows = [&] {
        const std::string text = centre.DebugLog();
        return CountOccurrences(text, "[LMComFlowSupervisor] [Creating]") +
               CountOccurrences(text, "[SDKComFlowSupervisor] [Creating]");
    };
    const size_t flowsBefore = brokerFlows();
    for (uint32_t flow : {0u, 3u, 4u, 5u, 6u, 7u, 2026u}) {
        std::unique_ptr<platform::PipeClient> client = OpenFlow(id, flow);
        ASSERT_TRUE(client) << flow << "\n" << centre.DebugLog();
        const Clock::time_point asked = Clock::now();
        uint8_t buffer[64];
        size_t moved = 0;
        EXPECT_FALSE(client->Read(buffer, sizeof buffer, &moved, 5000)) << flow;
        EXPECT_EQ(platform::GetLastError(), platform::kErrorBrokenPipe) << "flow " << flow;
        EXPECT_LT(MsSince(asked), 1000) << "flow " << flow;
    }
    EXPECT_EQ(brokerFlows(), flowsBefore);

    // Many clients that come and go (with a served flow, a refused one, or without a word) leave no pipe
    // instance, thread or descriptor behind once the clean-up has run.
    const std::string proc = "/proc/" + std::to_string(centre.Pid());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const size_t threads = CountEntries(proc + "/task");
    const size_t fds = CountEntries(proc + "/fd");
    for (int round = 0; round < 40; ++round) {
        for (uint32_t flow : {1u, 2u, 9u}) {
            EXPECT_TRUE(OpenFlow(id, flow)) << round;
        }
        uint32_t error = 0;
        EXPECT_TRUE(OpenBroker(id, &error)) << round << ": " << error;
    }
    EXPECT_TRUE(
        WaitUntil([&] { return CountEntries(proc + "/task") <= threads && CountEntries(proc + "/fd") <= fds; }, 10000))
        << "threads " << threads << " -> " << CountEntries(proc + "/task") << ", fds " << fds << " -> "
        << CountEntries(proc + "/fd");
    // And the pipe still serves the next client.
    EXPECT_TRUE(StillSupervised(id));
    EXPECT_TRUE(OpenFlow(id, 2));
    EXPECT_EQ(centre.Stop(), 0);
}
