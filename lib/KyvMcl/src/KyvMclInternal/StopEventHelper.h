#pragma once
// The stop events the C interface makes for its callers: named, manual-reset platform events that start not
// signalled. The event table is shared by every process of the machine, so a program of any local user can
// open one by its name and signal it; setting it ends the waits of every device that holds it in its stop
// events at once.
//
// Thread-safe. The handles are those the library registered; others are refused.
#include "KyvMcl.h"

namespace KyvMclInternal {

class StopEventHelper {
public:
    // Creates (or opens, when another process made it) the event named by the zero-terminated UTF-16 name of at
    // most kMaxEventNameUnits units (at most that many + 1 are read); a null or empty name makes an unnamed
    // event. Null when the name is too long or refused by the event table. Never throws.
    static KyvMclEventHandle Create(const char16_t* name);
    // 1 when done, 0 for a null or unknown handle or a failure of the event table.
    static int Set(KyvMclEventHandle handle);
    static int Reset(KyvMclEventHandle handle);
    static int Close(KyvMclEventHandle handle);
};

} // namespace KyvMclInternal
