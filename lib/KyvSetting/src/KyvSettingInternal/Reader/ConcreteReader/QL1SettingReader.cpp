/*
 * Ties the inherited buffer handling to a user-interface settings value chosen at construction;
 * Get and Pull are not overridden here.
 */
#include "QL1SettingReader.h"

#include "Connector/ConnectorConstants.h"
#include "KyvSettingLog.h"

namespace KyvSettingInternal {

// The qualifier serves twice: "Name" goes into the descriptor and also names the value to load. An
// empty one leaves the descriptor unqualified and falls back to kUserInterfaceSettingsValue.
QL1SettingReader::QL1SettingReader(bool member, const ConnectorDescriptor& descriptor, const char16_t* printerName,
                                   intersettings::IPrinterSettingsSync* buffer,
                                   std::unique_ptr<IValueFormattor> formattor)
    : BufferSettingReader("QL1SettingReader",
                          ConnectorDescriptor(ConnectorDescriptor::kUserInterface, descriptor.GetQualifier()), member,
                          printerName, std::move(formattor), buffer,
                          descriptor.GetQualifier().empty() ? kUserInterfaceSettingsValue : descriptor.GetQualifier()) {
    // Only logged; the reader is still constructed.
    if (buffer == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "QL1SettingReader::QL1SettingReader error : null IPrinterSettingsSync");
    }
}

} // namespace KyvSettingInternal
