#pragma once
#include "store/IPixel.h"

#include <memory>

namespace kyvgdi {

// The common pixel of a supervisor type: 0, 3, 4 a ColorPixel (0, 0, 0); 1, 2, 5 a MonochromePixel (off);
// null above 5.
std::unique_ptr<IPixel> FactoryPixel(int type);

} // namespace kyvgdi
