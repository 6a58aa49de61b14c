#pragma once
// The "DRVP" writer: the driver settings, kept per document by the models whose switch under
// "Software\KyvDrv" is on. Switch off: as the "DRV" writer, in "QLSettings". Switch on: the settings list in the
// private part of the user's own DEVMODE (level 9), read, changed by this writer's changes and stored back with
// the DEVMODE; the change is then broadcast. The switch is read at every push.
#include "Writer/ConcreteWriter/BufferSettingWriter.h"

namespace KyvSettingInternal {

class DriverPSettingWriter : public BufferSettingWriter {
public:
    // buffer: the handle's driver settings buffer, used as both the driver and the document settings buffer.
    // modelName: the handle's, outliving the writer.
    DriverPSettingWriter(bool member, const char16_t* printerName, intersettings::IPrinterSettingsSync* buffer,
                         const char16_t* modelName, std::unique_ptr<IValueFormattor> formattor);

    bool Push(SettingData* data) override;

private:
    bool StoreInDevmode();

    const char16_t* modelName_;
};

} // namespace KyvSettingInternal
