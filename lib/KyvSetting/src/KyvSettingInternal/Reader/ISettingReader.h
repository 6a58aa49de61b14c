#pragma once
// A reader connector: reads settings' values from one source (the printer, a DEVMODE, a settings buffer of the
// spooler's printer data, a binary printer-data value) into their SettingData, or combines other readers (the
// composite and the selector). No locks: a reader tree belongs to one settings handle and is used on its thread.
#include "Setting/ConnectorDescriptor.h"
#include "Setting/SettingData.h"

#include <string>

namespace KyvSettingInternal {

class ISettingReader {
public:
    virtual ~ISettingReader() = default;

    // The composite's error policy (false: stop at the first failing member); ignored by every other reader.
    virtual void SetContinueOnError(bool continueOnError) = 0;

    // Reads key's value into data (binding it, or putting it back into its default state when the source
    // lacks the key). False for null data or when the source could not be read (logged); true without a
    // change for a setting this reader does not carry. May block on the spooler or the printer.
    virtual bool Get(std::string key, SettingData* data) = 0;

    // Loads the source's buffer, for the one setting or (null) for all; true without doing anything for
    // readers without a buffer and for a setting this reader does not carry. False when the source could not
    // be read (logged).
    virtual bool Pull(SettingData* data) = 0;

    // The reader's own descriptor (owned by the reader; the selector's is its selected reader's, null when
    // none is selected). A setting is carried when its type is compatible with it.
    virtual ConnectorDescriptor* GetType() = 0;

    // True when the connectors description made this reader a member of the composite ("R*").
    virtual bool IsVarMember() = 0;

    // Selects the selector's active reader by its name in the description; false (and the selection kept)
    // for a name it does not hold. Every other reader does nothing and answers false.
    virtual bool SelectReader(std::string name) = 0;
};

} // namespace KyvSettingInternal
