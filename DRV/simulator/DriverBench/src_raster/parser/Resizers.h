#pragma once
// Nearest-neighbour resizing of bottom-up bitmap rasters (24-bit rows padded to four bytes; 1-bit rows of
// ((width + 31) >> 3) & ~3 bytes). The result is a new private-heap buffer (rows padded the same way) that
// the caller releases with Allocator::desalloc.
#include <cstdint>

namespace kyvgdi {

bool resize_nearest_neighbour_color(const uint8_t* source, uint32_t sourceWidth, uint32_t sourceHeight,
                                    uint8_t** result, uint32_t targetWidth, uint32_t targetHeight);
bool resize_nearest_neighbour_mono(const uint8_t* source, uint32_t sourceWidth, uint32_t sourceHeight, uint8_t** result,
                                   uint32_t targetWidth, uint32_t targetHeight);

} // namespace kyvgdi
