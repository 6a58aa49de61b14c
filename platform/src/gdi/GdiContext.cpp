// Device contexts, their capabilities and modes, and the documents and pages of printer contexts.
#include "GdiObjects.h"

#include "platform/DebugOutput.h"
#include "platform/PrinterApi.h"
#include "platform/Spooler.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include <atomic>
#include <cmath>

namespace platform {

namespace {

constexpr int32_t kBaseDpi = 300; // the card printers' base grid: page lengths are whole dots of it
constexpr int32_t kScreenWidth = 1920;
constexpr int32_t kScreenHeight = 1080;
constexpr int32_t kScreenDpi = 96;
constexpr const char* kPrinterDriverName = "WINSPOOL";

// Shared by all contexts; atomic, so documents started on different threads draw different
// numbers.
std::atomic<int> nextDocument{1};

// A null pointer gives an empty string, so callers that must tell the two apart test the pointer
// themselves.
std::u16string Wide(const char16_t* text) {
    std::u16string out;
    while (text != nullptr && *text != 0) {
        out.push_back(*text++);
    }
    return out;
}

// Dots of a length in tenths of a millimetre: whole 300-dpi dots (rounded up, as the DEVMODE's tenths are
// cut down from the card's true size), scaled to the resolution.
int64_t LengthDots(int32_t tenthsMm, int32_t dpi) {
    // Adding the divisor less one rounds up. 548 tenths give 164653 / 254 = 648 dots and 860 give
    // 1016; at 600 dpi the second step makes them 1296 and 2032.
    int64_t base = (static_cast<int64_t>(tenthsMm) * kBaseDpi + 253) / 254;
    return (base * dpi + kBaseDpi - 1) / kBaseDpi;
}

// From here the handle is the only owner: ReleaseDC or DeleteDC must delete the context.
HDC Register(std::unique_ptr<GdiDeviceContext> dc) {
    GdiDeviceContext* raw = dc.release();
    GdiRegisterContext(raw);
    return raw;
}

// The context, or null with 6 set.
GdiDeviceContext* Context(HDC hdc) {
    // A handle is the context's own pointer, so it has to be found among the registered ones
    // before anything reads through it.
    if (!GdiIsContext(hdc)) {
        SetLastError(kErrorInvalidHandle);
        return nullptr;
    }
    return hdc;
}

// An unknown handle keeps the error set by Context; a known context of another kind gives
// kErrorNotSupported.
GdiDeviceContext* PrinterContext(HDC hdc) {
    GdiDeviceContext* dc = Context(hdc);
    if (dc != nullptr && dc->kind != GdiContextKind::Printer) {
        SetLastError(kErrorNotSupported);
        return nullptr;
    }
    return dc;
}

int Fail(uint32_t error) {
    SetLastError(error);
    return 0;
}

// Needs an open page. Its bits are moved into the image, not copied, so the page is of no use
// afterwards and is dropped; the encoded BMP waits in pages until EndDoc.
void EndPageNoCheck(GdiDeviceContext* dc) {
    GdiImage image;
    image.width = dc->page->width;
    image.height = dc->page->height;
    image.pixels = std::move(dc->page->bits);
    dc->pages.push_back({EncodeBmp(image, dc->xDpi, dc->yDpi)});
    dc->page.reset();
    dc->inPage = false;
}

// Also drops a page still being drawn. The document name and job number stay.
void DiscardDocument(GdiDeviceContext* dc) {
    dc->inDocument = false;
    dc->inPage = false;
    dc->page.reset();
    dc->pages.clear();
}

} // namespace

// The context is registered only at the very end, so each earlier return frees the half-built one
// through its unique_ptr.
HDC CreateDCW(const char16_t* pszDriver, const char16_t* pszDevice, const char16_t* pszPort, const DEVMODEW* pdm) {
    std::string driver = Utf16ToUtf8(Wide(pszDriver));
    std::string printer = Utf16ToUtf8(Wide(pszDevice));
    // A null driver is accepted, any other must be WINSPOOL in whatever case; a port, even an
    // empty one, is refused.
    if ((pszDriver != nullptr && !EqualsNoCase(driver, kPrinterDriverName)) || pszPort != nullptr) {
        SetLastError(kErrorInvalidParameter);
        return nullptr;
    }
    spooler::PrinterRecord record;
    uint32_t error = printer.empty() ? kErrorInvalidPrinterName : spooler::GetPrinterRecord(printer, &record);
    if (error != kErrorSuccess) {
        SetLastError(error);
        return nullptr;
    }
    auto dc = std::make_unique<GdiDeviceContext>();
    dc->kind = GdiContextKind::Printer;
    dc->printer = record.name;
    if (pdm != nullptr) {
        if (!DevModeFromMemory(pdm, &dc->devMode)) {
            SetLastError(kErrorInvalidParameter);
            return nullptr;
        }
    } else {
        // Without a DEVMODE from the caller, the user's stored settings come first and the
        // printer's global ones are the fallback.
        std::vector<uint8_t> stored;
        error = spooler::GetUserDevMode(printer, &stored);
        if (error != kErrorSuccess) {
            error = spooler::GetGlobalDevMode(printer, &stored);
        }
        if (error != kErrorSuccess || !ParseDevMode(stored, &dc->devMode)) {
            // A failed lookup reports its own error; kErrorInvalidData means that settings were
            // found but could not be parsed.
            SetLastError(error != kErrorSuccess ? error : kErrorInvalidData);
            return nullptr;
        }
    }

    const DEVMODEW& d = dc->devMode.publicPart;
    // The CR80 card (portrait) unless the DEVMODE says otherwise.
    int32_t paperWidth = 548;
    int32_t paperLength = 860;
    if (d.dmFields & DM_PAPERWIDTH) {
        paperWidth = d.dmPaperWidth;
    }
    if (d.dmFields & DM_PAPERLENGTH) {
        paperLength = d.dmPaperLength;
    }
    // A DEVMODE may give the print quality as a negative constant instead of dpi, and such a value
    // falls back to 300. A missing vertical resolution follows the horizontal one.
    dc->xDpi = (d.dmFields & DM_PRINTQUALITY) && d.dmPrintQuality > 0 ? d.dmPrintQuality : kBaseDpi;
    dc->yDpi = (d.dmFields & DM_YRESOLUTION) && d.dmYResolution > 0 ? d.dmYResolution : dc->xDpi;
    if (paperWidth <= 0 || paperLength <= 0) {
        OutputDebugLine("[gdi] CreateDC \"" + printer + "\": paper of " + std::to_string(paperWidth) + " x " +
                        std::to_string(paperLength) + " tenths of a millimetre");
        SetLastError(kErrorInvalidParameter);
        return nullptr;
    }
    // Orientation swaps the lengths before scaling, so xDpi still applies to the width: the
    // default card in landscape at 300 dpi is 1016 x 648 dots.
    bool landscape = (d.dmFields & DM_ORIENTATION) && d.dmOrientation == DMORIENT_LANDSCAPE;
    int64_t width = LengthDots(landscape ? paperLength : paperWidth, dc->xDpi);
    int64_t height = LengthDots(landscape ? paperWidth : paperLength, dc->yDpi);
    // Checked while the sizes are still 64-bit, before they are narrowed for the context.
    if (width > kGdiMaxBitmapSide || height > kGdiMaxBitmapSide || width * height > kGdiMaxBitmapPixels) {
        OutputDebugLine("[gdi] CreateDC \"" + printer + "\": a page of " + std::to_string(width) + " x " +
                        std::to_string(height) + " dots is larger than allowed");
        SetLastError(kErrorInvalidParameter);
        return nullptr;
    }
    dc->pageWidth = static_cast<int32_t>(width);
    dc->pageHeight = static_cast<int32_t>(height);
    return Register(std::move(dc));
}

HDC CreateDCA(const char* pszDriver, const char* pszDevice, const char* pszPort, const DEVMODEW* pdm) {
    // The strings are taken as UTF-8. Null is passed on as null, because CreateDCW accepts a null
    // driver or port but refuses an empty one.
    std::u16string driver = pszDriver != nullptr ? Utf8ToUtf16(pszDriver) : u"";
    std::u16string device = pszDevice != nullptr ? Utf8ToUtf16(pszDevice) : u"";
    std::u16string port = pszPort != nullptr ? Utf8ToUtf16(pszPort) : u"";
    return CreateDCW(pszDriver != nullptr ? driver.c_str() : nullptr, pszDevice != nullptr ? device.c_str() : nullptr,
                     pszPort != nullptr ? port.c_str() : nullptr, pdm);
}

// hdc is only validated; the new context takes no setting from it.
HDC CreateCompatibleDC(HDC hdc) {
    if (hdc != nullptr && Context(hdc) == nullptr) {
        return nullptr;
    }
    auto dc = std::make_unique<GdiDeviceContext>();
    dc->kind = GdiContextKind::Memory;
    uint32_t error = kErrorSuccess;
    dc->defaultBitmap = GdiNewBitmap(1, 1, 24, false, &error);
    dc->selected = dc->defaultBitmap.get();
    // The links run both ways: the context owns its default bitmap, and the bitmap knows where it
    // is selected and whose default it is. DeleteDC has to undo this before the context goes.
    dc->selected->selectedInto = dc.get();
    dc->defaultBitmap->defaultOf = dc.get();
    GdiRegisterObject(dc->defaultBitmap.get());
    return Register(std::move(dc));
}

HDC GetDC(void* hWnd) {
    if (hWnd != nullptr) {
        SetLastError(kErrorInvalidHandle); // no windows on this machine
        return nullptr;
    }
    // Each call makes a new context, which must go back through ReleaseDC, as DeleteDC refuses
    // screen contexts.
    auto dc = std::make_unique<GdiDeviceContext>();
    dc->kind = GdiContextKind::Screen;
    return Register(std::move(dc));
}

int ReleaseDC(void* hWnd, HDC hdc) {
    (void)hWnd;
    GdiDeviceContext* dc = Context(hdc);
    if (dc == nullptr || dc->kind != GdiContextKind::Screen) {
        return Fail(kErrorInvalidHandle);
    }
    GdiUnregisterContext(dc);
    delete dc;
    return 1;
}

// Takes printer and memory contexts. A document still open is not submitted here; EndDoc must come
// first.
bool DeleteDC(HDC hdc) {
    GdiDeviceContext* dc = Context(hdc);
    if (dc == nullptr || dc->kind == GdiContextKind::Screen) {
        SetLastError(kErrorInvalidHandle);
        return false;
    }
    GdiUnregisterContext(dc);
    // The selected bitmap may be one the context does not own. It lives on, so its pointer back to
    // this context must be cleared.
    if (dc->selected != nullptr) {
        dc->selected->selectedInto = nullptr;
    }
    if (dc->defaultBitmap) {
        GdiUnregisterObject(dc->defaultBitmap.get());
    }
    delete dc;
    return true;
}

int GetDeviceCaps(HDC hdc, int index) {
    GdiDeviceContext* dc = Context(hdc);
    if (dc == nullptr) {
        return 0;
    }
    // Memory contexts answer with the screen's figures.
    bool printer = dc->kind == GdiContextKind::Printer;
    int32_t width = printer ? dc->pageWidth : kScreenWidth;
    int32_t height = printer ? dc->pageHeight : kScreenHeight;
    int32_t xDpi = printer ? dc->xDpi : kScreenDpi;
    int32_t yDpi = printer ? dc->yDpi : kScreenDpi;
    switch (index) {
    case TECHNOLOGY:
        return printer ? DT_RASPRINTER : DT_RASDISPLAY;
    case HORZSIZE:
        // Dots to millimetres, rounded: 1920 dots at 96 dpi give 508, a card 648 dots wide at 300
        // dpi gives 55.
        return static_cast<int>(std::lround(width * 25.4 / xDpi));
    case VERTSIZE:
        return static_cast<int>(std::lround(height * 25.4 / yDpi));
    case HORZRES:
    // The physical size equals the printable one, which agrees with the zero offsets reported
    // below.
    case PHYSICALWIDTH:
        return width;
    case VERTRES:
    case PHYSICALHEIGHT:
        return height;
    case BITSPIXEL:
        return printer ? 24 : 32;
    case PLANES:
        return 1;
    case RASTERCAPS:
        return RC_BITBLT | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case LOGPIXELSX:
        return xDpi;
    case LOGPIXELSY:
        return yDpi;
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY:
        return 0;
    default:
        return 0;
    }
}

int SetStretchBltMode(HDC hdc, int mode) {
    GdiDeviceContext* dc = Context(hdc);
    if (dc == nullptr) {
        return 0;
    }
    // A refused mode leaves the current one in place, and 0 tells the caller of the failure.
    if (mode < BLACKONWHITE || mode > HALFTONE) {
        return Fail(kErrorInvalidParameter);
    }
    int previous = dc->stretchMode;
    dc->stretchMode = mode;
    return previous;
}

int GetStretchBltMode(HDC hdc) {
    GdiDeviceContext* dc = Context(hdc);
    return dc != nullptr ? dc->stretchMode : 0;
}

int SetMapMode(HDC hdc, int mode) {
    if (Context(hdc) == nullptr) {
        return 0;
    }
    // No mode is stored: MM_TEXT is the only one there is, so it is also the previous mode to
    // return.
    return mode == MM_TEXT ? MM_TEXT : Fail(kErrorNotSupported);
}

int StartDocW(HDC hdc, const DOCINFOW* docInfo) {
    GdiDeviceContext* dc = PrinterContext(hdc);
    if (dc == nullptr) {
        return 0;
    }
    // Output to a file is not offered, so a document that names one is refused.
    if (docInfo == nullptr || docInfo->cbSize <= 0 || docInfo->lpszOutput != nullptr) {
        return Fail(kErrorInvalidParameter);
    }
    if (dc->inDocument) {
        return Fail(kErrorInvalidPrinterState);
    }
    dc->documentName = Utf16ToUtf8(Wide(docInfo->lpszDocName));
    dc->inDocument = true;
    dc->pages.clear();
    // Clears the last document's number, so GetPrintJobId gives 0 until EndDoc succeeds.
    dc->jobId = 0;
    int number = nextDocument++;
    // Should the counter wrap to zero or below, 1 is returned, since callers read such values as
    // failure.
    return number > 0 ? number : 1;
}

int StartPage(HDC hdc) {
    GdiDeviceContext* dc = PrinterContext(hdc);
    if (dc == nullptr) {
        return 0;
    }
    if (!dc->inDocument) {
        return Fail(ERROR_SPL_NO_STARTDOC);
    }
    if (dc->inPage) {
        return Fail(kErrorInvalidPrinterState);
    }
    uint32_t error = kErrorSuccess;
    // inPage is set only once the bitmap exists, so a failed allocation leaves the document open
    // and StartPage can be called again.
    dc->page = GdiNewBitmap(dc->pageWidth, dc->pageHeight, 24, false, &error);
    if (!dc->page) {
        return Fail(error);
    }
    dc->inPage = true;
    return 1;
}

int EndPage(HDC hdc) {
    GdiDeviceContext* dc = PrinterContext(hdc);
    if (dc == nullptr) {
        return 0;
    }
    // An open page implies an open document: StartPage demands one and DiscardDocument clears both
    // flags, so one test is enough.
    if (!dc->inPage) {
        return Fail(ERROR_SPL_NO_STARTDOC);
    }
    EndPageNoCheck(dc);
    return 1;
}

int EndDoc(HDC hdc) {
    GdiDeviceContext* dc = PrinterContext(hdc);
    if (dc == nullptr) {
        return 0;
    }
    if (!dc->inDocument) {
        return Fail(ERROR_SPL_NO_STARTDOC);
    }
    // A page left open is finished as EndPage would do it, so its drawing is part of the job.
    if (dc->inPage) {
        EndPageNoCheck(dc);
    }
    uint32_t jobId = 0;
    // The spooler gets the document here for the first time, with its settings and all pages in
    // one call.
    uint32_t error =
        spooler::SubmitPageJob(dc->printer, dc->documentName, SerializeDevMode(dc->devMode), dc->pages, &jobId);
    // Done before the error is looked at: a refused job ends the document too, and a second EndDoc
    // fails with ERROR_SPL_NO_STARTDOC.
    DiscardDocument(dc);
    if (error != kErrorSuccess) {
        OutputDebugLine("[gdi] EndDoc \"" + dc->printer + "\": the page job was not accepted (error " +
                        std::to_string(error) + ")");
        return Fail(error);
    }
    dc->jobId = jobId;
    return 1;
}

int AbortDoc(HDC hdc) {
    GdiDeviceContext* dc = PrinterContext(hdc);
    if (dc == nullptr) {
        return 0;
    }
    if (!dc->inDocument) {
        return Fail(ERROR_SPL_NO_STARTDOC);
    }
    // Pages are held in memory until EndDoc, so there is no job to cancel.
    DiscardDocument(dc);
    return 1;
}

uint32_t GetPrintJobId(HDC hdc) {
    GdiDeviceContext* dc = PrinterContext(hdc);
    // 0 stands for a bad handle as well as for no accepted job; only the former sets an error.
    return dc != nullptr ? dc->jobId : 0;
}

} // namespace platform
