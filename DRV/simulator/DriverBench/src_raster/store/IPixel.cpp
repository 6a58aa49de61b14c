/*
 * Holds the two thresholds shared by all pixels and limits new values to one byte.
 */
#include "store/IPixel.h"

#include "infra/Trace.h"

namespace kyvgdi {

uint8_t IPixel::blackLevel_ = 253;
uint8_t IPixel::darkLevel_ = 200;

void IPixel::setBlackLevel(uint32_t level) {
    // Limited before the cast: narrowing alone would turn 256 into 0.
    blackLevel_ = static_cast<uint8_t>(level > 255 ? 255 : level);
    trace("[KYVERN UNIDRIVER][IPixel::setBlackLevel] BlackLevel - %u\r\n", blackLevel_);
}

void IPixel::setDarkLevel(uint32_t level) {
    darkLevel_ = static_cast<uint8_t>(level > 255 ? 255 : level);
    trace("[KYVERN UNIDRIVER][IPixel::setDarkLevel] DarkLevel - %u\r\n", darkLevel_);
}

} // namespace kyvgdi
