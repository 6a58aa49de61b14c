#pragma once
// What the handles of Gdi.h point at, the table of live handles every call checks, and the pixel view the
// drawing calls stretch between.
#include "platform/DevMode.h"
#include "platform/Gdi.h"
#include "platform/GdiBitmapFile.h"
#include "platform/Spooler.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

// Rows of a DIB seen as RGB pixels; y counts from the top of the image whatever the row order.
struct GdiPixels {
    uint8_t* bits = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    size_t stride = 0;
    uint32_t bitsPerPixel = 24; // 1, 4, 8 (palette), 24 or 32
    bool topDown = false;
    const RGBQUAD* palette = nullptr;
    uint32_t paletteSize = 0;

    // 0xRRGGBB; an index beyond the palette reads as black.
    uint32_t Get(int32_t x, int32_t y) const;
    // Only for 24 and 32-bit views.
    void Set(int32_t x, int32_t y, uint32_t rgb) const;
};

// Stretches the source rectangle onto the destination rectangle (both inside or, for the destination,
// partly outside their pixels: what falls outside is skipped). Sizes are positive; the caller checked them.
void GdiStretchPixels(const GdiPixels& src, int32_t sx, int32_t sy, int32_t sw, int32_t sh, const GdiPixels& dst,
                      int32_t dx, int32_t dy, int32_t dw, int32_t dh, int mode);

// A bitmap: its own DIB rows.
struct GdiObjectData {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t bitsPerPixel = 24; // 24 or 32
    bool topDown = false;
    std::vector<uint8_t> bits;
    GdiDeviceContext* selectedInto = nullptr;
    GdiDeviceContext* defaultOf = nullptr; // set for a memory context's own 1 x 1 bitmap

    size_t Stride() const { return GdiDibStride(width, bitsPerPixel); }
    GdiPixels Pixels();
};

// A white 24 or 32-bit bitmap; null when the size is not allowed (reason in *error).
std::unique_ptr<GdiObjectData> GdiNewBitmap(int32_t width, int32_t height, uint32_t bitsPerPixel, bool topDown,
                                            uint32_t* error);

enum class GdiContextKind { Printer, Memory, Screen };

struct GdiDeviceContext {
    GdiContextKind kind = GdiContextKind::Memory;
    int stretchMode = BLACKONWHITE;

    // Memory contexts: the bitmap drawn on (the 1 x 1 default one until another is selected).
    std::unique_ptr<GdiObjectData> defaultBitmap;
    GdiObjectData* selected = nullptr;

    // Printer contexts.
    std::string printer;
    DevMode devMode;
    int32_t xDpi = 300;
    int32_t yDpi = 300;
    int32_t pageWidth = 0;
    int32_t pageHeight = 0;
    bool inDocument = false;
    bool inPage = false;
    std::string documentName;
    std::vector<spooler::PageImage> pages;
    std::unique_ptr<GdiObjectData> page; // 24-bit bottom-up: the rows of a BMP file
    uint32_t jobId = 0;
};

// The table of live handles (thread-safe). A handle is checked on entry to every call.
void GdiRegisterContext(GdiDeviceContext* dc);
void GdiUnregisterContext(GdiDeviceContext* dc);
bool GdiIsContext(HDC dc);
void GdiRegisterObject(GdiObjectData* object);
void GdiUnregisterObject(GdiObjectData* object);
bool GdiIsObject(HGDIOBJ object);

// The surface drawing goes to: a memory context's bitmap or a printer's page; false (last error set) for the
// screen and for a printer outside a page.
bool GdiTargetPixels(HDC dc, GdiPixels* pixels);

} // namespace platform
