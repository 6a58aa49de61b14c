/*
 * Binds the shared buffer writer to a user-interface settings value chosen by the descriptor's
 * qualifier. Setting and pushing are inherited; the constructor fixes the value name and the size
 * limit.
 */
#include "QL1SettingWriter.h"

#include "Connector/ConnectorConstants.h"
#include "KyvSettingLog.h"

namespace KyvSettingInternal {

// The qualifier serves twice, in the descriptor and as the value name: "QL1,Name" writes to
// "Name", plain "QL1" to kUserInterfaceSettingsValue.
QL1SettingWriter::QL1SettingWriter(bool member, const ConnectorDescriptor& descriptor, const char16_t* printerName,
                                   intersettings::IPrinterSettingsSync* buffer,
                                   std::unique_ptr<IValueFormattor> formattor)
    : BufferSettingWriter("QL1SettingWriter",
                          ConnectorDescriptor(ConnectorDescriptor::kUserInterface, descriptor.GetQualifier()), member,
                          printerName, std::move(formattor), buffer,
                          descriptor.GetQualifier().empty() ? kUserInterfaceSettingsValue : descriptor.GetQualifier(),
                          kUserInterfaceStoredLimit) {
    if (buffer == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "QL1SettingWriter::QL1SettingWriter error : null IPrinterSettingsSync");
    }
}

} // namespace KyvSettingInternal
