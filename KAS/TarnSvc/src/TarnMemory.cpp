/*
 * Hands unused heap memory back to the system through glibc's malloc_trim.
 */
#include "TarnMemory.h"

#include <malloc.h>

namespace Tarn {

void ReleaseFreeMemory() { ::malloc_trim(0); }

} // namespace Tarn
