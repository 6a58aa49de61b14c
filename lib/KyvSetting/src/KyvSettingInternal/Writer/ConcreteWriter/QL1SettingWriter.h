#pragma once
// The "QL1" writer: the user-interface settings list in the printer-data value "UISettings", or in the value
// its qualifier names (keys and values translated by the "QL1" writing lists). Its descriptor keeps the
// qualifier ("QL1,Name"). The centre service reads the same values, so a list is never stored larger than it
// can read back (8192 bytes in its stored UTF-16 form).
#include "Writer/ConcreteWriter/BufferSettingWriter.h"

namespace KyvSettingInternal {

class QL1SettingWriter : public BufferSettingWriter {
public:
    // descriptor: "QL1" with the item's qualifier. buffer: the handle's user-interface settings buffer.
    QL1SettingWriter(bool member, const ConnectorDescriptor& descriptor, const char16_t* printerName,
                     intersettings::IPrinterSettingsSync* buffer, std::unique_ptr<IValueFormattor> formattor);
};

} // namespace KyvSettingInternal
