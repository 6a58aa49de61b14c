#pragma once
// The "QL1" reader: the user-interface settings list in the printer-data value "UISettings", or in the value
// its qualifier names (keys and values translated by the "QL1" reading lists). Its descriptor keeps the
// qualifier ("QL1,Name").
#include "Reader/ConcreteReader/BufferSettingReader.h"

namespace KyvSettingInternal {

class QL1SettingReader : public BufferSettingReader {
public:
    // descriptor: "QL1" with the item's qualifier. buffer: the handle's user-interface settings buffer.
    QL1SettingReader(bool member, const ConnectorDescriptor& descriptor, const char16_t* printerName,
                     intersettings::IPrinterSettingsSync* buffer, std::unique_ptr<IValueFormattor> formattor);
};

} // namespace KyvSettingInternal
