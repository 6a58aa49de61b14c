#pragma once
// The "DEVG" reader: as the "DEV" reader, from the printer's global DEVMODE (PRINTER_INFO_8).
#include "Reader/ConcreteReader/DevmodeSettingReader.h"

namespace KyvSettingInternal {

class DevmodeGSettingReader : public DevmodeSettingReader {
public:
    DevmodeGSettingReader(bool member, const char16_t* printerName);
};

} // namespace KyvSettingInternal
