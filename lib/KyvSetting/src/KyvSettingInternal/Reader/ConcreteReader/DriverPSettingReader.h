#pragma once
// The "DRVP" reader: the driver settings, kept per document by the models whose switch under
// "Software\KyvDrv" is on. Switch off: as the "DRV" reader, from "QLSettings" into the driver settings buffer.
// Switch on: from the settings list in the private part of the user's own DEVMODE (level 9) into the document
// settings buffer, which Get then reads. The switch is read at every request.
#include "Connector/SharedSyncBuffer.h"
#include "Reader/ConcreteReader/BufferSettingReader.h"

namespace KyvSettingInternal {

class DriverPSettingReader : public BufferSettingReader {
public:
    // driverBuffer: the handle's driver settings buffer (shared with the "DRV" connectors); documentBuffer:
    // its document settings buffer. modelName: the handle's, outliving the reader.
    DriverPSettingReader(bool member, const char16_t* printerName, intersettings::IPrinterSettingsSync* driverBuffer,
                         intersettings::IPrinterSettingsSync* documentBuffer, const char16_t* modelName,
                         std::unique_ptr<IValueFormattor> formattor);

    bool Get(std::string key, SettingData* data) override;
    bool Pull(SettingData* data) override;

private:
    bool LoadFromDevmode();

    SharedSyncBuffer documentBuffer_;
    const char16_t* modelName_;
};

} // namespace KyvSettingInternal
