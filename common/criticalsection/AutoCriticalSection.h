#pragma once
// Holds a CriticalSection for the life of the object: enters it on construction, leaves it on destruction.
#include "criticalsection/CriticalSection.h"

namespace criticalsection {

class AutoCriticalSection {
public:
    // Enters section (blocking until the calling thread holds it). A null section makes a guard that does
    // nothing. The section must outlive the guard; the guard is used on the thread that made it.
    explicit AutoCriticalSection(CriticalSection* section);
    virtual ~AutoCriticalSection();
    AutoCriticalSection(const AutoCriticalSection&) = delete;
    AutoCriticalSection& operator=(const AutoCriticalSection&) = delete;

private:
    CriticalSection* section_;
};

} // namespace criticalsection
