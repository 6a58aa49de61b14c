/*
 * Ties the inherited buffer handling to the driver settings value and descriptor; Get and Pull are
 * not overridden here.
 */
#include "DriverSettingReader.h"

#include "Connector/ConnectorConstants.h"
#include "KyvSettingLog.h"

namespace KyvSettingInternal {

DriverSettingReader::DriverSettingReader(bool member, const char16_t* printerName,
                                         intersettings::IPrinterSettingsSync* buffer,
                                         std::unique_ptr<IValueFormattor> formattor)
    : BufferSettingReader("DriverSettingReader", ConnectorDescriptor(ConnectorDescriptor::kDriver, ""), member,
                          printerName, std::move(formattor), buffer, kDriverSettingsValue) {
    // Only reported, since construction cannot answer false; the base class has already been given
    // the pointer by now.
    if (buffer == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this,
                       "DriverSettingReader::DriverSettingReader error : null IPrinterSettingsSync");
    }
}

} // namespace KyvSettingInternal
