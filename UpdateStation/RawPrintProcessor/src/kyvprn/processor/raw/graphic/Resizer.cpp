/*
 * Scales colour or 1-bit panel rasters to a requested size, by nearest neighbour or by a GDI
 * stretch. resize only picks the worker; each worker refuses unusable input before it allocates,
 * then fills one private-heap block of target stride times height. The output pointer and size are
 * written only once that block is filled, so a failed call leaves the caller with nothing to
 * release.
 */
#include "kyvprn/processor/raw/graphic/Resizer.h"

#include "kyvprn/processor/raw/Allocator.h"

#include "infra/CardGeometry.h"
#include "platform/Gdi.h"

#include <cstring>

namespace kyvprn {
namespace processor {
namespace raw {
namespace graphic {
namespace {
using kyvgdi::geometry::colourStride;
using kyvgdi::geometry::monoStride;

// The largest raster made: what a 32-bit size can hold.
bool fits(uint64_t bytes) {
    // Zero means an empty target, and the upper bound keeps the later cast to the 32-bit output
    // size exact.
    return bytes != 0 && bytes <= UINT32_MAX;
}
} // namespace

// Checks only the method and, for the GDI stretch, the pixel kind. The workers check pointers and
// sizes themselves, so they can also be called directly.
bool Resizer::resize(int method, const uint8_t* pixels, uint32_t srcWidth, uint32_t srcHeight, bool colour,
                     uint8_t** outPixels, uint32_t dstWidth, uint32_t dstHeight, uint32_t* outSize) {
    if (method == kMethodWindows) {
        if (!colour) {
            Allocator::trace(u"[RAWPROCESSOR] [Resizer::resize] [WARNING - not implemented for 1bpp bitmap - return "
                             u"false]\r\n");
            return false;
        }
        return resizeWin(pixels, srcWidth, srcHeight, outPixels, dstWidth, dstHeight, outSize);
    }
    if (method == kMethodNearest) {
        return colour
                   ? resizeNearestColorNeighbour(pixels, srcWidth, srcHeight, outPixels, dstWidth, dstHeight, outSize)
                   : resizeNearestMonochromeNeighbour(pixels, srcWidth, srcHeight, outPixels, dstWidth, dstHeight,
                                                      outSize);
    }
    return false;
}

bool Resizer::resizeNearestColorNeighbour(const uint8_t* pixels, uint32_t srcWidth, uint32_t srcHeight,
                                          uint8_t** outPixels, uint32_t dstWidth, uint32_t dstHeight,
                                          uint32_t* outSize) {
    Allocator::trace(u"[RAWPROCESSOR] [Resizer::resizeNearestColorNeighbour] [(24bpp) ptr:%p srcW:%lu srcH:%lu "
                     u"dstW:%lu dstH:%lu]\r\n",
                     pixels, srcWidth, srcHeight, dstWidth, dstHeight);
    // The stride includes the row padding: a width of 1018 has 3054 colour bytes and a stride of
    // 3056, so each row ends in two padding bytes.
    const uint64_t bytes = colourStride(dstWidth) * dstHeight;
    // A target width or height of 0 makes bytes 0 and is refused by fits. The source sides need
    // their own test because they do not enter that product.
    if (pixels == nullptr || outPixels == nullptr || outSize == nullptr || srcWidth == 0 || srcHeight == 0 ||
        !fits(bytes)) {
        return false;
    }
    // Every byte is written below, the padding at the end of each row 0, so the block need not be filled first.
    auto* out = static_cast<uint8_t*>(Allocator::allocUnfilled(bytes));
    if (out == nullptr) {
        return false;
    }
    kyvgdi::geometry::clearRowEnds(out, uint64_t(dstWidth) * 3, colourStride(dstWidth), dstHeight);
    kyvgdi::geometry::sampleNearestColour(pixels, srcWidth, srcHeight, colourStride(srcWidth), out, dstWidth, dstHeight,
                                          colourStride(dstWidth));
    *outPixels = out;
    *outSize = static_cast<uint32_t>(bytes);
    return true;
}

bool Resizer::resizeNearestMonochromeNeighbour(const uint8_t* pixels, uint32_t srcWidth, uint32_t srcHeight,
                                               uint8_t** outPixels, uint32_t dstWidth, uint32_t dstHeight,
                                               uint32_t* outSize) {
    Allocator::trace(u"[RAWPROCESSOR] [Resizer::resizeNearestMonochromeNeighbour] [(1bpp) ptr:%p srcW:%lu srcH:%lu "
                     u"dstW:%lu dstH:%lu]\r\n",
                     pixels, srcWidth, srcHeight, dstWidth, dstHeight);
    // A 1-bit row of 1016 dots needs 127 bytes but has a stride of 128, since rows are padded to
    // four bytes.
    const uint64_t bytes = monoStride(dstWidth) * dstHeight;
    if (pixels == nullptr || outPixels == nullptr || outSize == nullptr || srcWidth == 0 || srcHeight == 0 ||
        !fits(bytes)) {
        return false;
    }
    auto* out = static_cast<uint8_t*>(Allocator::allocUnfilled(bytes));
    if (out == nullptr) {
        return false;
    }
    // Clearing starts at byte dstWidth / 8, so a last byte only partly covered by dots is cleared
    // along with the padding. For 1012 dots that is bytes 126 and 127 of a 128-byte row. It has to
    // come before the sampling, which would otherwise lose the dots in byte 126.
    kyvgdi::geometry::clearRowEnds(out, dstWidth / 8, monoStride(dstWidth), dstHeight);
    kyvgdi::geometry::sampleNearestMono(pixels, srcWidth, srcHeight, monoStride(srcWidth), out, dstWidth, dstHeight,
                                        monoStride(dstWidth));
    *outPixels = out;
    *outSize = static_cast<uint32_t>(bytes);
    return true;
}

// Stretches through a temporary 24-bit DIB section selected into a memory context, then copies the
// result out. The source has to be colour, because its header is cloned from the 24-bit target.
bool Resizer::resizeWin(const uint8_t* pixels, uint32_t srcWidth, uint32_t srcHeight, uint8_t** outPixels,
                        uint32_t dstWidth, uint32_t dstHeight, uint32_t* outSize) {
    Allocator::trace(
        u"[RAWPROCESSOR] [Resizer::resizeWin] [Algo windows - ptr:%p srcW:%lu srcH:%lu dstW:%lu dstH:%lu]\r\n", pixels,
        srcWidth, srcHeight, dstWidth, dstHeight);
    if (pixels == nullptr) {
        Allocator::trace(u"[RAWPROCESSOR] [Resizer::resizeWin] [WARNING - null input data - return false]\r\n");
        return false;
    }
    const uint64_t bytes = colourStride(dstWidth) * dstHeight;
    // GDI takes signed 32-bit sides, so anything above INT32_MAX is refused before the casts
    // below.
    if (outPixels == nullptr || outSize == nullptr || srcWidth == 0 || srcHeight == 0 || !fits(bytes) ||
        srcWidth > INT32_MAX || srcHeight > INT32_MAX || dstWidth > INT32_MAX || dstHeight > INT32_MAX) {
        return false;
    }
    platform::HDC screen = platform::GetDC(nullptr);
    if (screen == nullptr) {
        Allocator::trace(u"[RAWPROCESSOR] [Resizer::resizeWin] [WARNING - null hDC - return false]\r\n");
        return false;
    }
    platform::HDC memory = platform::CreateCompatibleDC(screen);
    if (memory == nullptr) {
        Allocator::trace(u"[RAWPROCESSOR] [Resizer::resizeWin] [WARNING - null hDstDC - return false]\r\n");
        // The screen context has already been acquired, so this early exit has to release it.
        platform::ReleaseDC(nullptr, screen);
        return false;
    }
    platform::BITMAPINFO target{};
    target.bmiHeader.biSize = sizeof(platform::BITMAPINFOHEADER);
    target.bmiHeader.biWidth = static_cast<int32_t>(dstWidth);
    // A positive height means bottom-up rows. Source and target both use it, so the first row in
    // memory stays the first and the picture is not flipped.
    target.bmiHeader.biHeight = static_cast<int32_t>(dstHeight);
    target.bmiHeader.biPlanes = 1;
    target.bmiHeader.biBitCount = 24;
    target.bmiHeader.biCompression = platform::BI_RGB;
    void* bits = nullptr;
    platform::HBITMAP dib = platform::CreateDIBSection(memory, &target, platform::DIB_RGB_COLORS, &bits, nullptr, 0);
    // From here on, success and failure both run through the cleanup at the end, and this flag
    // carries the result there.
    bool done = false;
    if (dib != nullptr && bits != nullptr) {
        // The stretch draws into whichever bitmap the context holds, so the DIB section must be
        // selected first.
        platform::SelectObject(memory, dib);
        // HALFTONE averages source dots instead of dropping them when the picture shrinks.
        platform::SetStretchBltMode(memory, platform::HALFTONE);
        // Copying the target header keeps the 24-bit uncompressed layout; only the two sides
        // differ.
        platform::BITMAPINFO source = target;
        source.bmiHeader.biWidth = static_cast<int32_t>(srcWidth);
        source.bmiHeader.biHeight = static_cast<int32_t>(srcHeight);
        platform::StretchDIBits(memory, 0, 0, static_cast<int>(dstWidth), static_cast<int>(dstHeight), 0, 0,
                                static_cast<int>(srcWidth), static_cast<int>(srcHeight), pixels, &source,
                                platform::DIB_RGB_COLORS, platform::SRCCOPY);
        auto* out = static_cast<uint8_t*>(Allocator::alloc(bytes));
        if (out != nullptr) {
            // The bits belong to the DIB section and vanish with it, so they are copied into a
            // block the caller can keep. GDI pads 24-bit rows to four bytes, as colourStride does,
            // so one copy covers all the rows.
            std::memcpy(out, bits, bytes);
            *outPixels = out;
            *outSize = static_cast<uint32_t>(bytes);
            done = true;
        }
    }
    // Deleting the memory context first gives the bitmap back, so that it can be deleted.
    platform::DeleteDC(memory);
    if (dib != nullptr) {
        platform::DeleteObject(dib);
    }
    platform::ReleaseDC(nullptr, screen);
    return done;
}

} // namespace graphic
} // namespace raw
} // namespace processor
} // namespace kyvprn
