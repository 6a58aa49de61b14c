#pragma once
// The "DEVG" writer: as the "DEV" writer, into the printer's global DEVMODE (PRINTER_INFO_8), which needs the
// printer's administration right.
#include "Writer/ConcreteWriter/DevmodeSettingWriter.h"

namespace KyvSettingInternal {

class DevmodeGSettingWriter : public DevmodeSettingWriter {
public:
    DevmodeGSettingWriter(bool member, const char16_t* printerName);
};

} // namespace KyvSettingInternal
