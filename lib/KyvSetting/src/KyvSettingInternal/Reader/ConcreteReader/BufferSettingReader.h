#pragma once
// The readers of a settings list in the spooler's printer data: Pull loads the value into the handle's shared
// buffer, Get looks one key up there. A key that the list lacks puts the setting back into its default state.
#include "Connector/SharedSyncBuffer.h"
#include "Reader/ConcreteSettingReader.h"
#include "ValueFormattor/IValueFormattor.h"

#include <memory>
#include <string>

namespace KyvSettingInternal {

class BufferSettingReader : public ConcreteSettingReader {
public:
    ~BufferSettingReader() override = default;

    // Looks up the key translated by the formatter's first map; a found text, translated by the same map,
    // is bound (a value the type rejects leaves the setting unbound at its default). False (logged) without a
    // buffer or a formatter.
    bool Get(std::string key, SettingData* data) override;
    // Loads the printer-data value into the buffer (an absent value is an empty list). Opens the printer for
    // use; blocks on the spooler. False (logged, the buffer then invalid) when the value cannot be read.
    bool Pull(SettingData* data) override;

protected:
    BufferSettingReader(const char* className, ConnectorDescriptor descriptor, bool member, const char16_t* printerName,
                        std::unique_ptr<IValueFormattor> formattor, intersettings::IPrinterSettingsSync* buffer,
                        std::string valueName);

    // Get from the given buffer; Pull of the value into the given buffer (logged as className "::Pull").
    bool GetFrom(intersettings::IPrinterSettingsSync* buffer, const std::string& key, SettingData* data);
    bool LoadFromPrinterData(intersettings::IPrinterSettingsSync* buffer);

    intersettings::IPrinterSettingsSync* Buffer() const { return buffer_.Get(); }
    const char16_t* PrinterName() const { return printerName_; }

private:
    const char16_t* printerName_;
    std::unique_ptr<IValueFormattor> formattor_;
    SharedSyncBuffer buffer_;
    std::string valueName_;
};

} // namespace KyvSettingInternal
