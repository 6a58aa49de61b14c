/*
 * Holds a critical section for the lifetime of an object, so leaving the scope releases it; a null
 * section is skipped at both ends.
 */
#include "criticalsection/AutoCriticalSection.h"

namespace criticalsection {

AutoCriticalSection::AutoCriticalSection(CriticalSection* section) : section_(section) {
    if (section_ != nullptr) {
        section_->Enter();
    }
}

AutoCriticalSection::~AutoCriticalSection() {
    if (section_ != nullptr) {
        section_->Leave();
    }
}

} // namespace criticalsection
