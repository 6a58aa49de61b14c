#pragma once
// The "PRN" reader: settings that live in the printer itself. Get sends the setting key translated by the
// "Prn" reading lists as a command and binds the printer's answer, formatted for the key by the same lists.
// Over a direct link the exchange is wrapped as the writer's is ("Rem;1", "Pem;2", "Pem;<value>;V"), with
// "Pem;2" sent on its own so that the answer read is the query's. No buffer: Pull does nothing.
#include "Reader/ConcreteSettingReader.h"
#include "ValueFormattor/IValueFormattor.h"

#include "IKyvMclInterface.h"

#include <memory>

namespace KyvSettingInternal {

class PrinterSettingReader : public ConcreteSettingReader {
public:
    // device: the caller's, not owned, may be null (every read then fails).
    PrinterSettingReader(IKyvMclInterface* device, bool member, std::unique_ptr<IValueFormattor> formattor);

    // A key that translates to no command leaves the setting unbound (true). A failed exchange is logged at
    // level 4 and leaves the setting as it was (false). Blocks for the exchanges' time-outs.
    bool Get(std::string key, SettingData* data) override;
    bool Pull(SettingData*) override { return true; }

private:
    IKyvMclInterface* device_;
    std::unique_ptr<IValueFormattor> formattor_;
};

} // namespace KyvSettingInternal
