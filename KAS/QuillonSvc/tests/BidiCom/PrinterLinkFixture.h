#pragma once
// What the printer-link tests share: a private machine root, an emulated printer registered as a spooler
// printer (TCP port with the emulator's address), the printer's PrinterInstance, tuning values the test sets,
// and small helpers. Header-only so that each component's test program includes it.
#include "AppParam/IAppParamManager.h"
#include "BidiCom/LowComLayer.h"
#include "BidiCom/PrinterCommand.h"
#include "Printer/PrinterInstance.h"
#include "UnavailableSettingLibrary.h"
#include "TempMachineRoot.h"
#include "../TestSupport.h"
#include "Utility/TextUtility.h"

#include "emulator/EmulatorControl.h"
#include "emulator/EmulatorProcess.h"
#include "platform/Spooler.h"
#include "platform/WinError.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quillontest {

// Application parameters a test changes as it goes (the status reader asks for a copy every time).
class TestAppParams : public quillon::IAppParamManager {
public:
    bool Initialize(const utility::DataMapW&) override { return true; }
    quillon::AppParam GetAppParam() const override {
        std::lock_guard<std::mutex> guard(mutex_);
        return param_;
    }
    void Set(const quillon::AppParam& param) {
        std::lock_guard<std::mutex> guard(mutex_);
        param_ = param;
    }

private:
    mutable std::mutex mutex_;
    quillon::AppParam param_;
};

inline int64_t ElapsedMs(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// The messages of a logger, one a line, for a failure message.
inline std::string Dump(const CapturingLogger& logger) {
    std::string text;
    for (const std::string& line : logger.Messages()) {
        text += line + "\n";
    }
    return text;
}

class PrinterLinkFixture : public ::testing::Test {
protected:
    static constexpr const char* kDriver = "Kyvern Duvo Card Printer";
    static constexpr const char* kPort = "IP_EMU";
    static constexpr const char* kPrinter = "Duvo Link";

    void SetUp() override {
        ASSERT_TRUE(emulator_.Start()) << emulator_.LastError();
        ASSERT_TRUE(control_.Connect(emulator_.ControlPath())) << control_.LastError();
        namespace spl = platform::spooler;
        spl::DriverRecord driver;
        driver.name = kDriver;
        ASSERT_EQ(spl::AddDriverRecord(driver), platform::kErrorSuccess);
        spl::PortRecord port;
        port.name = kPort;
        port.monitor = spl::kMonitorTcp;
        port.address = emulator_.Address();
        ASSERT_EQ(spl::AddPortRecord(port), platform::kErrorSuccess);
        spl::PrinterRecord printer;
        printer.name = kPrinter;
        printer.driver = kDriver;
        printer.port = kPort;
        ASSERT_EQ(spl::AddPrinterRecord(printer), platform::kErrorSuccess);

        quillon::PrinterInfo info;
        info.driverType = 3;
        info.portName = utility::ToWideString(kPort);
        info.portType = quillon::kPortTypeTcpIp;
        info.supervisionFlag = 0x800;
        instance_ = std::make_unique<quillon::PrinterInstance>(
            info, utility::ToWideString(kPrinter), &logger_, u"0123456789ABCDEF0123456789ABCDEF01234567", settings_,
            quillon::RibbonListBuilder([](const std::wstring&) { return nullptr; }));
    }

    // Short spacing and windows so that the timing rules show in milliseconds.
    void SetTuning(int32_t pauseMs, int32_t fr1, int32_t fr2, int32_t fr1ns = 24, int32_t fr2ns = 32) {
        quillon::AppParam param;
        param.SRMMTVP = pauseMs;
        param.SRMMTVFR1 = fr1;
        param.SRMMTVFR2 = fr2;
        param.SRMMTVFR1NS = fr1ns;
        param.SRMMTVFR2NS = fr2ns;
        params_.Set(param);
    }

    // Sends a command over its own link (as another program would) and gives the reply text.
    std::string SendOwn(const std::string& text) {
        quillon::LowComLayer link(instance_.get(), nullptr);
        quillon::ComRequest request;
        if (link.Open(&request) == 0) {
            return "<no link>";
        }
        uint8_t command[quillon::kCommandBufferSize] = {};
        const size_t length = quillon::FormatCommand(text, command);
        if (length == 0 || link.Write(&request, command, static_cast<uint32_t>(length)) == 0) {
            return "<no write>";
        }
        uint8_t reply[quillon::kReplyBufferSize] = {};
        uint32_t replyLength = 0;
        if (link.Read(&request, reply, sizeof(reply), &replyLength) == 0) {
            return "<no reply>";
        }
        return std::string(reinterpret_cast<const char*>(reply), replyLength);
    }

    int PrinterSession() {
        kyvemu::EmulatorState state;
        return control_.State(&state) ? state.session : -1;
    }

    size_t CountJournal(const std::string& kind, const std::string& text = std::string()) {
        std::vector<kyvemu::EmulatorJournalEntry> entries;
        if (!control_.Journal(&entries)) {
            return 0;
        }
        size_t n = 0;
        for (const auto& entry : entries) {
            if (entry.kind == kind && (text.empty() || entry.text == text)) {
                ++n;
            }
        }
        return n;
    }

    kyvtest::TempMachineRoot root_;
    kyvemu::EmulatorProcess emulator_;
    kyvemu::EmulatorControl control_;
    CapturingLogger logger_;
    quillon::UnavailableSettingLibrary settings_;
    TestAppParams params_;
    std::unique_ptr<quillon::PrinterInstance> instance_;
};

} // namespace quillontest
