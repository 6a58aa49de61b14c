#pragma once
// The "DRV" reader: the driver settings list in the printer-data value "QLSettings" (keys and values
// translated by the "Drv" reading lists). Its descriptor is "DRV" whatever qualifier the description gave.
#include "Reader/ConcreteReader/BufferSettingReader.h"

namespace KyvSettingInternal {

class DriverSettingReader : public BufferSettingReader {
public:
    // buffer: the handle's driver settings buffer, shared (a null one is logged and fails every request).
    DriverSettingReader(bool member, const char16_t* printerName, intersettings::IPrinterSettingsSync* buffer,
                        std::unique_ptr<IValueFormattor> formattor);
};

} // namespace KyvSettingInternal
