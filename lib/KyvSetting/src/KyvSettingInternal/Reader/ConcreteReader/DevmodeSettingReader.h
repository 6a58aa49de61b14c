#pragma once
// The "DEV" reader: orientation, duplex, resolution and card size from the user's own DEVMODE of the printer
// (PRINTER_INFO_9; the DEVMODE the user prints with when they have none). No buffer: Pull does nothing.
#include "Reader/ConcreteSettingReader.h"

#include <cstdint>

namespace KyvSettingInternal {

class DevmodeSettingReader : public ConcreteSettingReader {
public:
    // printerName: the handle's, outliving the reader.
    DevmodeSettingReader(bool member, const char16_t* printerName);

    // False at once for a key other than the four; otherwise opens the printer for use, reads the DEVMODE
    // and binds the value (false, logged, when the fields match no value). Blocks on the spooler.
    bool Get(std::string key, SettingData* data) override;
    bool Pull(SettingData*) override { return true; }

protected:
    DevmodeSettingReader(const char* className, int kind, uint32_t level, bool member, const char16_t* printerName);

private:
    const char16_t* printerName_;
    uint32_t level_;
};

} // namespace KyvSettingInternal
