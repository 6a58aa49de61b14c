/*
 * Configures the inherited DEVMODE writer with level 8 and all access; Set and Push are the base
 * class's own.
 */
#include "DevmodeGSettingWriter.h"

#include "platform/PrinterApi.h"

namespace KyvSettingInternal {

DevmodeGSettingWriter::DevmodeGSettingWriter(bool member, const char16_t* printerName)
    : DevmodeSettingWriter("DevmodeGSettingWriter", ConnectorDescriptor::kDevmodeGlobal, 8,
                           platform::PRINTER_ALL_ACCESS, member, printerName) {}

} // namespace KyvSettingInternal
