#pragma once
// The writers of a settings list in the spooler's printer data (the driver settings "QLSettings", the
// user-interface settings "UISettings" or a value of its own): Set changes one key in the handle's shared
// buffer and remembers the change; Push reads the list as it is stored now, applies this writer's changes and
// stores the result, so that keys written by other programs survive. When the stored list cannot be read, or
// the result would not fit, nothing is stored and the changes wait for the next push.
#include "Connector/PendingChanges.h"
#include "Connector/SharedSyncBuffer.h"
#include "ValueFormattor/IValueFormattor.h"
#include "Writer/ConcreteSettingWriter.h"

#include <memory>
#include <string>

namespace intersettings {
class SettingsSyncBuffer;
}

namespace KyvSettingInternal {

class BufferSettingWriter : public ConcreteSettingWriter {
public:
    ~BufferSettingWriter() override = default;

    // Bound: the key translated by the formatter's first map, the value formatted for the key (an empty
    // result stored as " "); unbound: the translated key is removed. False (logged) without a buffer or a
    // formatter, or when the pair does not fit the buffer.
    bool Set(std::string key, SettingData* data) override;
    // Stores this writer's changes into the printer-data value (read-modify-write, see above). Opens the
    // printer with all access; blocks on the spooler.
    bool Push(SettingData* data) override;

protected:
    // printerName: the handle's, outliving the writer. storedLimit: when not 0, a result whose stored UTF-16
    // form would take that many bytes or more is refused.
    BufferSettingWriter(const char* className, ConnectorDescriptor descriptor, bool member, const char16_t* printerName,
                        std::unique_ptr<IValueFormattor> formattor, intersettings::IPrinterSettingsSync* buffer,
                        std::string valueName, unsigned long storedLimit);

    // The read-modify-write of the printer-data value, logged as className "::" method.
    bool StoreInPrinterData(const char* method);
    // Applies the changes to list, which holds the stored list; false (logged) when one does not fit.
    bool MergeInto(intersettings::SettingsSyncBuffer& list, const char* method);

    intersettings::IPrinterSettingsSync* Buffer() const { return buffer_.Get(); }
    const char16_t* PrinterName() const { return printerName_; }
    PendingChanges& Pending() { return pending_; }

private:
    const char16_t* printerName_;
    std::unique_ptr<IValueFormattor> formattor_;
    SharedSyncBuffer buffer_;
    PendingChanges pending_;
    std::string valueName_;
    unsigned long storedLimit_;
};

} // namespace KyvSettingInternal
