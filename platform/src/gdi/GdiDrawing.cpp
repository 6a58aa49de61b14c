// Bitmaps (loaded from BMP files, DIB sections), their selection into memory contexts, and the copies and
// stretches between DIBs, bitmaps and pages.
#include "GdiObjects.h"

#include "platform/DebugOutput.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace platform {

namespace {

// Above this a file cannot hold an image within the limits of Gdi.h (32-bit pixels plus headers).
constexpr uint64_t kMaxBmpFileBytes = static_cast<uint64_t>(kGdiMaxBitmapPixels) * 4 + 64 * 1024;

// Lets a failing check set the last error and hand back the caller's failure value (false, 0 or
// null) in a single return statement.
template <class T> T FailWith(uint32_t error, T result) {
    SetLastError(error);
    return result;
}

// Ownership passes from the unique_ptr to the handle itself: the table stores only the address,
// and the bitmap then lives until DeleteObject frees it.
HGDIOBJ Register(std::unique_ptr<GdiObjectData> bitmap) {
    GdiObjectData* raw = bitmap.release();
    GdiRegisterObject(raw);
    return raw;
}

bool LoadBmpFile(const std::string& path, GdiImage* image) {
    // Opening at the end makes tellg give the file size, so the limit is checked before memory is
    // allocated. The seek back to 0 is needed before reading.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        OutputDebugLine("[gdi] LoadImage \"" + path + "\": the file cannot be opened");
        SetLastError(kErrorFileNotFound);
        return false;
    }
    std::streamoff size = in.tellg();
    if (size < 0 || static_cast<uint64_t>(size) > kMaxBmpFileBytes) {
        OutputDebugLine("[gdi] LoadImage \"" + path + "\": a file of " + std::to_string(size) +
                        " bytes is larger than any image allowed");
        SetLastError(kErrorInvalidParameter);
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    // An empty file skips the read and goes on to DecodeBmp with no bytes, which decides how that
    // is reported.
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        SetLastError(kErrorReadFault);
        return false;
    }
    std::string reason;
    if (!DecodeBmp(bytes, image, &reason)) {
        OutputDebugLine("[gdi] LoadImage \"" + path + "\": " + reason);
        // Sizes out of range are a bad argument of the image; everything else is bad data.
        bool badSize = reason.find("larger than the limit") != std::string::npos ||
                       reason.find("bad image size") != std::string::npos;
        // The error code hangs on the wording of DecodeBmp's reason, so changing those two phrases
        // there also changes what callers of LoadImage see.
        SetLastError(badSize ? kErrorInvalidParameter : kErrorInvalidData);
        return false;
    }
    return true;
}

// The source view of a DIB given as header and rows; false (last error set) for what is not drawn.
bool DibPixels(const void* bits, const BITMAPINFO* info, uint32_t usage, GdiPixels* view) {
    // Only the header and the colour table are looked at here. The length of the rows is not
    // passed in, so the caller must supply stride times height bytes.
    if (bits == nullptr || info == nullptr) {
        return FailWith(kErrorInvalidParameter, false);
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    uint32_t depth = h.biBitCount;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biCompression != BI_RGB ||
        (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32) || usage != DIB_RGB_COLORS) {
        return FailWith(kErrorInvalidParameter, false);
    }
    // A negative height marks a top-down DIB. INT32_MIN has to be refused before the sign is
    // turned, because its positive value does not fit in 32 bits.
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN || h.biWidth > kGdiMaxBitmapSide ||
        (h.biHeight < 0 ? -h.biHeight : h.biHeight) > kGdiMaxBitmapSide) {
        return FailWith(kErrorInvalidParameter, false);
    }
    // The const is cast away only because GdiPixels serves for writing too; StretchDIBits uses
    // this view as a source and calls nothing that writes through it.
    view->bits = static_cast<uint8_t*>(const_cast<void*>(bits));
    view->width = h.biWidth;
    view->height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    view->topDown = h.biHeight < 0;
    view->bitsPerPixel = depth;
    view->stride = GdiDibStride(h.biWidth, depth);
    if (depth <= 8) {
        // A count of 0, or one too large for the depth, means the full table: depth 4 with 0 gives
        // 16 entries, depth 8 with 300 gives 256. A smaller count such as 10 is kept, and indexes
        // from 10 up then read as black.
        view->paletteSize = h.biClrUsed == 0 || h.biClrUsed > (1u << depth) ? (1u << depth) : h.biClrUsed;
        // The colour table follows the header, whose size the header gives.
        view->palette = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(info) + h.biSize);
    }
    return true;
}

// Zero and negative sizes are refused, so mirroring through a negative width or height is not
// available. GdiStretchPixels divides by the destination sizes and relies on this.
bool SizesValid(int w1, int h1, int w2, int h2) {
    return w1 > 0 && h1 > 0 && w2 > 0 && h2 > 0 && w1 <= kGdiMaxBitmapSide && h1 <= kGdiMaxBitmapSide &&
           w2 <= kGdiMaxBitmapSide && h2 <= kGdiMaxBitmapSide;
}

// The sums are made in 64 bits so that a large x plus w cannot wrap round and pass. Sizes are not
// checked here, so SizesValid has to come first.
bool InsideSource(const GdiPixels& src, int x, int y, int w, int h) {
    return x >= 0 && y >= 0 && static_cast<int64_t>(x) + w <= src.width && static_cast<int64_t>(y) + h <= src.height;
}

// The source pixels of a memory context.
bool SourcePixels(HDC hdcSrc, GdiPixels* view) {
    // The view filled in below borrows the rows of the selected bitmap, so that bitmap must stay
    // alive while the view is in use.
    if (!GdiIsContext(hdcSrc)) {
        return FailWith(kErrorInvalidHandle, false);
    }
    if (hdcSrc->kind != GdiContextKind::Memory) {
        return FailWith(kErrorNotSupported, false); // only memory contexts are read back
    }
    *view = hdcSrc->selected->Pixels();
    return true;
}

} // namespace

HGDIOBJ LoadImageW(void* hInst, const char16_t* name, uint32_t uType, int cx, int cy, uint32_t fuLoad) {
    (void)hInst;
    if (name == nullptr || uType != IMAGE_BITMAP || (fuLoad & LR_LOADFROMFILE) == 0 || cx < 0 || cy < 0) {
        return FailWith<HGDIOBJ>(kErrorInvalidParameter, nullptr); // only bitmap files: no resources here
    }
    std::u16string wide;
    for (const char16_t* p = name; *p != 0; ++p) {
        wide.push_back(*p);
    }
    GdiImage image;
    if (!LoadBmpFile(Utf16ToUtf8(wide), &image)) {
        return nullptr;
    }
    auto bitmap = std::make_unique<GdiObjectData>();
    // The decoded pixels are taken over without conversion, so image.pixels has to hold 24-bit
    // bottom-up rows with the stride that Stride() computes.
    bitmap->width = image.width;
    bitmap->height = image.height;
    bitmap->bitsPerPixel = 24;
    bitmap->topDown = false;
    bitmap->bits = std::move(image.pixels);
    // A size of 0 keeps the file's own size on that axis alone, without keeping proportions: a 200
    // x 100 image loaded with cx 0 and cy 50 becomes 200 x 50.
    int width = cx > 0 ? cx : bitmap->width;
    int height = cy > 0 ? cy : bitmap->height;
    if (width != bitmap->width || height != bitmap->height) {
        uint32_t error = kErrorSuccess;
        auto sized = GdiNewBitmap(width, height, 24, false, &error);
        if (!sized) {
            return FailWith<HGDIOBJ>(error, nullptr);
        }
        // HALFTONE picks the filtered path: shrinking averages the covered source pixels and
        // growing blends neighbours, where other modes take the nearest pixel.
        GdiStretchPixels(bitmap->Pixels(), 0, 0, bitmap->width, bitmap->height, sized->Pixels(), 0, 0, width, height,
                         HALFTONE);
        bitmap = std::move(sized);
    }
    return Register(std::move(bitmap));
}

HGDIOBJ LoadImageA(void* hInst, const char* name, uint32_t uType, int cx, int cy, uint32_t fuLoad) {
    if (name == nullptr) {
        return FailWith<HGDIOBJ>(kErrorInvalidParameter, nullptr);
    }
    // The narrow name is read as UTF-8, not in a system code page.
    std::u16string wide = Utf8ToUtf16(name);
    return LoadImageW(hInst, wide.c_str(), uType, cx, cy, fuLoad);
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, uint32_t usage, void** ppvBits, void* hSection,
                         uint32_t offset) {
    (void)offset;
    // The context is optional and only checked; the bitmap's format comes wholly from the header.
    if (hdc != nullptr && !GdiIsContext(hdc)) {
        return FailWith<HBITMAP>(kErrorInvalidHandle, nullptr);
    }
    if (ppvBits != nullptr) {
        *ppvBits = nullptr;
    }
    if (pbmi == nullptr || hSection != nullptr || usage != DIB_RGB_COLORS) {
        return FailWith<HBITMAP>(kErrorInvalidParameter, nullptr);
    }
    const BITMAPINFOHEADER& h = pbmi->bmiHeader;
    // Only 24 and 32 bits are accepted, the depths GdiPixels::Set can write. A zero or negative
    // width and a zero height are left for GdiNewBitmap to refuse.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biCompression != BI_RGB ||
        (h.biBitCount != 24 && h.biBitCount != 32) || h.biHeight == INT32_MIN) {
        return FailWith<HBITMAP>(kErrorInvalidParameter, nullptr);
    }
    uint32_t error = kErrorSuccess;
    auto bitmap =
        GdiNewBitmap(h.biWidth, h.biHeight < 0 ? -h.biHeight : h.biHeight, h.biBitCount, h.biHeight < 0, &error);
    if (!bitmap) {
        return FailWith<HBITMAP>(error, nullptr);
    }
    if (ppvBits != nullptr) {
        *ppvBits = bitmap->bits.data();
    }
    // Registering moves only the owning pointer, so the address given in *ppvBits still points at
    // the rows. It stays good until the bitmap is deleted, as long as nothing resizes the vector.
    return Register(std::move(bitmap));
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    if (!GdiIsContext(hdc) || !GdiIsObject(object)) {
        return FailWith<HGDIOBJ>(kErrorInvalidHandle, nullptr);
    }
    if (hdc->kind != GdiContextKind::Memory) {
        return FailWith<HGDIOBJ>(kErrorInvalidParameter, nullptr); // bitmaps go into memory contexts only
    }
    // An object already selected into this same context passes, as does the context's own default
    // bitmap, which is how a caller puts the first bitmap back.
    if (object->selectedInto != nullptr && object->selectedInto != hdc) {
        return FailWith<HGDIOBJ>(kErrorInvalidParameter, nullptr); // a bitmap is in one context at a time
    }
    if (object->defaultOf != nullptr && object->defaultOf != hdc) {
        return FailWith<HGDIOBJ>(kErrorInvalidParameter, nullptr); // another context's own 1 x 1 bitmap
    }
    GdiObjectData* previous = hdc->selected;
    // The old bitmap is released before the new one is marked. When both are the same object, the
    // reverse order would leave it selected but with selectedInto null, and DeleteObject would
    // then free it in use.
    previous->selectedInto = nullptr;
    object->selectedInto = hdc;
    hdc->selected = object;
    return previous;
}

bool DeleteObject(HGDIOBJ object) {
    if (!GdiIsObject(object)) {
        return FailWith(kErrorInvalidHandle, false);
    }
    // This test comes before the busy test, so deleting a default bitmap reports success even
    // while it is selected, and frees nothing.
    if (object->defaultOf != nullptr) {
        return true; // a memory context's own bitmap lives as long as the context
    }
    if (object->selectedInto != nullptr) {
        return FailWith(kErrorBusy, false);
    }
    // The handle leaves the table before the memory goes, so a lookup cannot find an address that
    // is already freed.
    GdiUnregisterObject(object);
    delete object;
    return true;
}

int GetObjectW(HGDIOBJ object, int cb, void* pv) {
    if (!GdiIsObject(object)) {
        return FailWith(kErrorInvalidHandle, 0);
    }
    // A null buffer is a question about the size needed, not an error.
    if (pv == nullptr) {
        return static_cast<int>(sizeof(BITMAP));
    }
    if (cb < static_cast<int>(sizeof(BITMAP))) {
        return FailWith(kErrorInsufficientBuffer, 0);
    }
    BITMAP info{};
    info.bmType = 0;
    info.bmWidth = object->width;
    info.bmHeight = object->height;
    info.bmWidthBytes = static_cast<int32_t>(object->Stride());
    info.bmPlanes = 1;
    info.bmBitsPixel = static_cast<uint16_t>(object->bitsPerPixel);
    // This is the address of the live rows, not a copy: writing through it changes the bitmap, and
    // it dies with the object.
    info.bmBits = object->bits.data();
    std::memcpy(pv, &info, sizeof(info));
    return static_cast<int>(sizeof(BITMAP));
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc, int SrcWidth,
                  int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, uint32_t iUsage, uint32_t rop) {
    if (!GdiIsContext(hdc)) {
        return FailWith(kErrorInvalidHandle, 0);
    }
    GdiPixels src;
    // The source is fully checked before the target is asked for, so a bad argument is reported as
    // such even when the context has no surface to draw on.
    if (rop != SRCCOPY || !SizesValid(DestWidth, DestHeight, SrcWidth, SrcHeight)) {
        return FailWith(kErrorInvalidParameter, 0);
    }
    if (!DibPixels(lpBits, lpbmi, iUsage, &src)) {
        return 0;
    }
    if (!InsideSource(src, xSrc, ySrc, SrcWidth, SrcHeight)) {
        return FailWith(kErrorInvalidParameter, 0);
    }
    GdiPixels dst;
    if (!GdiTargetPixels(hdc, &dst)) {
        return 0;
    }
    // In a bottom-up DIB the source rectangle is placed from the image's lower-left corner.
    int top = src.topDown ? ySrc : src.height - ySrc - SrcHeight;
    // GdiPixels counts rows from the top, hence the turned offset: in a bottom-up DIB of 100 rows,
    // ySrc 10 with SrcHeight 20 gives top 70, so rows 70 to 89 are read.
    GdiStretchPixels(src, xSrc, top, SrcWidth, SrcHeight, dst, xDest, yDest, DestWidth, DestHeight, hdc->stretchMode);
    // The result counts source rows, not rows drawn: it is SrcHeight even if the destination was
    // clipped away entirely. 0 means failure.
    return SrcHeight;
}

bool BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, uint32_t rop) {
    // With equal sizes the scale is 1 and every destination pixel takes exactly its own source
    // pixel, in filtered modes too, so this is a plain copy.
    return StretchBlt(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}

bool StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, uint32_t rop) {
    if (!GdiIsContext(hdcDest)) {
        return FailWith(kErrorInvalidHandle, false);
    }
    GdiPixels src;
    if (!SourcePixels(hdcSrc, &src)) {
        return false;
    }
    // The source rectangle must lie wholly inside its bitmap, while the destination may hang over
    // the edge, since GdiStretchPixels skips what falls outside.
    if (rop != SRCCOPY || !SizesValid(wDest, hDest, wSrc, hSrc) || !InsideSource(src, xSrc, ySrc, wSrc, hSrc)) {
        return FailWith(kErrorInvalidParameter, false);
    }
    GdiPixels dst;
    if (!GdiTargetPixels(hdcDest, &dst)) {
        return false;
    }
    if (src.bits == dst.bits) {
        // The same bitmap on both sides: read from a copy so that overlapping rectangles come out right.
        std::vector<uint8_t> copy(src.bits, src.bits + src.stride * static_cast<size_t>(src.height));
        src.bits = copy.data();
        // src.bits now points into the local copy, so the stretch has to finish within this block.
        GdiStretchPixels(src, xSrc, ySrc, wSrc, hSrc, dst, xDest, yDest, wDest, hDest, hdcDest->stretchMode);
        return true;
    }
    GdiStretchPixels(src, xSrc, ySrc, wSrc, hSrc, dst, xDest, yDest, wDest, hDest, hdcDest->stretchMode);
    return true;
}

} // namespace platform
