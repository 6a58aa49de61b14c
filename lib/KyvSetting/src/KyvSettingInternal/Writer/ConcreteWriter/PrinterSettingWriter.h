#pragma once
// The "PRN" writer: settings that live in the printer itself. Set turns a setting into a printer command
// through the formatter's "Prn" writing lists and queues it; Push sends every queued command as one text
// through the device interface the handle was created with. Over a direct link the exchange is wrapped: the
// error-management value is read ("Rem;1"), set to 2 ("Pem;2", in front of the commands) and restored
// ("Pem;<value>;V") after them; through the centre service the commands go alone.
#include "ValueFormattor/IValueFormattor.h"
#include "Writer/ConcreteSettingWriter.h"

#include "IKyvMclInterface.h"

#include <memory>
#include <string>

namespace KyvSettingInternal {

class PrinterSettingWriter : public ConcreteSettingWriter {
public:
    // device: the caller's, not owned, may be null (every push then fails).
    PrinterSettingWriter(IKyvMclInterface* device, bool member, std::unique_ptr<IValueFormattor> formattor);

    // Queues ESC + the formatted value + CR for a bound setting whose value formats to a text; true also when
    // nothing is queued. False without a formatter.
    bool Set(std::string key, SettingData* data) override;
    // Sends the queued commands (see above); blocks for the exchanges' time-outs. On failure (logged at level
    // 4) the commands stay queued for the next push.
    bool Push(SettingData* data) override;

    // The queued text (the printer's wire bytes).
    const std::string& PendingCommands() const { return pending_; }

private:
    bool Exchange();

    IKyvMclInterface* device_;
    std::unique_ptr<IValueFormattor> formattor_;
    std::string pending_;
};

} // namespace KyvSettingInternal
