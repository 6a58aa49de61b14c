#pragma once
// The rig of the page-job tests: a private machine root, the virtual printer, the spooler printer of the
// suite's driver (its filter the rendering engine, a DEVMODE whose private part keeps document settings),
// the settings library to set the printer's settings with, kyvspool to print with, and the decoding of what
// the printer received.
#include "KyvSetting.h"
#include "platform/DevMode.h"
#include "platform/GdiBitmapFile.h"
#include "platform/Spooler.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include "ChildProcess.h"
#include "TempMachineRoot.h"
#include "TestPaths.h"
#include "WaitUntil.h"
#include "emulator/EmulatorControl.h"
#include "emulator/EmulatorProcess.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

namespace pagejob {

using namespace platform;
using namespace platform::spooler;

inline constexpr const char* kPrinter = "Virtual Card Printer";
inline constexpr const char* kDriver = "Kyvern Duvo Card Printer";

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

inline size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) {
        ++n;
    }
    return n;
}

// Pixels of exactly this colour.
inline size_t PixelsOf(const GdiImage& image, uint32_t rgb) {
    size_t n = 0;
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            n += image.PixelAt(x, y) == rgb ? 1 : 0;
        }
    }
    return n;
}

// Pixels that the engine's black level takes for black: their darkness (255 - channel, summed) at least three
// times the level.
inline size_t BlackAtLevel(const GdiImage& image, int level) {
    size_t n = 0;
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            const uint32_t p = image.PixelAt(x, y);
            const int darkness = 765 - static_cast<int>((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF));
            n += darkness >= 3 * level ? 1 : 0;
        }
    }
    return n;
}

// The image turned a quarter turn clockwise (its top row becomes its right column).
inline GdiImage TurnClockwise(const GdiImage& in) {
    GdiImage out;
    out.width = in.height;
    out.height = in.width;
    out.pixels.assign(out.Stride() * out.height, 0);
    for (int32_t y = 0; y < out.height; ++y) {
        for (int32_t x = 0; x < out.width; ++x) {
            const uint32_t p = in.PixelAt(y, in.height - 1 - x);
            uint8_t* at = out.pixels.data() + (out.height - 1 - y) * out.Stride() + x * 3;
            at[0] = static_cast<uint8_t>(p), at[1] = static_cast<uint8_t>(p >> 8),
            at[2] = static_cast<uint8_t>(p >> 16);
        }
    }
    return out;
}

// Mean difference per channel between a and b, b read turned by a half turn when halfTurn.
inline double MeanDifference(const GdiImage& a, const GdiImage& b, bool halfTurn) {
    double sum = 0;
    size_t n = 0;
    for (int32_t y = 0; y < a.height; y += 3) {
        for (int32_t x = 0; x < a.width; x += 3) {
            const uint32_t p = a.PixelAt(x, y);
            const uint32_t q = halfTurn ? b.PixelAt(b.width - 1 - x, b.height - 1 - y) : b.PixelAt(x, y);
            for (int shift : {0, 8, 16}) {
                sum += std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF));
                ++n;
            }
        }
    }
    return n == 0 ? 255 : sum / static_cast<double>(n);
}

// What the printer received for one job, decoded: the stream and the files DriverBench -d wrote.
struct Received {
    std::string stream;
    std::string pattern; // <pattern>_<face>_color.bmp, _black.bmp, _overlay.bmp, _All.bmp
    bool Has(int face, const char* panel) const {
        return Exists(pattern + "_" + std::to_string(face) + "_" + panel + ".bmp");
    }
    GdiImage Panel(int face, const char* panel) const {
        GdiImage image;
        std::string reason;
        EXPECT_TRUE(DecodeBmp(ReadBytes(pattern + "_" + std::to_string(face) + "_" + panel + ".bmp"), &image, &reason))
            << reason;
        return image;
    }
};

class PageJobRig : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv(kDeliveryProgramVariable);
        ASSERT_TRUE(emulator_.Start()) << emulator_.LastError();
        ASSERT_TRUE(control_.Connect(emulator_.ControlPath())) << control_.LastError();
        DriverRecord driver;
        driver.name = kDriver;
        driver.manufacturer = "Kyvern";
        driver.filter = kyvtest::BinDir() + "/DriverBench";
        driver.filterArguments = {"-filter"};
        driver.privateDevModeDefault = DevModeSettingsPrivatePart(1024);
        driver.privateDevModeSize = static_cast<uint32_t>(driver.privateDevModeDefault.size());
        ASSERT_EQ(AddDriverRecord(driver), kErrorSuccess);
        ASSERT_EQ(AddPortRecord(PortRecord{"IP_127.0.0.1", kMonitorTcp, emulator_.Address(), ""}), kErrorSuccess);
        PrinterRecord printer;
        printer.name = kPrinter;
        printer.driver = kDriver;
        printer.port = "IP_127.0.0.1";
        ASSERT_EQ(AddPrinterRecord(printer), kErrorSuccess);
    }

    // Sets and pushes settings of the sample model through the settings library, as the properties dialog
    // does: the driver's settings ("DRV", "DRVP") into the printer's data, "Orientation" and "Duplex" ("DEV")
    // into the user's DEVMODE.
    void Set(const std::map<std::string, std::string>& values) {
        SetThrough("DRV,R*W*;DRVP,R*W*;DEV,R*W*;VAR,RW", values);
    }
    void SetThrough(const char* connectors, const std::map<std::string, std::string>& values) {
        const std::string modelDir = kyvtest::TestPath("KYV_SAMPLE_MODEL_DIR");
        const std::string folder = modelDir.substr(0, modelDir.find_last_of('/'));
        const std::string model = modelDir.substr(modelDir.find_last_of('/') + 1);
        KyvSettingHandle handle = KyvSetting_Create(connectors, Utf8ToUtf16(kPrinter).c_str(),
                                                    Utf8ToUtf16(model).c_str(), Utf8ToUtf16(folder).c_str(), nullptr);
        ASSERT_NE(handle, nullptr);
        ASSERT_EQ(KyvSetting_SelectReader(handle, "VAR"), 1);
        ASSERT_EQ(KyvSetting_SelectWriter(handle, "VAR"), 1);
        ASSERT_EQ(KyvSetting_Pull(handle), 1);
        for (const auto& value : values) {
            ASSERT_EQ(KyvSetting_SetValue(handle, value.first.c_str(), value.second.c_str()), 1) << value.first;
        }
        EXPECT_EQ(KyvSetting_Push(handle), 1);
        KyvSetting_Delete(handle);
    }

    // Prints the pictures (the sample card by default) with kyvspool and decodes what the printer received.
    Received Print(const std::vector<std::string>& extra = {}, std::vector<std::string> pictures = {}) {
        if (pictures.empty()) {
            pictures = {kyvtest::BinDir() + "/Samples/card.bmp"};
        }
        std::vector<std::string> args = {"job", "submit", kPrinter, "--page"};
        args.insert(args.end(), pictures.begin(), pictures.end());
        args.insert(args.end(), {"--wait", "120000"});
        args.insert(args.end(), extra.begin(), extra.end());
        std::string output;
        Received received;
        const int code = kyvtest::RunProgram(kyvtest::BinDir() + "/kyvspool", args, 150000, &output);
        EXPECT_EQ(code, 0) << output;
        ++jobs_;
        std::vector<kyvemu::EmulatorJournalEntry> journal;
        const size_t wanted = jobs_;
        EXPECT_TRUE(control_.WaitForJournal(
            [wanted](const std::vector<kyvemu::EmulatorJournalEntry>& entries) {
                size_t complete = 0;
                for (const auto& entry : entries) {
                    complete += entry.kind == "job" && entry.complete ? 1 : 0;
                }
                return complete >= wanted;
            },
            30000, &journal));
        size_t complete = 0;
        for (const auto& entry : journal) {
            if (entry.kind == "job" && entry.complete && ++complete == wanted) {
                received.stream = entry.bytes;
            }
        }
        const std::string name = root_.Path() + "/job" + std::to_string(jobs_);
        received.pattern = name;
        // The job as the printer's journal holds it (the journal's lines are written as they come: wait for it).
        EXPECT_TRUE(kyvtest::WaitUntil(
            [&] {
                return kyvtest::RunProgram(
                           kyvtest::BinDir() + "/DriverBench",
                           {"-d", "-f", name, "-j", std::to_string(jobs_), root_.Path() + "/journal.jsonl"}, 60000,
                           &output) == 0;
            },
            20000))
            << output;
        return received;
    }

    static kyvemu::EmulatorProcessOptions WithJournal(const std::string& root) {
        kyvemu::EmulatorProcessOptions options;
        options.journalFile = root + "/journal.jsonl";
        return options;
    }

    kyvtest::TempMachineRoot root_;
    // The printer's own journal, from which every job it received is decoded.
    kyvemu::EmulatorProcess emulator_{WithJournal(root_.Path())};
    kyvemu::EmulatorControl control_;
    size_t jobs_ = 0;
};

} // namespace pagejob
