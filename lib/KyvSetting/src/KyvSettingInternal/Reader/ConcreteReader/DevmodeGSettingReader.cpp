/*
 * Runs the inherited Get unchanged, with level 8 and the global descriptor kind fixed at
 * construction.
 */
#include "DevmodeGSettingReader.h"

namespace KyvSettingInternal {

DevmodeGSettingReader::DevmodeGSettingReader(bool member, const char16_t* printerName)
    : DevmodeSettingReader("DevmodeGSettingReader", ConnectorDescriptor::kDevmodeGlobal, 8, member, printerName) {}

} // namespace KyvSettingInternal
