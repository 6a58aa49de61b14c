/*
 * Shortens an over-long pipe name to its first 511 units.
 */
#include "PipeListener/PipeNames.h"

namespace quillon {

std::u16string BoundedPipeName(const std::u16string& name) {
    return name.size() < kPipeNameCapacity ? name : name.substr(0, kPipeNameCapacity - 1);
}

} // namespace quillon
