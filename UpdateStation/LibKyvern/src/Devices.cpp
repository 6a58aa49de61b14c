/*
 * Lists the local print queues whose driver names a known model or brand, and gives each one a
 * lasting id. getDevices takes three lists from the print spooler (queues, ports, drivers), joins
 * them by driver name and port name, and skips a queue when a part of the join is missing. It then
 * reads the stored id and managed flag from the queue's printer data. A queue without an id gets
 * one from createPrinterId, so listing can also write to printer data.
 */
#include "Devices.h"

#include "DeviceTables.h"
#include "Logging.h"
#include "../../KyvCore/src/Text.h"

#include "centrepipes/StoredPrinterId.h"
#include "platform/PrinterApi.h"
#include "platform/Registry.h"
#include "platform/WinError.h"

#include <ctime>
#include <vector>

namespace kyvio {

namespace {

constexpr char16_t kDsUser[] = u"DsUser";
constexpr char16_t kPrinterIdValue[] = u"PrinterID";
constexpr char16_t kManagedValue[] = u"PrinterIsManaged";
constexpr uint32_t kRegSz = 1;

std::u16string wide(const char16_t* text) {
    // Spooler text fields can be null, and building a string from a null pointer is undefined, so
    // null becomes an empty text.
    return text != nullptr ? std::u16string(text) : std::u16string();
}

// One enumeration in the size-query-then-fetch form; false with the log line of the step that failed.
template <typename Call>
bool enumerate(const char* where, const char* what, Call call, std::vector<uint8_t>* block, uint32_t* count) {
    uint32_t needed = 0;
    *count = 0;
    // With no buffer the call can succeed only when there is nothing to return; otherwise it fails
    // and leaves the size it wants in needed.
    if (call(nullptr, 0, &needed, count)) {
        block->clear();
        *count = 0;
        return true; // nothing to list
    }
    // The error code is read before any other call can replace it. Any reason other than a short
    // buffer is a real failure.
    if (platform::GetLastError() != platform::kErrorInsufficientBuffer || needed == 0) {
        KYVLOG(kLogError) << where << ": can't " << what << " [1]";
        return false;
    }
    block->assign(needed, 0);
    // If the list grew after its size was taken, the block can be too small; that ends as a
    // failure and is not tried again.
    if (!call(block->data(), needed, &needed, count)) {
        KYVLOG(kLogError) << where << ": can't " << what << " [2]";
        return false;
    }
    return true;
}

std::string hexUpper(const std::array<uint8_t, 20>& digest) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t byte : digest) {
        // High half first, so 0x3F becomes "3F" and 20 bytes always give 40 digits.
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

int portTypeOf(const std::u16string& portName, const std::u16string& monitor) {
    // The port name is looked at before the monitor, so "USB001" is 2 whatever its monitor. The
    // numbers are those of ConnectionIo::portType, and the comparisons are case-sensitive.
    if (portName.compare(0, 3, u"USB") == 0) {
        return 2;
    }
    if (monitor == u"TCPMON.DLL") {
        return 1;
    }
    if (monitor == u"Local Monitor") {
        return 3;
    }
    return 0;
}

// The words of a name, split at blanks and underscores (which model names count as equal).
std::vector<std::string> wordsOf(const std::string& name) {
    std::vector<std::string> words;
    std::string word;
    // The added blank closes the last word. Several separators in a row give no empty word,
    // because an empty one is not stored.
    for (char c : name + " ") {
        if (c == ' ' || c == '_') {
            if (!word.empty()) {
                words.push_back(word);
            }
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

// The model a driver's name names: the whole name as a model name, else the longest run of its words that is
// a model name ("Kyvern Oravin 2 Card Printer" names "Kyvern Oravin 2"). 0 when it names none.
int modelOfDriver(const std::string& driverName, const std::string& manufacturer) {
    const int model = modelFromName(driverName, manufacturer);
    if (model != 0) {
        return model;
    }
    const std::vector<std::string> words = wordsOf(driverName);
    // Longest first, because "Kyvern Oravin" (3) is itself a model inside "Kyvern Oravin 2 Card
    // Printer". Its five words give no match at lengths 5 and 4; at length 3 the first run,
    // "Kyvern Oravin 2", gives 20 before the shorter name is tried. Among runs of equal length the
    // leftmost wins.
    for (size_t length = words.size(); length > 0; --length) {
        for (size_t first = 0; first + length <= words.size(); ++first) {
            std::string run = words[first];
            for (size_t i = first + 1; i < first + length; ++i) {
                run += " " + words[i];
            }
            if (const int found = modelFromName(run, manufacturer)) {
                return found;
            }
        }
    }
    return 0;
}

// The brand the driver's name begins with ("Kyvern Duvo Card Printer"): a driver for the family that names no
// model, whose printer tells its model itself. 0 when it begins with none.
int brandOfDriver(const std::string& driverName) {
    const std::vector<std::string> words = wordsOf(driverName);
    return words.empty() ? 0 : brandFromName(words.front());
}

} // namespace

std::string Device::narrowName() const {
    return kyvcore::toNarrow(name_);
}

int Device::brand() const {
    // The driver's brand counts only while the model is unknown; a known model gets its brand
    // through the tables, so 27 gives "Veltrup" and then 5.
    if (model_ == 0) {
        return driverBrand_;
    }
    const std::string brandName = brandNameOf(model_);
    return brandName.empty() ? 0 : brandFromName(brandName);
}

DeviceList getDevices() {
    DeviceList devices;
    std::vector<uint8_t> printerBlock, portBlock, driverBlock;
    uint32_t printerCount = 0, portCount = 0, driverCount = 0;
    // The three steps stop at the first failure, and the caller then gets an empty list, the same
    // as when no printer is installed.
    if (!enumerate(
            "_getPrinters", "enumerate devices",
            [](uint8_t* buffer, uint32_t size, uint32_t* needed, uint32_t* count) {
                return platform::EnumPrintersW(platform::PRINTER_ENUM_LOCAL, nullptr, 2, buffer, size, needed, count);
            },
            &printerBlock, &printerCount) ||
        !enumerate(
            "_getPorts", "enum ports",
            [](uint8_t* buffer, uint32_t size, uint32_t* needed, uint32_t* count) {
                return platform::EnumPortsW(nullptr, 2, buffer, size, needed, count);
            },
            &portBlock, &portCount) ||
        !enumerate(
            "_getDrivers", "enum drivers",
            [](uint8_t* buffer, uint32_t size, uint32_t* needed, uint32_t* count) {
                return platform::EnumPrinterDriversW(nullptr, nullptr, 6, buffer, size, needed, count);
            },
            &driverBlock, &driverCount)) {
        return devices;
    }
    // The text pointers in these records point into the same blocks, so the blocks must stay alive
    // and unchanged until the loop is done.
    const auto* printers = reinterpret_cast<const platform::PRINTER_INFO_2W*>(printerBlock.data());
    const auto* ports = reinterpret_cast<const platform::PORT_INFO_2W*>(portBlock.data());
    const auto* drivers = reinterpret_cast<const platform::DRIVER_INFO_6W*>(driverBlock.data());
    for (uint32_t p = 0; p < printerCount; ++p) {
        const platform::PRINTER_INFO_2W& printer = printers[p];
        const std::u16string queue = wide(printer.pPrinterName);
        const std::u16string driverName = wide(printer.pDriverName);
        const platform::DRIVER_INFO_6W* driver = nullptr;
        for (uint32_t d = 0; d < driverCount && driver == nullptr; ++d) {
            if (wide(drivers[d].pName) == driverName) {
                driver = &drivers[d];
            }
        }
        // A driver that was not found, or that states no manufacturer, rules the queue out.
        if (driver == nullptr || driver->pszMfgName == nullptr || driver->pszMfgName[0] == 0) {
            continue;
        }
        const int model = modelOfDriver(kyvcore::toNarrow(driverName), kyvcore::toNarrow(wide(driver->pszMfgName)));
        const int driverBrand = model == 0 ? brandOfDriver(kyvcore::toNarrow(driverName)) : 0;
        if (model == 0 && driverBrand == 0) {
            continue;
        }
        const platform::PORT_INFO_2W* port = nullptr;
        for (uint32_t i = 0; i < portCount && port == nullptr; ++i) {
            // The whole port text must equal one port's name; a queue set to several ports,
            // separated by commas, finds none and is left out.
            if (wide(ports[i].pPortName) == wide(printer.pPortName)) {
                port = &ports[i];
            }
        }
        if (port == nullptr) {
            continue;
        }
        platform::PrinterHandle handle = nullptr;
        if (!platform::OpenPrinterW(queue.c_str(), &handle, nullptr)) {
            continue;
        }
        // Whatever fits the 82 bytes is taken as it stands; a longer value counts as none.
        std::string id = kyvcore::toNarrow(centrepipes::ReadStoredPrinterId(handle).text);
        uint32_t type = 0, needed = 0;
        uint8_t managedBytes[4] = {};
        // Managed unless the queue says otherwise: a value that is missing, unreadable or longer
        // than four bytes leaves this true.
        bool managed = true;
        if (platform::GetPrinterDataExW(handle, kDsUser, kManagedValue, &type, managedBytes, sizeof managedBytes,
                                        &needed) == platform::kErrorSuccess) {
            // The array starts as zeros, so a shorter value is tested correctly too, and the byte
            // order does not matter.
            managed = (managedBytes[0] | managedBytes[1] | managedBytes[2] | managedBytes[3]) != 0;
        }
        platform::ClosePrinter(handle);
        auto device = std::make_shared<WindowsDevice>();
        device->setName(queue);
        device->setDriverName(driverName);
        device->setManaged(managed);
        const std::u16string portName = wide(port->pPortName);
        device->setPortName(kyvcore::toNarrow(portName));
        device->setAddress(kyvcore::toNarrow(portName));
        device->setPortType(portTypeOf(portName, wide(port->pMonitorName)));
        KYVLOG_HELPER(kLogTrace).log("found '%s' printer named '%s'", kyvcore::toNarrow(driverName),
                                     kyvcore::toNarrow(queue));
        // If no id can be stored this stays empty, and the device is listed without one.
        if (id.empty()) {
            id = createPrinterId(queue);
        }
        device->setId(id);
        // A driver that names only the brand leaves the model to the printer, asked by the first connection
        // that needs it: a listing never waits on a printer, and one that is off is listed all the same.
        device->setModel(model);
        device->setDriverBrand(driverBrand);
        devices.push_back(device);
    }
    return devices;
}

DeviceList getDevices(const std::vector<int>& models) {
    DeviceList devices = getDevices();
    // An empty list of models means no filter, not an empty result.
    if (models.empty()) {
        return devices;
    }
    DeviceList kept;
    for (const auto& device : devices) {
        for (int model : models) {
            if (device->model() == model) {
                kept.push_back(device);
                // Stops at the first match, so a model given twice does not list its device twice.
                // A device whose model is still 0 is kept only when 0 is asked for.
                break;
            }
        }
    }
    return kept;
}

std::string createPrinterId(const std::u16string& queueName) {
    platform::PrinterHandle handle = nullptr;
    // Writing printer data needs administrative access to the queue, more than the plain open used
    // for listing; an account without it gets an empty id here.
    platform::PRINTER_DEFAULTSW defaults{u"RAW", nullptr, platform::PRINTER_ALL_ACCESS};
    if (!platform::OpenPrinterW(queueName.c_str(), &handle, &defaults)) {
        return std::string();
    }
    const int64_t seconds = static_cast<int64_t>(std::time(nullptr));
    // The whole name, however long: the text is made to its size.
    const std::u16string text = queueName + kyvcore::toWide(std::to_string(seconds));
    std::string id = hexUpper(kyvcore::ripemd160OfWide(text.c_str()));
    const std::u16string stored = kyvcore::toWide(id);
    std::vector<uint8_t> bytes;
    for (char16_t unit : stored) {
        // Registry text is UTF-16 with the low byte first: 'A' is stored as 41 00 in hexadecimal.
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    // The two zero bytes end the text; with the 40 digits they make 82 bytes.
    bytes.push_back(0);
    bytes.push_back(0);
    if (platform::SetPrinterDataExW(handle, kDsUser, kPrinterIdValue, kRegSz, bytes.data(),
                                    static_cast<uint32_t>(bytes.size())) != platform::kErrorSuccess) {
        // An id that was not stored must not be returned: the next listing would make another from
        // a later time, and the printer would seem to change identity.
        id.clear();
    }
    platform::ClosePrinter(handle);
    return id;
}

} // namespace kyvio
