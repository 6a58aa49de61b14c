#pragma once
// The drawing calls the suite's programs make: a printer device context made from a printer name and its
// DEVMODE, documents and pages on it (each page becomes a 24-bit BMP image of the page job that EndDoc hands
// to the spooler with the DEVMODE), memory contexts with bitmaps selected into them, bitmaps loaded from BMP
// files, device-independent bitmaps (DIB sections and DIB bits drawn with StretchDIBits), and stretching.
//
// Conventions, as on the designed platform:
//   - calls that fail return 0/false/null and leave the reason in platform::GetLastError()
//     (kErrorInvalidHandle for a handle that is not a live one of these calls, kErrorInvalidParameter for a
//     bad size, mode or raster operation, kErrorInvalidData for an unreadable image);
//   - the reason of a failed image load or page job is also written to the debug output once;
//   - a device context is used by one thread at a time; different contexts and bitmaps may be used from
//     different threads at once; nothing throws.
// Only what the suite draws is there: pixels are 24-bit RGB (no palettes on devices, no mapping modes but
// MM_TEXT, SRCCOPY as the only raster operation). What is missing fails with kErrorNotSupported or
// kErrorInvalidParameter rather than drawing something else.
//
// Stretching: with HALFTONE each destination pixel is the area average of the source pixels it covers when
// the image shrinks along an axis, and bilinear interpolation between the nearest source pixel centres when
// it grows; the other modes (BLACKONWHITE, WHITEONBLACK, COLORONCOLOR) all take the nearest source pixel.
#include "platform/DevMode.h"

#include <cstdint>

namespace platform {

// A device context (printer, memory or screen). Opaque; null is never valid.
struct GdiDeviceContext;
using HDC = GdiDeviceContext*;
// A drawing object; the only kind here is the bitmap. Opaque; null is never valid.
struct GdiObjectData;
using HGDIOBJ = GdiObjectData*;
using HBITMAP = GdiObjectData*;

// ---- Layouts of device-independent bitmaps (as in BMP files) ----

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;

// biHeight > 0: rows bottom-up; < 0: top-down. Rows are padded to a multiple of 4 bytes.
struct BITMAPINFOHEADER {
    uint32_t biSize; // 40
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;   // 1
    uint16_t biBitCount; // 1, 4, 8 (with colour table), 24 or 32
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed; // colour table entries; 0: 2^biBitCount for 1, 4 and 8 bits
    uint32_t biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");

struct RGBQUAD {
    uint8_t rgbBlue;
    uint8_t rgbGreen;
    uint8_t rgbRed;
    uint8_t rgbReserved;
};

// The header followed by the colour table (bmiColors continues past its declared single entry).
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

// What GetObjectW reports of a bitmap.
struct BITMAP {
    int32_t bmType; // 0
    int32_t bmWidth;
    int32_t bmHeight;
    int32_t bmWidthBytes; // bytes per row
    uint16_t bmPlanes;
    uint16_t bmBitsPixel;
    void* bmBits; // the pixel rows (owned by the bitmap; valid until it is deleted)
};

// Usage of the colour table of a BITMAPINFO: only DIB_RGB_COLORS (the table holds RGBQUADs) is supported.
constexpr uint32_t DIB_RGB_COLORS = 0;
constexpr uint32_t DIB_PAL_COLORS = 1;

// Raster operation: the only one drawn.
constexpr uint32_t SRCCOPY = 0x00CC0020;

// Stretch modes.
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;

// Mapping modes: only MM_TEXT (one logical unit = one device dot, y downwards).
constexpr int MM_TEXT = 1;

// GetDeviceCaps indexes.
constexpr int TECHNOLOGY = 2;
constexpr int HORZSIZE = 4; // millimetres
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8; // dots
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int RASTERCAPS = 38;
constexpr int LOGPIXELSX = 88; // dots per inch
constexpr int LOGPIXELSY = 90;
constexpr int PHYSICALWIDTH = 110; // dots, the whole page
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112; // dots of unprintable margin (0: card printers print edge to edge)
constexpr int PHYSICALOFFSETY = 113;
constexpr int DT_RASDISPLAY = 1;
constexpr int DT_RASPRINTER = 2;
constexpr int RC_BITBLT = 0x0001;
constexpr int RC_DI_BITMAP = 0x0080;
constexpr int RC_DIBTODEV = 0x0200;
constexpr int RC_STRETCHBLT = 0x0800;
constexpr int RC_STRETCHDIB = 0x2000;

// LoadImage.
constexpr uint32_t IMAGE_BITMAP = 0;
constexpr uint32_t LR_LOADFROMFILE = 0x0010;
constexpr uint32_t LR_DEFAULTSIZE = 0x0040;
constexpr uint32_t LR_CREATEDIBSECTION = 0x2000;

// The largest bitmap accepted from a file, a DIB or a page: each side and the pixel count.
constexpr int32_t kGdiMaxBitmapSide = 32768;
constexpr int64_t kGdiMaxBitmapPixels = 64LL * 1024 * 1024;

// Document information of StartDocW. cbSize is not checked beyond being positive (programs built for
// 32-bit pass 20). lpszOutput must be null: a document always goes to the printer's queue.
struct DOCINFOW {
    int cbSize;
    const char16_t* lpszDocName;
    const char16_t* lpszOutput;
    const char16_t* lpszDatatype; // ignored: a page job's type is the spooler's "page"
    uint32_t fwType;
};

// ---- Device contexts ----

// A printer context for the printer pszDevice (pszDriver: "WINSPOOL" or null; pszPort must be null) with
// the DEVMODE pdm (null: the one the user prints with). Page size and resolution come from the DEVMODE:
// paper width and length (tenths of a millimetre, swapped for landscape), dmPrintQuality (x) and
// dmYResolution (y) dots per inch (300 when not positive or not flagged). Lengths are measured in whole
// 300-dpi dots, rounded up, then scaled to the resolution: the CR80 card (54.8 x 86.0 mm) is 1016 x 648
// dots in landscape at 300 dpi and 2032 x 1296 at 600 dpi. Null on failure: 1801 unknown printer, 87 for a
// bad DEVMODE (zero or negative paper size flagged, page too large) or a port given.
HDC CreateDCW(const char16_t* pszDriver, const char16_t* pszDevice, const char16_t* pszPort, const DEVMODEW* pdm);
HDC CreateDCA(const char* pszDriver, const char* pszDevice, const char* pszPort, const DEVMODEW* pdm);
// A memory context (no bitmap of its own but a 1 x 1 white one until SelectObject gives it one). hdc may be
// null (the screen) or any context.
HDC CreateCompatibleDC(HDC hdc);
// The screen context (hWnd must be null). It has no pixels here: drawing on it fails with kErrorNotSupported;
// it serves as the base of memory contexts and answers GetDeviceCaps (1920 x 1080, 96 dpi).
HDC GetDC(void* hWnd);
// Releases a context of GetDC: 1, or 0 for another handle.
int ReleaseDC(void* hWnd, HDC hdc);
// Deletes a context of CreateDC or CreateCompatibleDC. A document still open is discarded (no job); a bitmap
// selected into a memory context stays the caller's and becomes selectable again.
bool DeleteDC(HDC hdc);

// The values listed above for the index: a printer context's page and resolution, the screen's for memory
// and screen contexts; 0 for another index or a bad handle.
int GetDeviceCaps(HDC hdc, int index);

// Returns the previous mode; 0 on failure (87 for a mode other than 1 to 4).
int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);
// Only MM_TEXT: returns the previous mode (MM_TEXT); 0 for any other mode (kErrorNotSupported).
int SetMapMode(HDC hdc, int mode);

// ---- Documents and pages (printer contexts) ----

// Starts a document: returns a positive number, or 0 or less on failure (1906 when a document is open,
// 87 for a missing DOCINFOW or an output file, kErrorNotSupported on a context that is not a printer's).
// The spooler job exists from EndDoc on: GetPrintJobId then gives its id.
int StartDocW(HDC hdc, const DOCINFOW* docInfo);
// Starts a page: a white page of HORZRES x VERTRES dots to draw on. > 0, or 0 or less (3003 without a
// document, 1906 when a page is already started).
int StartPage(HDC hdc);
// Ends the page: its pixels become the next page image (a 24-bit BMP, rows bottom-up and padded to 4 bytes,
// with the DEVMODE's resolution in pixels per metre). > 0, or 0 or less (3003 without a page).
int EndPage(HDC hdc);
// Ends the document (ending a page still open first) and submits the page job (its page images and the
// DEVMODE) to the printer's queue. > 0, or 0 or less with the spooler's error (3003 without a document).
int EndDoc(HDC hdc);
// Discards the document. > 0, or 0 or less (3003 without a document).
int AbortDoc(HDC hdc);
// The spooler job id of the last document EndDoc submitted on the context; 0 before that.
uint32_t GetPrintJobId(HDC hdc);

// ---- Bitmaps ----

// Loads a BMP file (uType IMAGE_BITMAP, fuLoad with LR_LOADFROMFILE; hInst ignored). Uncompressed 1, 4, 8,
// 24 and 32-bit BMPs with a 40-byte or larger info header are read; cx and cy 0 keep the image's own size,
// positive values stretch it (HALFTONE). The bitmap is 24-bit; DeleteObject frees it. Null on failure:
// 2 no such file, 13 a truncated, compressed or malformed file, 87 for bad arguments or sizes (zero,
// negative, or beyond kGdiMaxBitmapSide / kGdiMaxBitmapPixels).
HGDIOBJ LoadImageW(void* hInst, const char16_t* name, uint32_t uType, int cx, int cy, uint32_t fuLoad);
HGDIOBJ LoadImageA(void* hInst, const char* name, uint32_t uType, int cx, int cy, uint32_t fuLoad);
// A DIB section: a 24 or 32-bit BI_RGB bitmap of the header's size (negative height: top-down rows), white,
// whose rows the caller reaches through *ppvBits (valid until DeleteObject). hdc may be null; hSection must
// be null. Null on failure (87).
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, uint32_t usage, void** ppvBits, void* hSection,
                         uint32_t offset);
// Selects a bitmap into a memory context and returns the one selected before (null on failure: 87 for a
// printer or screen context or a bitmap selected into another context).
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
// Frees a bitmap. False (kErrorBusy) while it is selected into a context.
bool DeleteObject(HGDIOBJ object);
// Copies the bitmap's BITMAP into pv (cb >= sizeof(BITMAP)) and returns the bytes copied; with pv null
// returns sizeof(BITMAP); 0 on failure.
int GetObjectW(HGDIOBJ object, int cb, void* pv);

// ---- Drawing ----

// Draws the source rectangle of a DIB (header and colour table in lpbmi, rows at lpBits: the caller's
// buffer holds |biHeight| rows of the padded stride) into the destination rectangle of the context's
// surface, stretched with the context's stretch mode. The source rectangle is placed from the image's
// first row in memory: from the top-left corner of a top-down DIB, from the lower-left corner of a bottom-up
// one (ySrc 0 with the whole height is the whole image either way). Parts of the destination outside the
// surface are clipped. Returns the number of source rows
// drawn, 0 on failure (87: widths or heights zero or negative, a source rectangle outside the image, an
// unsupported format or raster operation; kErrorNotSupported on the screen or outside a page).
int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc, int SrcWidth,
                  int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, uint32_t iUsage, uint32_t rop);
// Copies between the surfaces of two contexts (the source a memory context), same size; SRCCOPY only.
bool BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, uint32_t rop);
// Stretches a rectangle of a memory context onto a context with the destination's stretch mode.
bool StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, uint32_t rop);

} // namespace platform
