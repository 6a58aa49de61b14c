#pragma once
// A writer connector: writes settings' values from their SettingData to one source (the printer, a DEVMODE, a
// settings buffer of the spooler's printer data, a binary printer-data value), or combines other writers (the
// composite and the selector). No locks: a writer tree belongs to one settings handle and is used on its thread.
#include "Setting/ConnectorDescriptor.h"
#include "Setting/SettingData.h"

#include <string>

namespace KyvSettingInternal {

class ISettingWriter {
public:
    virtual ~ISettingWriter() = default;

    // The composite's error policy (false: stop at the first failing member); ignored by every other writer.
    virtual void SetContinueOnError(bool continueOnError) = 0;

    // Hands key's value (or, for an unbound setting, its absence) to the source, or to the writer's pending
    // changes until Push. False for null data or a failure (logged); true without a change for a setting this
    // writer does not carry. Writers that write at once may block on the spooler.
    virtual bool Set(std::string key, SettingData* data) = 0;

    // Commits what Set gathered, for the one setting or (null) for all; true without doing anything for
    // writers that write at once and for a setting this writer does not carry. False (logged) when the source
    // could not be written: what was gathered then stays for the next Push. May block.
    virtual bool Push(SettingData* data) = 0;

    // The writer's own descriptor (owned by the writer; the selector's is its selected writer's, null when
    // none is selected).
    virtual ConnectorDescriptor* GetType() = 0;

    // True when the connectors description made this writer a member of the composite ("W*").
    virtual bool IsVarMember() = 0;

    // Selects the selector's active writer by its name in the description; false (and the selection kept)
    // for a name it does not hold. Every other writer does nothing and answers false.
    virtual bool SelectWriter(std::string name) = 0;
};

} // namespace KyvSettingInternal
