/*
 * Tracks which GDI handles are alive and gives the drawing calls access to pixels. Handles are
 * plain addresses kept in one process-wide table, so a call can test a handle before dereferencing
 * it. Bitmaps from GdiNewBitmap are not in that table until the caller registers them.
 * GdiTargetPixels turns a checked context into a GdiPixels view of its bitmap or open page, and
 * Get and Set then address that view from the top row down.
 */
#include "GdiObjects.h"

#include "platform/WinError.h"

#include <mutex>
#include <unordered_set>

namespace platform {

namespace {

// The sets hold addresses and own nothing. The mutex covers one lookup or change at a time, not
// the use of the handle afterwards, so callers must not delete a handle that another thread is
// still using.
struct HandleTable {
    std::mutex mutex;
    std::unordered_set<const void*> contexts;
    std::unordered_set<const void*> objects;
};

HandleTable& Table() {
    static HandleTable* table = new HandleTable(); // never destroyed: handles may outlive static destruction
    return *table;
}

} // namespace

uint32_t GdiPixels::Get(int32_t x, int32_t y) const {
    // In a bottom-up image of 10 rows, y 0 is stored row 9. Neither coordinate is checked here;
    // callers keep them in range.
    int32_t row = topDown ? y : height - 1 - y;
    const uint8_t* line = bits + static_cast<size_t>(row) * stride;
    if (bitsPerPixel == 24 || bitsPerPixel == 32) {
        const uint8_t* p = line + static_cast<size_t>(x) * (bitsPerPixel / 8);
        // DIB pixels are stored blue, green, red; the fourth byte of a 32-bit pixel is ignored.
        return (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
    }
    size_t bitIndex = static_cast<size_t>(x) * bitsPerPixel;
    // The leftmost pixel sits in the highest bits. At 4 bits, x 2 starts at bit 8 and is shifted
    // by 4 (upper half of byte 1), while x 3 starts at bit 12 and is shifted by 0 (lower half).
    uint32_t index = (line[bitIndex / 8] >> (8 - bitsPerPixel - bitIndex % 8)) & ((1u << bitsPerPixel) - 1);
    if (palette == nullptr || index >= paletteSize) {
        return 0;
    }
    const RGBQUAD& c = palette[index];
    return (static_cast<uint32_t>(c.rgbRed) << 16) | (static_cast<uint32_t>(c.rgbGreen) << 8) | c.rgbBlue;
}

void GdiPixels::Set(int32_t x, int32_t y, uint32_t rgb) const {
    int32_t row = topDown ? y : height - 1 - y;
    uint8_t* p = bits + static_cast<size_t>(row) * stride + static_cast<size_t>(x) * (bitsPerPixel / 8);
    // Only three bytes are written, so the fourth byte of a 32-bit pixel keeps its value.
    p[0] = static_cast<uint8_t>(rgb);
    p[1] = static_cast<uint8_t>(rgb >> 8);
    p[2] = static_cast<uint8_t>(rgb >> 16);
}

// The view borrows the rows and leaves the palette null, which suits the 24 and 32-bit depths a
// bitmap has.
GdiPixels GdiObjectData::Pixels() {
    GdiPixels view;
    view.bits = bits.data();
    view.width = width;
    view.height = height;
    view.stride = Stride();
    view.bitsPerPixel = bitsPerPixel;
    view.topDown = topDown;
    return view;
}

std::unique_ptr<GdiObjectData> GdiNewBitmap(int32_t width, int32_t height, uint32_t bitsPerPixel, bool topDown,
                                            uint32_t* error) {
    if (width <= 0 || height <= 0 || width > kGdiMaxBitmapSide || height > kGdiMaxBitmapSide ||
        static_cast<int64_t>(width) * height > kGdiMaxBitmapPixels || (bitsPerPixel != 24 && bitsPerPixel != 32)) {
        *error = kErrorInvalidParameter;
        return nullptr;
    }
    auto bitmap = std::make_unique<GdiObjectData>();
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bitsPerPixel = bitsPerPixel;
    bitmap->topDown = topDown;
    bitmap->bits.assign(bitmap->Stride() * static_cast<size_t>(height), 0xFF);
    if (bitsPerPixel == 24) {
        // Padding bytes stay zero, as BMP files have them.
        size_t used = static_cast<size_t>(width) * 3;
        // At width 5 the pixels use 15 bytes and a DIB row is rounded up to 16, so one byte per
        // row is cleared.
        for (int32_t row = 0; row < height; ++row) {
            uint8_t* line = bitmap->bits.data() + static_cast<size_t>(row) * bitmap->Stride();
            std::fill(line + used, line + bitmap->Stride(), 0);
        }
    } else {
        // Clears bytes 3, 7, 11 and so on, the unused fourth byte of each pixel; 32-bit rows have
        // no padding to clear.
        for (size_t i = 3; i < bitmap->bits.size(); i += 4) {
            bitmap->bits[i] = 0;
        }
    }
    return bitmap;
}

void GdiRegisterContext(GdiDeviceContext* dc) {
    std::lock_guard<std::mutex> lock(Table().mutex);
    Table().contexts.insert(dc);
}
void GdiUnregisterContext(GdiDeviceContext* dc) {
    std::lock_guard<std::mutex> lock(Table().mutex);
    Table().contexts.erase(dc);
}
bool GdiIsContext(HDC dc) {
    std::lock_guard<std::mutex> lock(Table().mutex);
    return dc != nullptr && Table().contexts.count(dc) != 0;
}
void GdiRegisterObject(GdiObjectData* object) {
    std::lock_guard<std::mutex> lock(Table().mutex);
    Table().objects.insert(object);
}
void GdiUnregisterObject(GdiObjectData* object) {
    std::lock_guard<std::mutex> lock(Table().mutex);
    Table().objects.erase(object);
}
bool GdiIsObject(HGDIOBJ object) {
    std::lock_guard<std::mutex> lock(Table().mutex);
    return object != nullptr && Table().objects.count(object) != 0;
}

// The kind is read without a lookup, so the caller must have passed the handle through
// GdiIsContext first.
bool GdiTargetPixels(HDC dc, GdiPixels* pixels) {
    switch (dc->kind) {
    case GdiContextKind::Memory:
        *pixels = dc->selected->Pixels();
        return true;
    case GdiContextKind::Printer:
        if (!dc->inPage || !dc->page) {
            SetLastError(kErrorNotSupported); // drawing on a printer happens between StartPage and EndPage
            return false;
        }
        *pixels = dc->page->Pixels();
        return true;
    case GdiContextKind::Screen:
        break;
    }
    SetLastError(kErrorNotSupported); // the screen has no pixels on this machine
    return false;
}

} // namespace platform
