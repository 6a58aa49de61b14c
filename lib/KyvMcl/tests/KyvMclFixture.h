#pragma once
// A running printer emulator in a private machine root, known to the spooler as kPrinterName (a TCP port on
// the emulator's address), with its control channel connected; stopped when the test ends. Devices opened
// through the fixture are closed with it.
#include "KyvMcl.h"

#include "TempMachineRoot.h"
#include "WaitUntil.h"
#include "emulator/EmulatorControl.h"
#include "emulator/EmulatorProcess.h"

#include "platform/MachineRoot.h"
#include "platform/Spooler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace kyvmcltest {

using kyvtest::WaitUntil;

constexpr const char kPrinterName[] = "KyvMcl Test Printer";
constexpr const char16_t kPrinterNameW[] = u"KyvMcl Test Printer";

using Clock = std::chrono::steady_clock;

inline long MsSince(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

inline std::string Command(const std::string& text) {
    return "\x1b" + text + "\r";
}

class KyvMclFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::PrepareMachineRoot());
        ASSERT_TRUE(emulator_.Start()) << emulator_.LastError();
        ASSERT_TRUE(control_.Connect(emulator_.ControlPath())) << control_.LastError();
        AddPrinter(kPrinterName, "IP_kyvmcl", emulator_.Address());
    }

    void TearDown() override {
        for (KyvMclDeviceHandle device : devices_) {
            KyvMcl_DeviceManager_CloseDevice(device);
        }
    }

    // A spooler printer on a TCP port with the given address.
    static void AddPrinter(const std::string& printer, const std::string& port, const std::string& address) {
        namespace sp = platform::spooler;
        sp::DriverRecord driver;
        driver.name = "Kyvern Test Driver";
        sp::DriverRecord existing;
        if (sp::GetDriverRecord(driver.name, &existing) != 0) {
            ASSERT_EQ(sp::AddDriverRecord(driver), 0u);
        }
        sp::PortRecord portRecord;
        portRecord.name = port;
        portRecord.monitor = sp::kMonitorTcp;
        portRecord.address = address;
        ASSERT_EQ(sp::AddPortRecord(portRecord), 0u);
        sp::PrinterRecord record;
        record.name = printer;
        record.driver = driver.name;
        record.port = port;
        ASSERT_EQ(sp::AddPrinterRecord(record), 0u) << printer;
    }

    // Opens a device on the test printer (or another name); closed at the end of the test.
    KyvMclDeviceHandle Open(const std::u16string& name = kPrinterNameW) {
        KyvMclDeviceHandle device = KyvMcl_DeviceManager_OpenDevice(name.c_str());
        EXPECT_NE(device, nullptr);
        devices_.push_back(device);
        return device;
    }

    // Closes a device now (and forgets it).
    void Close(KyvMclDeviceHandle device) {
        for (auto it = devices_.begin(); it != devices_.end(); ++it) {
            if (*it == device) {
                devices_.erase(it);
                break;
            }
        }
        KyvMcl_DeviceManager_CloseDevice(device);
    }

    // Sends a command text (framed here) and returns the answer; "<failed>" when the call failed.
    static std::string Send(KyvMclDeviceHandle device, const std::string& text, int timeoutMs = 3000) {
        const std::string command = Command(text);
        char answer[512];
        int length = -1;
        if (!KyvMcl_DeviceManager_SendCommand(device, command.data(), static_cast<int>(command.size()), answer,
                                              sizeof answer, &length, timeoutMs)) {
            return "<failed>";
        }
        return std::string(answer, static_cast<size_t>(length));
    }

    kyvemu::EmulatorState State() {
        kyvemu::EmulatorState state;
        EXPECT_TRUE(control_.State(&state)) << control_.LastError();
        return state;
    }

    // The journal's commands from fromSeq on, as texts.
    std::vector<std::string> CommandsSince(uint64_t fromSeq, uint64_t* next = nullptr) {
        std::vector<kyvemu::EmulatorJournalEntry> entries;
        EXPECT_TRUE(control_.Journal(&entries, fromSeq, next)) << control_.LastError();
        std::vector<std::string> texts;
        for (const auto& entry : entries) {
            if (entry.kind == "command") {
                texts.push_back(entry.text);
            } else if (entry.kind == "status") {
                texts.push_back("<status>");
            }
        }
        return texts;
    }

    uint64_t JournalEnd() {
        uint64_t next = 0;
        CommandsSince(0, &next);
        return next;
    }

    kyvtest::TempMachineRoot root_;
    kyvemu::EmulatorProcess emulator_;
    kyvemu::EmulatorControl control_;
    std::vector<KyvMclDeviceHandle> devices_;
};

} // namespace kyvmcltest
