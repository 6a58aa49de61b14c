// The printer supervisor in process (build order, failure, second call) and the service program end to end:
// a spooler printer of the configured driver on a TCPMON.DLL port is supervised and served on its broker
// pipe, notification clients are accepted, and a stop ends every pipe within bounds.
#include "AppParam/AppParamManager.h"
#include "Printer/PrinterInstance.h"
#include "PrinterSupervisor/FactoryPrinterSupervisor.h"
#include "UnavailableSettingLibrary.h"
#include "TempMachineRoot.h"
#include "Utility/TextUtility.h"
#include "centrepipes/StoredPrinterId.h"
#include "tests/TestSupport.h"
#include "platform/PipeClient.h"
#include "platform/Text.h"
#include "platform/Registry.h"
#include "platform/Spooler.h"
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sys/resource.h>
#include <memory>

namespace spl = platform::spooler;
using quillontest::WaitUntil;

namespace {

constexpr const char* kDriver = "Kyvern Duvo Card Printer";

std::string PrinterId(const std::string& printer) {
    return utility::ToNarrowString(centrepipes::ReadStoredPrinterId(platform::Utf8ToUtf16(printer).c_str()).text);
}

std::unique_ptr<platform::PipeClient> Connect(const std::string& pipe, uint32_t first, int timeoutMs) {
    std::unique_ptr<platform::PipeClient> client;
    WaitUntil([&]() { return (client = platform::PipeClient::Open(pipe, 500)) != nullptr; }, timeoutMs);
    if (client) {
        client->SetReadMode(platform::PipeReadMode::Message);
        const uint8_t value[4] = {static_cast<uint8_t>(first), static_cast<uint8_t>(first >> 8), 0, 0};
        size_t moved = 0;
        client->Write(value, 4, &moved, 2000);
    }
    return client;
}

// One printer "Card" on a TCP port, with the parameters of an empty unique ID, in a machine root of its own.
class QuillonPrinterSupervisor : public ::testing::Test {
protected:
    void SetUp() override {
        // The printer does not answer: a failed status reading is not retried, so that a supervisor being torn
        // down does not wait for the reader's retry window.
        for (const char* value : {"SRMMTVFR1", "SRMMTVFR1NS"}) {
            ASSERT_EQ(platform::registry::SetDword(platform::registry::Root::LocalMachine,
                                                   "Software\\Kyvern Duvo Printer\\KyvQLS", value, 0),
                      platform::kErrorSuccess);
        }
        ASSERT_TRUE(params.Initialize({{u"AppUniqueID", u""}}));
    }
    static quillon::PrinterInfo CardInfo() {
        quillon::PrinterInfo info;
        info.portName = u"IP_127.0.0.1";
        info.portType = quillon::kPortTypeTcpIp;
        return info;
    }

    kyvtest::TempMachineRoot root;
    quillontest::CapturingLogger logger;
    quillon::AppParamManager params{&logger};
    quillon::UnavailableSettingLibrary settings;
    quillon::PrinterInstance instance{CardInfo(), u"Card", &logger, u"0123456789ABCDEF0123456789ABCDEF01234567",
                                      settings,   {}};
};

TEST_F(QuillonPrinterSupervisor, BuildsEveryManagerOnceAndServesTheBrokerPipe) {
    auto supervisor = quillon::FactoryPrinterSupervisor::Build(&logger, &params);
    ASSERT_TRUE(supervisor);
    ASSERT_TRUE(supervisor->Initialize(&instance));
    EXPECT_FALSE(supervisor->Initialize(&instance));
    EXPECT_TRUE(logger.Contains("[PrinterSupervisor] [Initializing] [pass] [Printer instance: \"Card\"]"));
    // An empty unique ID gives the internal pipe names without a suffix.
    EXPECT_TRUE(WaitUntil(
        [&]() { return logger.Contains("[PipeClient] [PIPE]") || logger.Contains("[LocNotSupervisor]"); }, 2000));
    auto client = Connect("\\\\.\\pipe\\ExtCom0123456789ABCDEF0123456789ABCDEF01234567", 1, 3000);
    ASSERT_TRUE(client);
    const auto started = std::chrono::steady_clock::now();
    supervisor.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    const std::vector<std::string> messages = logger.Messages();
    // Torn down broker first, local notification supervisor last.
    auto at = [&](const std::string& text) {
        for (size_t i = 0; i < messages.size(); ++i) {
            if (messages[i].find(text) != std::string::npos) {
                return i;
            }
        }
        return messages.size();
    };
    EXPECT_LT(at("[ExtComManager] [Destructing]"), at("[LocNotSupervisor] [Destructing]"));
    EXPECT_LT(at("[PrinterSupervisor] [Destructing]"), at("[ExtComManager] [Destructing]"));
}

long long ThreadCount() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Threads:", 0) == 0) {
            return std::atoll(line.c_str() + 8);
        }
    }
    return -1;
}

// The process's address space in bytes ("VmSize").
unsigned long long AddressSpace() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmSize:", 0) == 0) {
            return std::strtoull(line.c_str() + 7, nullptr, 10) * 1024ULL;
        }
    }
    return 0;
}

// A part that cannot start makes the whole supervisor give the printer up: every manager built so far is torn
// down at once, threads included, and the same supervisor serves the printer once it can. The parts are made to
// fail by the address space left to the process for their threads' stacks, from none upwards: each failed try
// leaves the stacks of the threads it did start for the next one, so the tries fail further and further on
// until everything starts. Run in a process of its own, whose stack cache is empty at the start.
TEST_F(QuillonPrinterSupervisor, DISABLED_PartsFailingOneAfterTheOther) {
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &saved), 0);
    const long long threads = ThreadCount();
    const unsigned long long base = AddressSpace();
    std::unique_ptr<quillon::IPrinterSupervisor> failed;
    int failures = 0;
    bool passed = false;
    constexpr unsigned long long kStep = 1ULL << 20;
    for (unsigned long long budget = 0; budget < 400 * kStep && !passed; budget += kStep) {
        SCOPED_TRACE(::testing::Message() << "address space left: " << (budget >> 20) << " MiB");
        auto supervisor = quillon::FactoryPrinterSupervisor::Build(&logger, &params);
        ASSERT_TRUE(supervisor);
        const size_t before = logger.Messages().size();
        rlimit tight = saved;
        tight.rlim_cur = base + budget;
        ASSERT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
        const auto started = std::chrono::steady_clock::now();
        passed = supervisor->Initialize(&instance);
        ASSERT_EQ(::setrlimit(RLIMIT_AS, &saved), 0);
        // A failed start gives up at once; the bound only tells a stuck wait from a machine that is busy.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        if (!passed) {
            ++failures;
            const std::vector<std::string> all = logger.Messages();
            EXPECT_TRUE(
                std::any_of(all.begin() + static_cast<std::ptrdiff_t>(before), all.end(), [](const std::string& line) {
                    return line.find("[PrinterSupervisor] [Initializing] [fail]") != std::string::npos;
                }));
            // A pipe listener's worker ends after its linger: the thread count comes back, on a busy machine
            // a moment later.
            EXPECT_TRUE(WaitUntil([&] { return ThreadCount() == threads; }, 10000))
                << "every thread of the parts built so far has ended: " << ThreadCount() << " for " << threads;
            failed = std::move(supervisor);
        }
        supervisor.reset();
        EXPECT_TRUE(WaitUntil([&] { return ThreadCount() == threads; }, 10000)) << ThreadCount() << " for " << threads;
    }
    EXPECT_TRUE(passed);
    EXPECT_GE(failures, 2);
    ASSERT_TRUE(failed);
    // Nothing is left half made: the supervisor that failed last takes the printer now.
    EXPECT_TRUE(failed->Initialize(&instance));
    failed.reset();
}

TEST_F(QuillonPrinterSupervisor, APartThatCannotStartTearsEverythingDown) {
    std::string output;
    const int code =
        kyvtest::RunProgram("/proc/self/exe",
                            {"--gtest_also_run_disabled_tests",
                             "--gtest_filter=QuillonPrinterSupervisor.DISABLED_PartsFailingOneAfterTheOther"},
                            240000, &output);
    EXPECT_EQ(code, 0) << output;
}

class QuillonServiceRun : public ::testing::Test {
protected:
    void SetUp() override {
        program_.WriteSampleSettings({{"AppUniqueID", "QPS"}});
        spl::DriverRecord driver;
        driver.name = kDriver;
        ASSERT_EQ(spl::AddDriverRecord(driver), 0u);
        spl::PortRecord port;
        port.name = "IP_127.0.0.1";
        port.monitor = spl::kMonitorTcp;
        port.address = "127.0.0.1:9100";
        ASSERT_EQ(spl::AddPortRecord(port), 0u);
        spl::PrinterRecord printer;
        printer.name = "Card A";
        printer.driver = kDriver;
        printer.port = "IP_127.0.0.1";
        printer.attributes |= spl::kAttributeEnableBidi;
        ASSERT_EQ(spl::AddPrinterRecord(printer), 0u);
    }
    kyvtest::TempMachineRoot root_;
    quillontest::ProgramFolder program_;
};

TEST_F(QuillonServiceRun, SupervisesTheSpoolerPrinterAndStopsEveryPipeOnStop) {
    quillontest::ConsoleChild child(program_.Program(), {"-csl"});
    // The connection manager starts 2500 ms after the notification side; its first pass runs at once.
    ASSERT_TRUE(WaitUntil([&]() { return !PrinterId("Card A").empty(); }, 10000));
    const std::string broker = "\\\\.\\pipe\\ExtCom" + PrinterId("Card A");
    auto refused = Connect(broker, 4, 5000);
    ASSERT_TRUE(refused);
    uint8_t buffer[968];
    size_t moved = 0;
    EXPECT_FALSE(refused->Read(buffer, 4, &moved, 3000));

    auto supervision = Connect("\\\\.\\pipe\\QUILLON_NOTIFICATIONQPS", 5, 5000);
    auto messages = Connect("\\\\.\\pipe\\QUILLON_NOTIFICATIONQPS", 2026, 5000);
    ASSERT_TRUE(supervision && messages);
    // An accepted client stays connected (a refused one would see its read end at once); what it reads are
    // the printer's supervision records, 968 bytes each. The result of the read that ended the reading.
    auto readRecords = [&](uint32_t timeoutMs) {
        while (supervision->Read(buffer, sizeof buffer, &moved, timeoutMs)) {
            EXPECT_EQ(moved, sizeof buffer);
        }
        return platform::GetLastError();
    };
    EXPECT_EQ(readRecords(300), platform::kErrorSemTimeout);
    auto sdk = Connect(broker, 2, 5000);
    ASSERT_TRUE(sdk);

    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(child.PressKey());
    int exitCode = -1;
    ASSERT_TRUE(child.Wait(15000, &exitCode));
    EXPECT_EQ(exitCode, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    uint32_t error = 0;
    EXPECT_FALSE(platform::PipeClient::Open(broker, 200, &error));
    EXPECT_FALSE(platform::PipeClient::Open("\\\\.\\pipe\\QUILLON_NOTIFICATIONQPS", 200, &error));
    EXPECT_NE(readRecords(2000), platform::kErrorSemTimeout) << "the pipe ended with the service";
}

} // namespace
