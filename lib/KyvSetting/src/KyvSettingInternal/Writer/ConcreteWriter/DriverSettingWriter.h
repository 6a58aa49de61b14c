#pragma once
// The "DRV" writer: the driver settings list in the printer-data value "QLSettings" (keys and values
// translated by the "Drv" writing lists). Its descriptor is "DRV" whatever qualifier the description gave.
#include "Writer/ConcreteWriter/BufferSettingWriter.h"

namespace KyvSettingInternal {

class DriverSettingWriter : public BufferSettingWriter {
public:
    // buffer: the handle's driver settings buffer, shared (a null one is logged and fails every request).
    DriverSettingWriter(bool member, const char16_t* printerName, intersettings::IPrinterSettingsSync* buffer,
                        std::unique_ptr<IValueFormattor> formattor);
};

} // namespace KyvSettingInternal
