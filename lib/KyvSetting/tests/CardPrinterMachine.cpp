/*
 * Builds a test printer in the spooler's records and reads or changes its stores for the tests.
 * List access goes through the public printer calls, as a client would, while the stored bytes and
 * the DEVMODEs are taken straight from the spooler layer, so a test can compare what was stored
 * with what a client sees. The constructor has to succeed first, which Ready reports.
 */
#include "CardPrinterMachine.h"

#include "TestPaths.h"

#include "platform/PrinterApi.h"
#include "platform/Registry.h"
#include "platform/Spooler.h"
#include "platform/Text.h"
#include "platform/WinError.h"

namespace kyvsettingtest {

using namespace platform;

CardPrinterMachine::CardPrinterMachine(uint32_t privateSize, const std::vector<uint8_t>& privateDefault) {
    spooler::DriverRecord driver;
    driver.name = kDriver;
    driver.manufacturer = "Kyvern";
    driver.privateDevModeSize = privateSize;
    driver.privateDevModeDefault = privateDefault;
    spooler::PortRecord port{"CARDFILE:", spooler::kMonitorLocal, root_.Path() + "/card.prn", ""};
    spooler::PrinterRecord printer;
    printer.name = kPrinter;
    printer.driver = kDriver;
    printer.port = port.name;
    // Keeps jobs from being delivered to the port.
    printer.attributes |= spooler::kAttributeWorkOffline;
    // The printer record names the driver and the port, so both are added before it; the chain
    // stops at the first failure and leaves ready_ false.
    ready_ = spooler::AddDriverRecord(driver) == kErrorSuccess && spooler::AddPortRecord(port) == kErrorSuccess &&
             spooler::AddPrinterRecord(printer) == kErrorSuccess;
}

std::u16string CardPrinterMachine::PrinterName() const {
    return Utf8ToUtf16(kPrinter);
}

std::u16string CardPrinterMachine::ModelsFolder() {
    return Utf8ToUtf16(kyvtest::TestPath("KYVSETTING_FIXTURES") + "/models");
}

// Bytes is left as it was when the printer cannot be opened or the size query fails.
uint32_t CardPrinterMachine::ReadList(const std::string& value, std::string* bytes) const {
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ACCESS_USE};
    PrinterHandle handle = nullptr;
    if (!OpenPrinterA(kPrinter, &handle, &defaults)) {
        return GetLastError();
    }
    uint32_t type = 0;
    uint32_t needed = 0;
    // The first call passes no buffer and only asks for the size. It answers "more data" for a
    // value with content, and success is accepted too, for an empty one.
    uint32_t error = GetPrinterDataExA(handle, "DsUser", value.c_str(), &type, nullptr, 0, &needed);
    if (error == kErrorMoreData || error == kErrorSuccess) {
        std::vector<uint8_t> data(needed);
        // The second call's error replaces the first, so "more data" from the size query is not
        // returned as a failure.
        error = GetPrinterDataExA(handle, "DsUser", value.c_str(), &type, data.data(), needed, &needed);
        bytes->assign(reinterpret_cast<const char*>(data.data()), needed);
    }
    ClosePrinter(handle);
    return error;
}

// Writing needs all access, where ReadList manages with use access. The type is passed on
// unchecked, so a test can store a list under another type than the default 7 (REG_MULTI_SZ).
uint32_t CardPrinterMachine::WriteList(const std::string& value, const std::string& bytes, uint32_t type) const {
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    PrinterHandle handle = nullptr;
    if (!OpenPrinterA(kPrinter, &handle, &defaults)) {
        return GetLastError();
    }
    uint32_t error =
        SetPrinterDataExA(handle, "DsUser", value.c_str(), type, reinterpret_cast<const uint8_t*>(bytes.data()),
                          static_cast<uint32_t>(bytes.size()));
    ClosePrinter(handle);
    return error;
}

// Bypasses the narrow calls and their conversion, so the result is in the stored form, two bytes
// per UTF-16 unit. On an error, bytes receives whatever the record then holds, so check the result
// first.
uint32_t CardPrinterMachine::ReadStoredBytes(const std::string& value, std::vector<uint8_t>* bytes) const {
    spooler::PrinterDataValue stored;
    uint32_t error = spooler::GetPrinterDataValue(kPrinter, "DsUser", value, &stored);
    *bytes = stored.data;
    return error;
}

// False covers both a missing DEVMODE and bytes that do not parse.
bool CardPrinterMachine::GlobalDevMode(DevMode* devMode) const {
    std::vector<uint8_t> bytes;
    return spooler::GetGlobalDevMode(kPrinter, &bytes) == kErrorSuccess && ParseDevMode(bytes, devMode);
}

bool CardPrinterMachine::UserDevMode(DevMode* devMode) const {
    std::vector<uint8_t> bytes;
    return spooler::GetUserDevMode(kPrinter, &bytes) == kErrorSuccess && ParseDevMode(bytes, devMode);
}

bool CardPrinterMachine::SetUserDevMode(const DevMode& devMode) const {
    return spooler::SetUserDevMode(kPrinter, SerializeDevMode(devMode)) == kErrorSuccess;
}

// The switch is a DWORD named after the model, here "CardModel", under the machine key.
void CardPrinterMachine::SetDocumentSettingsSwitch(uint32_t value) const {
    registry::SetDword(registry::Root::LocalMachine, "Software\\KyvDrv", Utf16ToUtf8(kModel), value);
}

// Each text gets its own NUL and one more ends the list, so an empty list gives a single NUL. An
// empty text inside the list would look like its end to a reader.
std::string MultiString(const std::vector<std::string>& texts) {
    std::string bytes;
    for (const std::string& text : texts) {
        bytes += text;
        bytes.push_back('\0');
    }
    bytes.push_back('\0');
    return bytes;
}

} // namespace kyvsettingtest
