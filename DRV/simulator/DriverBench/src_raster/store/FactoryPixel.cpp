#include "store/FactoryPixel.h"

#include "store/ColorPixel.h"
#include "store/MonochromePixel.h"

namespace kyvgdi {

// Makes a new pixel owned by the caller; the type groups must match the colour and mono stores
// chosen by FactoryDataManager.
std::unique_ptr<IPixel> FactoryPixel(int type) {
    switch (type) {
    case 0:
    case 3:
    case 4:
        return std::make_unique<ColorPixel>();
    case 1:
    case 2:
    case 5:
        return std::make_unique<MonochromePixel>();
    default:
        return nullptr;
    }
}

} // namespace kyvgdi
