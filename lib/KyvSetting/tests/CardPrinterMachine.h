#pragma once
// A private machine root holding one card printer of a test driver (a file port, no deliveries), with the
// narrow printer-data and DEVMODE access the tests check the stores with. The process counts as an
// administrator (the tests run as root).
#include "TempMachineRoot.h"
#include "platform/DevMode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kyvsettingtest {

class CardPrinterMachine {
public:
    static constexpr const char* kPrinter = "Card Printer";
    static constexpr const char* kDriver = "Kyvern Card Driver";
    static constexpr const char16_t* kModel = u"CardModel";

    // privateSize and privateDefault: the driver's private DEVMODE part.
    explicit CardPrinterMachine(uint32_t privateSize = 0, const std::vector<uint8_t>& privateDefault = {});

    bool Ready() const { return ready_; }
    // The machine root's folder (removed with the object).
    const std::string& RootPath() const { return root_.Path(); }
    std::u16string PrinterName() const;
    // The folder of the test models (the model folder is this + "\" + kModel).
    static std::u16string ModelsFolder();

    // A value under "DsUser" as the narrow calls give it (UTF-8 multi-string bytes); the spooler's error.
    uint32_t ReadList(const std::string& value, std::string* bytes) const;
    uint32_t WriteList(const std::string& value, const std::string& bytes, uint32_t type = 7) const;
    // The stored UTF-16 bytes of a value under "DsUser".
    uint32_t ReadStoredBytes(const std::string& value, std::vector<uint8_t>* bytes) const;

    // The printer's global DEVMODE and the user's own (false when there is none).
    bool GlobalDevMode(platform::DevMode* devMode) const;
    bool UserDevMode(platform::DevMode* devMode) const;
    bool SetUserDevMode(const platform::DevMode& devMode) const;

    // The model switch of the driver's document settings.
    void SetDocumentSettingsSwitch(uint32_t value) const;

private:
    kyvtest::TempMachineRoot root_;
    bool ready_ = false;
};

// A multi-string from its texts: "a", "b" -> "a\0b\0\0".
std::string MultiString(const std::vector<std::string>& texts);

} // namespace kyvsettingtest
