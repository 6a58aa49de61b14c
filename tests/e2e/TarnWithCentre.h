#pragma once
// The framework service in the console beside a running centre service: its configuration names the centre's
// notification pipe (unique ID included) for both notification clients, and its own request pipe. Requests go
// over the pipe. Beside it, the centre service supervising one emulated printer. Header only.
#include "TarnSvcTestSupport.h"
#include "process_support/CentreProcess.h"

#include "ChildProcess.h"
#include "TempMachineRoot.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace centrefake {

// The centre service in the console, with its debug log, supervising one emulated printer, all in a machine root
// of the test's own. Set what the centre's children need in the environment before creating it.
class CentreWithPrinter {
public:
    explicit CentreWithPrinter(const std::string& printerName) : printer_(printerName) {}

    // Starts the centre and waits up to 20 s until it supervises the printer (its ID then has 40 characters).
    ::testing::AssertionResult Start() {
        if (!printer_.Ok()) {
            return ::testing::AssertionFailure() << printer_.Error();
        }
        centretest::CentreService::EnableDebugLog();
        if (!centre_.Start()) {
            return ::testing::AssertionFailure() << "the centre service did not start";
        }
        printerId_ = centre_.WaitForSupervision(printer_.Name(), 20000);
        if (printerId_.size() != 40) {
            return ::testing::AssertionFailure() << "printer ID \"" << printerId_ << "\"\n" << centre_.DebugLog();
        }
        return ::testing::AssertionSuccess();
    }
    // Waits up to 30 s until the centre's status manager has set the printer up (it holds the printer's session
    // until then), successfully or not.
    ::testing::AssertionResult WaitForSetUp() {
        const bool done = tarntest::WaitUntil(
            [&] {
                const std::string log = centre_.DebugLog();
                return log.find("[Set PC Mode] [pass]") != std::string::npos ||
                       log.find("[Set PC Mode] [fail]") != std::string::npos;
            },
            30000);
        return done ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << centre_.DebugLog();
    }

    centretest::EmulatedPrinter& Printer() { return printer_; }
    centretest::CentreService& Centre() { return centre_; }
    const std::string& PrinterId() const { return printerId_; }

private:
    kyvtest::TempMachineRoot root_;
    centretest::EmulatedPrinter printer_;
    centretest::CentreService centre_;
    std::string printerId_;
};

class TarnWithCentre {
public:
    TarnWithCentre(const std::string& centreUniqueId, std::map<std::string, std::string> settings = {})
        : pipeName_("TarnCentreTest" + std::to_string(::getpid()) + "_" + std::to_string(++Counter())) {
        settings.emplace("TarnServerManager.serveraddress", pipeName_);
        settings.emplace("ServiceSupervisionManager.serveraddress", "QUILLON_NOTIFICATION");
        settings.emplace("ServiceSupervisionManager.uniqueid", centreUniqueId);
        settings.emplace("ServiceSupervisionManager.cntpollingintervalqlui", "200");
        settings.emplace("DeviceNotificationManager.serveraddress", "QUILLON_NOTIFICATION");
        settings.emplace("DeviceNotificationManager.uniqueid", centreUniqueId);
        settings.emplace("DeviceNotificationManager.cntpollinginterval", "200");
        folder_ = std::make_unique<tarntest::ProgramFolder>(settings);
        process_ = std::make_unique<kyvtest::ChildProcess>(folder_->Program(), std::vector<std::string>{"/consoleMode"},
                                                           folder_->Environment());
    }
    ~TarnWithCentre() { Stop(); }

    bool Connect(int timeoutMs = 10000) { return client_.Open("\\\\.\\pipe\\" + pipeName_, timeoutMs); }
    // One request; the answer text ("" when none came).
    std::string Call(const std::string& method, const std::string& params, int timeoutMs = 40000) {
        const std::string request =
            R"({"jsonrpc":"2.0","method":")" + method + R"(","params":)" + params + R"(,"id":"1"})";
        return client_.Call(request, timeoutMs);
    }
    int Stop() {
        if (!process_) {
            return -1;
        }
        process_->Kill(SIGTERM);
        int code = -1;
        process_->Wait(15000, &code);
        process_.reset();
        return code;
    }

    static std::string Result(const std::string& text) {
        return R"({"jsonrpc":"2.0","result":")" + text + R"(","id":"1"})";
    }
    static std::string Error(int code, const std::string& message) {
        return R"({"jsonrpc":"2.0","error":{"code":)" + std::to_string(code) + R"(,"message":")" + message +
               R"("},"id":"1"})";
    }

private:
    static int& Counter() {
        static int counter = 0;
        return counter;
    }

    std::string pipeName_;
    std::unique_ptr<tarntest::ProgramFolder> folder_;
    std::unique_ptr<kyvtest::ChildProcess> process_;
    tarntest::PipeRpcClient client_;
};

} // namespace centrefake
