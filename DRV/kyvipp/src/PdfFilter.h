#pragma once
// The PDF filter of the printer application: poppler's pdftoppm renders each page at the card's size
// (300 dpi, the long side the card's), and the pages go to the spooler as one card job. PAPPL itself renders
// no PDF; the filter is added to the system as application/pdf -> image/pwg-raster.
#include <pappl/pappl.h>

#include <string>

namespace kyvipp {

// The MIME filter callback (papplSystemAddMIMEFilter).
bool PdfFilterCallback(pappl_job_t* job, pappl_device_t* device, void* context);

// A job has at most this many pages (faces).
constexpr int kMaxPdfPages = 100;

// The renderer program ("pdftoppm" in PATH unless KYVIPP_PDFTOPPM names another, for tests).
std::string PdfRenderer();
// The text extractor ("pdftotext" unless KYVIPP_PDFTOTEXT names another).
std::string PdfTextExtractor();

} // namespace kyvipp
