/*
 * Gives the printer-data tests a spooler printer to work on and their own reading of the stored
 * list format. SetUp registers the driver, port and printer and opens a handle; Store and Stored
 * then pass raw bytes through that handle without touching the buffer class under test. Encode
 * makes the bytes a test plants or expects, and Decode turns bytes back into pairs for comparison.
 */
#pragma once
// A private machine root with one spooler printer, and the stored bytes of its "DsUser" values.
#include "TempMachineRoot.h"

#include "platform/PrinterApi.h"
#include "platform/Spooler.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace printerdatatest {

using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;
using Bytes = std::vector<uint8_t>;

constexpr const char16_t* kPrinter = u"Card Printer Data";

// The stored form of a list: UTF-16LE key, NUL, value, NUL for each pair, then one more NUL.
inline Bytes Encode(const Pairs& pairs) {
    Bytes bytes;
    auto put = [&](const std::u16string& text) {
        for (char16_t unit : text) {
            bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
            bytes.push_back(static_cast<uint8_t>(unit >> 8));
        }
        bytes.push_back(0);
        bytes.push_back(0);
    };
    for (const auto& pair : pairs) {
        put(pair.first);
        put(pair.second);
    }
    // One pair "A", "1" takes 41 00 00 00 31 00 00 00 and then these two bytes, 10 in all; an
    // empty list is these two bytes alone.
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// The pairs of a stored list, walked by its size as the readers do.
inline Pairs Decode(const Bytes& bytes) {
    std::vector<std::u16string> texts;
    std::u16string text;
    // The bound at + 1 drops an odd last byte and also copes with an empty vector, where size() -
    // 1 would wrap around.
    for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
        char16_t unit = static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8));
        if (unit == 0) {
            texts.push_back(text);
            text.clear();
        } else {
            text.push_back(unit);
        }
    }
    Pairs pairs;
    // The list's final NUL adds one empty text, so "A", "1" gives three texts and the unpaired
    // third is left out. A text without its NUL never reaches texts.
    for (size_t index = 0; index + 1 < texts.size(); index += 2) {
        pairs.emplace_back(texts[index], texts[index + 1]);
    }
    return pairs;
}

class PrinterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("KYVERN_AS_USER");
        platform::spooler::DriverRecord driver;
        driver.name = "Kyvern Test Driver";
        ASSERT_EQ(platform::spooler::AddDriverRecord(driver), 0u);
        platform::spooler::PortRecord port{"DATAPORT:", platform::spooler::kMonitorLocal, root_.Path() + "/out.prn",
                                           ""};
        ASSERT_EQ(platform::spooler::AddPortRecord(port), 0u);
        // The record refers to the driver and the port by name, so both are registered before it.
        platform::spooler::PrinterRecord printer;
        printer.name = platform::Utf16ToUtf8(kPrinter);
        printer.driver = driver.name;
        printer.port = port.name;
        ASSERT_EQ(platform::spooler::AddPrinterRecord(printer), 0u);
        // Full access, because the tests write printer data through this handle as well as read
        // it.
        platform::PRINTER_DEFAULTSW defaults{nullptr, nullptr, platform::PRINTER_ALL_ACCESS};
        ASSERT_TRUE(platform::OpenPrinterW(kPrinter, &printer_, &defaults));
    }
    void TearDown() override {
        ::unsetenv("KYVERN_AS_USER");
        // TearDown also runs when an ASSERT has ended SetUp early, and then the handle is still
        // null.
        if (printer_ != nullptr) {
            platform::ClosePrinter(printer_);
        }
    }

    // The stored bytes of a "DsUser" value; *present false when it is absent.
    Bytes Stored(const char16_t* valueName, bool* present = nullptr, uint32_t* type = nullptr) {
        uint32_t needed = 0;
        uint32_t kind = 0;
        // The first call passes no buffer and only asks for the size. A value stored with no bytes
        // also gives size 0, so absence is judged by the error code.
        uint32_t error = platform::GetPrinterDataExW(printer_, u"DsUser", valueName, &kind, nullptr, 0, &needed);
        if (present != nullptr) {
            *present = error != platform::kErrorFileNotFound;
        }
        Bytes bytes(needed);
        if (needed > 0) {
            EXPECT_EQ(platform::GetPrinterDataExW(printer_, u"DsUser", valueName, &kind, bytes.data(), needed, &needed),
                      0u);
        }
        if (type != nullptr) {
            *type = kind;
        }
        return bytes;
    }
    // The return type must stay void, since ASSERT_EQ returns from the function it stands in;
    // Stored returns bytes and therefore uses EXPECT_EQ.
    void Store(const char16_t* valueName, const Bytes& bytes, uint32_t type = platform::REG_MULTI_SZ) {
        ASSERT_EQ(platform::SetPrinterDataExW(printer_, u"DsUser", valueName, type, bytes.data(),
                                              static_cast<uint32_t>(bytes.size())),
                  0u);
    }

    // A member of the fixture, so it outlives TearDown and the handle is closed while the root
    // still exists.
    kyvtest::TempMachineRoot root_;
    platform::PrinterHandle printer_ = nullptr;
};

} // namespace printerdatatest
