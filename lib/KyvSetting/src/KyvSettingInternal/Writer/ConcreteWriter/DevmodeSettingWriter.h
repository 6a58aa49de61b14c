#pragma once
// The "DEV" writer: orientation, duplex, resolution and card size into the user's own DEVMODE of the printer
// (PRINTER_INFO_9), written at once by Set; the change is then broadcast. Push does nothing.
#include "Writer/ConcreteSettingWriter.h"

#include <cstdint>

namespace KyvSettingInternal {

class DevmodeSettingWriter : public ConcreteSettingWriter {
public:
    // printerName: the handle's, outliving the writer.
    DevmodeSettingWriter(bool member, const char16_t* printerName);

    // An unbound setting is not written (true). Otherwise the DEVMODE is read, the key's fields changed (with
    // dmFields the key's mask), merged by the driver and stored; false (logged, the DEVMODE unchanged) for a
    // key other than the four, a value no row names, or a spooler failure. Blocks on the spooler.
    bool Set(std::string key, SettingData* data) override;
    bool Push(SettingData*) override { return true; }

protected:
    DevmodeSettingWriter(const char* className, int kind, uint32_t level, uint32_t access, bool member,
                         const char16_t* printerName);

private:
    const char16_t* printerName_;
    uint32_t level_;
    uint32_t access_;
};

} // namespace KyvSettingInternal
