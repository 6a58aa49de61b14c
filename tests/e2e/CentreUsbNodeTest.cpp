// The centre service supervising a printer on a USB port: the emulator's character node (a pseudo-terminal in
// raw mode) registered in the machine's device table, a spooler port of the USB monitor naming the device, the
// centre starting the printer and reading its status and information through the printer I/O library's node
// transport, an SDK client's session and command through the centre's broker, and jobs (raw, and a page drawn
// and rendered by the driver's filter) delivered through the same node under the centre's supervision. In both
// forms of the node: one channel, as a USB printer's node is (commands, replies and statuses on the node), and
// with a status node beside it.
#include "process_support/CentreProcess.h"
#include "process_support/SupervisionWait.h"
#include "ChildProcess.h"
#include "TempMachineRoot.h"
#include "TestPaths.h"
#include "WaitUntil.h"

#include "centrepipes/NotificationRecords.h"
#include "centrepipes/SDKComMessage.h"
#include "emulator/EmulatorControl.h"
#include "emulator/EmulatorProcess.h"

#include "platform/DevMode.h"
#include "platform/Devices.h"
#include "platform/Event.h"
#include "platform/Gdi.h"
#include "platform/NamedPipe.h"
#include "platform/PipeClient.h"
#include "platform/Spooler.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace spl = platform::spooler;
namespace dev = platform::devices;
using kyvtest::WaitUntil;

constexpr const char* kPrinter = "Duvo On USB";
constexpr const char* kPort = "USB001";
constexpr const char* kInstance = "USB\\VID_0F1A&PID_0002\\KYVEMU0001";

// The emulator with its character node (and, when asked for, its status node), plugged in as a USB printer:
// its device row (present, with the node), the port of the USB monitor naming the device instance, and the
// printer of the suite's driver, whose filter is the rendering engine.
class UsbNodePrinter {
public:
    UsbNodePrinter(const std::string& folder, bool statusNode) : node_(folder + "/usb-lp0") {
        kyvemu::EmulatorProcessOptions options;
        options.extraArgs = {"--usb-pty", node_};
        if (statusNode) {
            options.extraArgs.push_back("--usb-pty-status");
        }
        emulator_ = std::make_unique<kyvemu::EmulatorProcess>(options);
        if (!emulator_->Start()) {
            error_ = "emulator: " + emulator_->LastError() + " " + emulator_->ErrorOutput();
            return;
        }
        if (!control_.Connect(emulator_->ControlPath())) {
            error_ = "emulator control: " + control_.LastError();
            return;
        }
        dev::DeviceRecord device;
        device.instanceId = kInstance;
        device.hardwareId = "USB\\VID_0F1A&PID_0002&REV_0100";
        device.compatibleIds = {"USB\\Class_07&SubClass_01&Prot_02", "USB\\Class_07"};
        device.present = true;
        device.deviceNode = node_;
        spl::DriverRecord driver;
        driver.name = centretest::kSuiteDriver;
        driver.manufacturer = "Kyvern";
        driver.filter = kyvtest::BinDir() + "/DriverBench";
        driver.filterArguments = {"-filter"};
        driver.privateDevModeSize = 4;
        spl::PortRecord port;
        port.name = kPort;
        port.monitor = spl::kMonitorUsb;
        port.address = kInstance;
        spl::PrinterRecord printer;
        printer.name = kPrinter;
        printer.driver = driver.name;
        printer.port = kPort;
        printer.attributes |= spl::kAttributeEnableBidi;
        if (dev::SetDevice(device) != platform::kErrorSuccess || spl::AddDriverRecord(driver, true) != 0 ||
            spl::AddPortRecord(port, true) != 0 || spl::AddPrinterRecord(printer) != 0) {
            error_ = "the device table or the spooler refused a record";
        }
    }
    ~UsbNodePrinter() {
        spl::DeletePrinterRecord(kPrinter);
        if (emulator_) {
            emulator_->Stop(2000);
        }
    }

    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }
    const std::string& Node() const { return node_; }
    kyvemu::EmulatorControl& Control() { return control_; }
    std::vector<kyvemu::EmulatorJournalEntry> Journal() {
        std::vector<kyvemu::EmulatorJournalEntry> entries;
        control_.Journal(&entries);
        return entries;
    }

private:
    std::string node_;
    std::string error_;
    std::unique_ptr<kyvemu::EmulatorProcess> emulator_;
    kyvemu::EmulatorControl control_;
};

// A kind-2026 client of the centre's notification pipe: acknowledges each record and keeps the state codes
// of the state records (action 1) of one printer.
class StateClient {
public:
    StateClient(const std::string& pipe, const std::string& printerId) : printerId_(platform::Utf8ToUtf16(printerId)) {
        WaitUntil([&] { return (pipe_ = platform::PipeClient::Open(pipe, 500)) != nullptr; }, 10000);
        if (pipe_) {
            pipe_->SetReadMode(platform::PipeReadMode::Message);
            const uint8_t kind[4] = {0xEA, 0x07, 0, 0}; // 2026
            size_t moved = 0;
            pipe_->Write(kind, sizeof kind, &moved, 2000);
        }
    }
    bool Connected() const { return pipe_ != nullptr; }
    // Waits for a state record with that message code; true when one came within timeoutMs.
    bool WaitForState(int32_t messageId, int timeoutMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (pipe_ && std::chrono::steady_clock::now() < end) {
            std::vector<uint8_t> record(1024);
            size_t moved = 0;
            if (!pipe_->Read(record.data(), record.size(), &moved, 500)) {
                continue;
            }
            record.resize(moved);
            const uint8_t ack[4] = {1, 0, 0, 0};
            pipe_->Write(ack, sizeof ack, &moved, 2000);
            centrepipes::PMNotification state;
            if (centrepipes::PMNotification::Decode(record, &state) && state.actionId == 1 &&
                state.printerID == printerId_) {
                seen.push_back(state.messageID);
                if (state.messageID == messageId) {
                    return true;
                }
            }
        }
        return false;
    }
    std::vector<int32_t> seen;

private:
    std::u16string printerId_;
    std::unique_ptr<platform::PipeClient> pipe_;
};

std::string PrinterData(const std::string& value) {
    spl::PrinterDataValue data;
    if (spl::GetPrinterDataValue(kPrinter, "DsUser", value, &data) != platform::kErrorSuccess) {
        return std::string();
    }
    return std::string(data.data.begin(), data.data.end());
}

// A landscape card drawn with the GDI subset and printed through the spooler: the driver's filter renders it.
uint32_t PrintPage() {
    using namespace platform; // the GDI subset's names
    DevMode devMode = DefaultDevMode(kPrinter, 1, 4, {0, 0, 0, 0});
    devMode.publicPart.dmOrientation = DMORIENT_LANDSCAPE;
    std::vector<uint8_t> block(devMode.Size());
    DevModeToMemory(devMode, block.data());
    HDC dc =
        CreateDCW(u"WINSPOOL", Utf8ToUtf16(kPrinter).c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(block.data()));
    if (dc == nullptr) {
        return 0;
    }
    DOCINFOW info = {20, u"Quadrant card", nullptr, u"RAW", 0};
    BITMAPINFO quadrants{};
    quadrants.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> bits = {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0};
    const bool drawn =
        StartDocW(dc, &info) > 0 && StartPage(dc) > 0 &&
        StretchDIBits(dc, 0, 0, 1016, 648, 0, 0, 2, 2, bits.data(), &quadrants, DIB_RGB_COLORS, SRCCOPY) > 0 &&
        EndPage(dc) > 0 && EndDoc(dc) > 0;
    const uint32_t job = drawn ? GetPrintJobId(dc) : 0;
    DeleteDC(dc);
    return job;
}

// The jobs the printer stored whole.
size_t CompleteJobs(const std::vector<kyvemu::EmulatorJournalEntry>& entries, const std::string& part) {
    size_t count = 0;
    for (const auto& entry : entries) {
        count += entry.kind == "job" && entry.complete && entry.bytes.find(part) != std::string::npos ? 1 : 0;
    }
    return count;
}

std::string Printable(const std::vector<kyvemu::EmulatorJournalEntry>& entries) {
    std::string text;
    for (const auto& entry : entries) {
        text += entry.kind + " [" + entry.text + "] -> [" + entry.reply + "] link " + std::to_string(entry.link) + "\n";
    }
    return text;
}

// The two forms of the printer's node.
struct NodeForm {
    const char* name;
    bool statusNode;
};

void PrintTo(const NodeForm& form, std::ostream* out) {
    *out << form.name;
}

class CentreUsbNode : public testing::TestWithParam<NodeForm> {};

} // namespace

INSTANTIATE_TEST_SUITE_P(Forms, CentreUsbNode,
                         testing::Values(NodeForm{"OneChannel", false}, NodeForm{"WithStatusNode", true}),
                         [](const testing::TestParamInfo<NodeForm>& form) { return std::string(form.param.name); });

TEST_P(CentreUsbNode, TheCentreSupervisesAndPrintsThroughTheEmulatorsCharacterNode) {
    kyvtest::TempMachineRoot root;
    centretest::CentreService::EnableDebugLog();
    UsbNodePrinter printer(root.Path(), GetParam().statusNode);
    ASSERT_TRUE(printer.Ok()) << printer.Error();
    struct stat info {};
    ASSERT_EQ(::stat(printer.Node().c_str(), &info), 0);
    ASSERT_TRUE(S_ISCHR(info.st_mode)) << "the printer's node is a character device";
    EXPECT_EQ(::access((printer.Node() + "-status").c_str(), F_OK) == 0, GetParam().statusNode);

    centretest::CentreService centre;
    ASSERT_TRUE(centre.Start());
    const std::string id = centretest::WaitSupervised(kPrinter, 30000);
    ASSERT_NE(id, "") << centre.DebugLog();
    // The centre takes the printer for a USB printer (port type 1) and has its status: online, under active
    // supervision.
    EXPECT_EQ(PrinterData("PrinterPortType"), std::string("\x01\0\0\0", 4));
    ASSERT_TRUE(WaitUntil(
        [&] {
            auto offline = platform::Event::Open("Local\\OFFLINE" + id);
            auto notSupervised = platform::Event::Open("Local\\SUPENABLED" + id);
            return offline && notSupervised && !offline->IsSignalled() && !notSupervised->IsSignalled();
        },
        30000))
        << Printable(printer.Journal()) << centre.DebugLog();
    // The printer was started: its PC ID set within the start's session.
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::string log = centre.DebugLog();
            return log.find("[PrinterInit] [Set PCID] [pass]") != std::string::npos &&
                   log.find("[PrinterInit] [pass]") != std::string::npos;
        },
        30000))
        << centre.DebugLog();

    // What it read through the node is published: the printer's serial number read, the information group
    // stored.
    std::string serial;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const auto& entry : printer.Journal()) {
                if (entry.kind == "command" && entry.text == "Rsn" && entry.answered) {
                    serial = entry.reply;
                }
            }
            return !serial.empty() && !PrinterData("UIPrinterInfo").empty();
        },
        30000))
        << "serial \"" << serial << "\"\n"
        << Printable(printer.Journal());

    // A state change is followed: ready, cover open, ready again.
    StateClient states(centre.NotificationPipe(), id);
    ASSERT_TRUE(states.Connected());
    ASSERT_TRUE(states.WaitForState(203, 15000)) << centre.DebugLog();
    ASSERT_TRUE(printer.Control().SetFlag("cover_open", true));
    EXPECT_TRUE(states.WaitForState(233, 15000)) << centre.DebugLog();
    ASSERT_TRUE(printer.Control().SetFlag("cover_open", false));
    EXPECT_TRUE(states.WaitForState(203, 15000)) << centre.DebugLog();

    // An SDK client through the centre's broker: the status, a session of its own, a command written and its
    // reply read in pieces, the session closed.
    const std::string pipe = centretest::CentreService::BrokerPipe(id);
    ASSERT_TRUE(WaitUntil([&] { return centretest::CheckService(pipe) == 1; }, 30000)) << centre.DebugLog();
    std::string socketPath;
    ASSERT_TRUE(platform::PipeSocketPath(pipe, &socketPath));
    std::string output;
    EXPECT_EQ(kyvtest::RunProgram("/usr/bin/python3",
                                  {kyvtest::TestPath("SDK_CLIENT"), socketPath, "roundtrip", "2500"}, 90000, &output),
              0)
        << output << centre.DebugLog();
    size_t echoed = 0;
    for (const auto& entry : printer.Journal()) {
        echoed += entry.kind == "command" && entry.text.rfind("Echo;abcdefgh", 0) == 0 && entry.answered ? 1 : 0;
    }
    EXPECT_EQ(echoed, 1u) << Printable(printer.Journal());

    // A raw job: delivered through the node under the centre's supervision, stored whole by the printer.
    const std::string text = "\x1b"
                             "Echo;job\r<HEADER><DOC Duplex=0><DUVO><BINARY Size=4>card</BINARY></DUVO>"
                             "</DOC><END>";
    uint32_t job = 0;
    ASSERT_EQ(spl::SubmitRawJob(kPrinter, "card.prn", std::vector<uint8_t>(text.begin(), text.end()), &job),
              platform::kErrorSuccess);
    std::string message;
    EXPECT_TRUE(centretest::WaitJobPrinted(job, kPrinter, 60000, &message)) << message << "\n" << centre.DebugLog();
    std::vector<kyvemu::EmulatorJournalEntry> entries;
    EXPECT_TRUE(printer.Control().WaitForJournal(
        [&](const std::vector<kyvemu::EmulatorJournalEntry>& seen) {
            return CompleteJobs(seen, "<BINARY Size=4>card") == 1;
        },
        15000, &entries))
        << Printable(entries);
    // The centre held the job's session on the printer while the job went through (the checkpoints' session).
    bool jobSession = false;
    for (const auto& entry : entries) {
        jobSession = jobSession || (entry.kind == "command" && entry.text == "Psid;2" && entry.reply == "OK");
    }
    EXPECT_TRUE(jobSession) << Printable(entries);

    // A page: rendered by the driver's filter, its stream delivered through the node.
    const uint32_t page = PrintPage();
    ASSERT_NE(page, 0u) << platform::GetLastError();
    EXPECT_TRUE(centretest::WaitJobPrinted(page, kPrinter, 60000, &message)) << message << "\n" << centre.DebugLog();
    EXPECT_TRUE(printer.Control().WaitForJournal(
        [&](const std::vector<kyvemu::EmulatorJournalEntry>& seen) { return CompleteJobs(seen, "<HEADER>") == 2; },
        15000, &entries))
        << Printable(entries);
    EXPECT_EQ(centre.Stop(), 0);
}
