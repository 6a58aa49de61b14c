#pragma once
// Shared by the spooler's test programs: a private machine root with a driver, ports and a printer, the
// two-call record fetch the designed platform's callers make, and bounded waits on job outcomes.
#include "platform/Path.h"
#include "platform/PrinterApi.h"
#include "platform/Security.h"
#include "platform/Spooler.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include "SmallVolume.h"
#include "TempMachineRoot.h"
#include "WaitUntil.h"
#include "platform/MachineDb.h"
#include "platform/MachineRoot.h"

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace spoolertest {

using namespace platform;
using namespace platform::spooler;

inline std::u16string W(const std::string& text) {
    return Utf8ToUtf16(text);
}
inline std::string N(const char16_t* text) {
    std::u16string wide;
    while (text != nullptr && *text != 0) {
        wide.push_back(*text++);
    }
    return Utf16ToUtf8(wide);
}

using kyvtest::WaitUntil;

// Waits until the job is printed or failed; its final record in *job.
inline bool WaitForOutcome(uint32_t jobId, JobRecord* job, int timeoutMs = 10000) {
    return WaitUntil(
        [&] {
            return GetJobRecord(jobId, job) == kErrorSuccess &&
                   (job->state == JobState::Printed || job->state == JobState::Error);
        },
        timeoutMs);
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Makes the process count as an ordinary user for its lifetime.
class AsOrdinaryUser {
public:
    AsOrdinaryUser() { ::setenv("KYVERN_AS_USER", "1", 1); }
    ~AsOrdinaryUser() { ::unsetenv("KYVERN_AS_USER"); }
};

// A fresh root with the test driver and the delivery program of the tests.
class SpoolerTest : public ::testing::Test {
protected:
    static constexpr const char* kDriver = "Kyvern Test Driver";
    static constexpr const char* kPrinter = "Virtual Card Printer";

    void SetUp() override {
        ::unsetenv("KYVERN_AS_USER");
        ::setenv(kDeliveryProgramVariable, (kyvtest::TestsDir() + "/spooler_test_deliver").c_str(), 1);
        DriverRecord driver;
        driver.name = kDriver;
        driver.manufacturer = "Kyvern";
        ASSERT_EQ(AddDriverRecord(driver), kErrorSuccess);
    }

    void TearDown() override {
        // Every delivery this test caused has ended before its root goes away.
        std::vector<PrinterRecord> printers;
        EnumPrinterRecords(&printers);
        for (const PrinterRecord& printer : printers) {
            EXPECT_TRUE(WaitUntil([&] { return !IsDeliveryRunning(printer.name); }, 10000)) << printer.name;
        }
    }

    std::string FilePath(const std::string& name) const { return root_.Path() + "/" + name; }

    // A file port (appending each job) and a printer on it.
    void AddFilePrinter(const std::string& printer, const std::string& port, const std::string& file,
                        uint32_t attributes = kAttributeQueued | kAttributeLocal) {
        ASSERT_EQ(AddPortRecord(PortRecord{port, kMonitorLocal, file, ""}), kErrorSuccess);
        PrinterRecord record;
        record.name = printer;
        record.driver = kDriver;
        record.port = port;
        record.attributes = attributes;
        ASSERT_EQ(AddPrinterRecord(record), kErrorSuccess);
    }

    PrinterHandle Open(const std::string& printer, uint32_t access = PRINTER_ALL_ACCESS) {
        std::u16string name = W(printer);
        PRINTER_DEFAULTSW defaults = {nullptr, nullptr, access};
        PrinterHandle handle = nullptr;
        EXPECT_TRUE(OpenPrinterW(name.c_str(), &handle, &defaults)) << printer << ": " << GetLastError();
        return handle;
    }

    // RAW document through the handle calls; the job id.
    uint32_t PrintRaw(PrinterHandle handle, const std::string& document, const std::string& bytes) {
        std::u16string doc = W(document);
        std::u16string raw = u"RAW";
        DOC_INFO_1W info = {doc.c_str(), nullptr, raw.c_str()};
        uint32_t job = StartDocPrinterW(handle, 1, reinterpret_cast<uint8_t*>(&info));
        EXPECT_NE(job, 0u) << GetLastError();
        EXPECT_TRUE(StartPagePrinter(handle));
        uint32_t written = 0;
        EXPECT_TRUE(WritePrinter(handle, bytes.data(), static_cast<uint32_t>(bytes.size()), &written));
        EXPECT_EQ(written, bytes.size());
        EXPECT_TRUE(EndPagePrinter(handle));
        EXPECT_TRUE(EndDocPrinter(handle)) << GetLastError();
        return job;
    }

    kyvtest::TempMachineRoot root_;
};

// A spooler fixture whose machine root is a small file system of the test's own (SmallVolume), for the test
// to fill; skipped where none can be mounted.
template <class Fixture> class OnASmallDisk : public Fixture {
protected:
    static constexpr size_t kVolumeBytes = 4 * 1024 * 1024;

    OnASmallDisk() : volume_(this->root_.Path(), kVolumeBytes) {}
    void SetUp() override {
        if (!volume_.Ok()) {
            GTEST_SKIP() << "no file system of the test's own: " << volume_.Why();
        }
        Fixture::SetUp();
    }
    void TearDown() override {
        volume_.Free();
        Fixture::TearDown();
        MachineDb::CloseThisThread(); // nothing of the volume stays open
    }

    // The jobs' files and folders in the spool folder.
    static std::vector<std::string> SpoolFiles() {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(SpoolFolder().c_str())) {
            while (dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != ".." && name != "drivers") {
                    names.push_back(name);
                }
            }
            ::closedir(dir);
        }
        return names;
    }

    voltest::SmallVolume volume_;
};

// The designed platform's two calls: a size query that fails with 122, then the fetch into a zeroed block.
template <class Call> std::vector<uint8_t> FetchRecord(Call call) {
    uint32_t needed = 0;
    SetLastError(kErrorSuccess);
    bool first = call(nullptr, 0, &needed);
    EXPECT_FALSE(first);
    EXPECT_EQ(GetLastError(), kErrorInsufficientBuffer);
    EXPECT_GT(needed, 0u);
    std::vector<uint8_t> buffer(needed, 0);
    uint32_t again = 0;
    EXPECT_TRUE(call(buffer.data(), needed, &again)) << GetLastError();
    EXPECT_EQ(again, needed);
    return buffer;
}

// A 24-bit bottom-up BMP of width x height pixels of one colour (blue, green, red): the smallest page picture a
// page job takes.
inline std::vector<uint8_t> SolidBmp(int32_t width, int32_t height, uint8_t blue, uint8_t green, uint8_t red) {
    const uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t image = stride * static_cast<uint32_t>(height);
    std::vector<uint8_t> out = {'B', 'M'};
    auto put = [&out](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
    };
    put(54 + image, 4), put(0, 4), put(54, 4), put(40, 4), put(static_cast<uint32_t>(width), 4);
    put(static_cast<uint32_t>(height), 4), put(1, 2), put(24, 2), put(0, 4), put(image, 4), put(11811, 4);
    put(11811, 4), put(0, 4), put(0, 4);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            out.insert(out.end(), {blue, green, red});
        }
        out.insert(out.end(), stride - static_cast<uint32_t>(width) * 3, 0);
    }
    return out;
}

template <class Record> const Record* As(const std::vector<uint8_t>& buffer) {
    return reinterpret_cast<const Record*>(buffer.data());
}

} // namespace spoolertest
