/*
 * Binds the shared buffer writer to the driver settings value. The class adds only this
 * constructor, so every set and push runs in the base, steered by the value name and the final 0
 * passed here.
 */
#include "DriverSettingWriter.h"

#include "Connector/ConnectorConstants.h"
#include "KyvSettingLog.h"

namespace KyvSettingInternal {

DriverSettingWriter::DriverSettingWriter(bool member, const char16_t* printerName,
                                         intersettings::IPrinterSettingsSync* buffer,
                                         std::unique_ptr<IValueFormattor> formattor)
    : BufferSettingWriter("DriverSettingWriter", ConnectorDescriptor(ConnectorDescriptor::kDriver, ""), member,
                          printerName, std::move(formattor), buffer, kDriverSettingsValue, 0) {
    // Construction completes even without a buffer.
    if (buffer == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this,
                       "DriverSettingWriter::DriverSettingWriter error : null IPrinterSettingsSync");
    }
}

} // namespace KyvSettingInternal
