#pragma once
// The field reader and writer of the centre's binary records, defined once in centrepipes/LittleEndian.h.
#include "centrepipes/LittleEndian.h"

namespace Tarn {

using centrepipes::ReadLe32;
using centrepipes::ReadLeInt32;
using centrepipes::ReadLeText16;
using centrepipes::WriteLe32;

} // namespace Tarn
