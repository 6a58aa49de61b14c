#pragma once
// The input-page dump of the bitmap-dump switch: the page's bitmap headers and bits written to the next
// "kyvx0page%d.bmp" under <data>/tmp. A page that carries a colour table (1 bit) is written with its table,
// so that the dump opens as the page did.
#include "parser/BitmapFileHeader.h"

#include <cstdint>
#include <vector>

namespace kyvgdi {

struct PageRecord {
    const uint8_t* bits = nullptr;
    BitmapFileHeader header;      // width, height, bit count and image size filled by the caller
    std::vector<uint8_t> palette; // 4 bytes an entry, as the page file held it (may be empty)
};

// Writes the dump when dumps are on (Trace::dumpPages); traced either way.
void saveBMP(const PageRecord& page);

} // namespace kyvgdi
