#pragma once
// A private machine root with the emulator's printer registered with the spooler as "Duvo" (the sample
// driver, a TCP/IP port on the emulator's address) and, on request, its PrinterID.
#include "SpoolerPrinter.h"
#include "TempMachineRoot.h"

#include <emulator/EmulatorControl.h>
#include <emulator/EmulatorProcess.h>
#include <platform/Spooler.h>
#include <platform/Text.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

constexpr const char* kTestPrinter = "Duvo";
constexpr const char* kTestDriver = "Kyvern Duvo Card Printer";
constexpr const char16_t* kTestPrinterId = u"0123456789ABCDEF0123456789ABCDEF0123AB01";

class PrinterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(emulator_.Start()) << emulator_.LastError();
        ASSERT_TRUE(control_.Connect(emulator_.ControlPath()));
        ASSERT_EQ(kyvtest::AddTcpPrinter(kTestPrinter, emulator_.Address(), "IP_127.0.0.1", kTestDriver), 0u);
    }
    void SetPrinterId(const std::u16string& id = kTestPrinterId) {
        platform::spooler::PrinterDataValue value;
        value.key = "DsUser";
        value.name = "PrinterID";
        value.type = 1;
        value.data = platform::Utf16ToBytes(id, true);
        ASSERT_EQ(platform::spooler::SetPrinterDataValue(kTestPrinter, value), 0u);
    }
    // The command texts the printer received, in order.
    std::vector<std::string> Commands() {
        std::vector<kyvemu::EmulatorJournalEntry> entries;
        control_.Journal(&entries);
        std::vector<std::string> texts;
        for (const auto& e : entries) {
            if (e.kind == "command") {
                texts.push_back(e.text);
            }
        }
        return texts;
    }
    bool Received(const std::string& text) {
        const auto texts = Commands();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    kyvtest::TempMachineRoot root_;
    kyvemu::EmulatorProcess emulator_;
    kyvemu::EmulatorControl control_;
};
