#pragma once
// A private machine root with one spooler printer on a file port that nothing prints to, and raw access to
// its per-printer data under "DsUser". Header-only so that each component's test program includes it.
#include "TempMachineRoot.h"

#include "platform/PrinterApi.h"
#include "platform/Spooler.h"
#include "platform/WinError.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quillontest {

class OfflinePrinter {
public:
    static constexpr const char* kPrinter = "Offline Card";

    OfflinePrinter() {
        namespace spl = platform::spooler;
        spl::DriverRecord driver;
        driver.name = "Kyvern Offline Driver";
        spl::PortRecord port{"OFFLINE:", spl::kMonitorLocal, root_.Path() + "/offline.prn", ""};
        spl::PrinterRecord printer;
        printer.name = kPrinter;
        printer.driver = driver.name;
        printer.port = port.name;
        printer.attributes |= spl::kAttributeWorkOffline;
        ready_ = spl::AddDriverRecord(driver) == platform::kErrorSuccess &&
                 spl::AddPortRecord(port) == platform::kErrorSuccess &&
                 spl::AddPrinterRecord(printer) == platform::kErrorSuccess;
    }
    bool Ready() const { return ready_; }

    // A narrow value under "DsUser" as it is read and written with the 8-bit calls; the spooler's error.
    uint32_t Read(const std::string& value, std::string* bytes, uint32_t* type = nullptr) const {
        Handle printer(platform::PRINTER_ACCESS_USE);
        uint32_t needed = 0;
        uint32_t kind = 0;
        uint32_t error =
            platform::GetPrinterDataExA(printer.handle, "DsUser", value.c_str(), &kind, nullptr, 0, &needed);
        if (error != platform::kErrorSuccess && error != platform::kErrorMoreData) {
            return error;
        }
        std::vector<uint8_t> data(needed + 1, 0);
        error = platform::GetPrinterDataExA(printer.handle, "DsUser", value.c_str(), &kind, data.data(),
                                            static_cast<uint32_t>(data.size()), &needed);
        if (type != nullptr) {
            *type = kind;
        }
        bytes->assign(reinterpret_cast<const char*>(data.data()), needed);
        return error;
    }
    uint32_t Write(const std::string& value, const std::string& bytes, uint32_t type = platform::REG_MULTI_SZ) const {
        Handle printer(platform::PRINTER_ALL_ACCESS);
        return platform::SetPrinterDataExA(printer.handle, "DsUser", value.c_str(), type,
                                           reinterpret_cast<const uint8_t*>(bytes.data()),
                                           static_cast<uint32_t>(bytes.size()));
    }

    // An open handle of the printer for the life of the object.
    struct Handle {
        explicit Handle(uint32_t access) {
            platform::PRINTER_DEFAULTSA defaults = {nullptr, nullptr, access};
            if (!platform::OpenPrinterA(kPrinter, &handle, &defaults)) {
                handle = nullptr;
            }
        }
        ~Handle() {
            if (handle != nullptr) {
                platform::ClosePrinter(handle);
            }
        }
        platform::PrinterHandle handle = nullptr;
    };

private:
    kyvtest::TempMachineRoot root_;
    bool ready_ = false;
};

// A multi-string from its texts: "a", "b" -> "a\0b\0\0".
inline std::string MultiString(const std::vector<std::string>& texts) {
    std::string bytes;
    for (const std::string& text : texts) {
        bytes += text;
        bytes.push_back('\0');
    }
    bytes.push_back('\0');
    return bytes;
}

} // namespace quillontest
