/*
 * Turns a job's PDF into card pages and prints them as one job. PdfFilterCallback takes the print
 * options, makes a temporary work folder and has an external renderer write the pages into it as
 * image files. These are read back in page order, thinned to the job's page ranges and counted
 * against the limit. A second external program then extracts the text of the same page span, in
 * which magnetic tracks are looked for. Failing to render or read a page ends the job, while
 * failing to get the text only costs the tracks. The folder must outlive both programs, and its
 * destructor clears it on every return.
 */
#include "PdfFilter.h"

#include "CardJobPrinter.h"
#include "CardMedia.h"
#include "CardPage.h"
#include "MagneticText.h"

#include "platform/MachineRoot.h"
#include "platform/Process.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <vector>

namespace kyvipp {
namespace {

constexpr uint32_t kRenderPollMs = 200;
// Applies to the renderer and to the text extractor separately, so one job can spend this long on
// each.
constexpr int kRenderTimeoutMs = 120000;

// A folder of the job's rendered pages, removed with everything in it.
class WorkFolder {
public:
    // A failure leaves path_ empty, which the callback must test before use and which makes the
    // destructor do nothing. mkdtemp writes the final name over the X's, hence the writable,
    // zero-terminated copy of the pattern.
    WorkFolder() {
        const std::string base = platform::MachineRoot() + "/ipp/work";
        platform::MakeFolders(base);
        std::string pattern = base + "/pdf-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) != nullptr) {
            path_ = buffer.data();
        }
    }
    ~WorkFolder() {
        if (path_.empty()) {
            return;
        }
        // Entries are unlinked as plain files, and rmdir removes only an empty folder, so nothing
        // may create subfolders in here.
        for (const std::string& file : Files()) {
            ::unlink((path_ + "/" + file).c_str());
        }
        ::rmdir(path_.c_str());
    }
    const std::string& Path() const { return path_; }
    // Names starting with a dot are listed too: the destructor needs them to remove the logs and
    // the text file, and readers of pages must pick by prefix. A folder that cannot be opened
    // gives an empty list.
    std::vector<std::string> Files() const {
        std::vector<std::string> files;
        if (DIR* dir = ::opendir(path_.c_str())) {
            while (dirent* entry = ::readdir(dir)) {
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
                    files.emplace_back(entry->d_name);
                }
            }
            ::closedir(dir);
        }
        std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
            return a.size() != b.size() ? a.size() < b.size() : a < b; // page-2 before page-10
        });
        return files;
    }

private:
    std::string path_;
};

// Reads a binary PPM (P6) or PGM (P5) of 8-bit samples.
bool ReadNetpbm(const std::string& path, CardPage* page) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    // A maximum of 255 means one byte per sample, which the row size below relies on. The limits
    // on width and height are checked before anything is allocated from them.
    if (!(in >> magic >> width >> height >> maxValue) || (magic != "P6" && magic != "P5") || maxValue != 255 ||
        width <= 0 || height <= 0 || width > 20000 || height > 20000) {
        return false;
    }
    // Exactly one whitespace character separates the header from the samples, and >> leaves it
    // unread; without this call every sample would be shifted by one byte.
    in.get();
    const int channels = magic == "P6" ? 3 : 1;
    std::vector<uint8_t> row(static_cast<size_t>(width) * channels);
    // Filled locally and moved out only at the end, so a file that stops short leaves *page as it
    // was.
    CardPage out(width, height);
    for (int y = 0; y < height; ++y) {
        if (!in.read(reinterpret_cast<char*>(row.data()), static_cast<std::streamsize>(row.size()))) {
            return false;
        }
        uint8_t* target = out.Row(y);
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                // Grey samples are repeated into all three channels: for x = 2 a P5 row gives
                // row[2] to target[6] to target[8], where a P6 row gives row[6] to row[8].
                target[x * 3 + c] = row[static_cast<size_t>(x) * channels + (channels == 3 ? c : 0)];
            }
        }
    }
    *page = std::move(out);
    return true;
}

// Gives the last line that is not empty, or an empty string when the file cannot be opened; used
// to log the renderer's closing words.
std::string LastLine(const std::string& path) {
    std::ifstream in(path);
    std::string line, last;
    while (std::getline(in, line)) {
        if (!line.empty()) {
            last = line;
        }
    }
    return last;
}

} // namespace

std::string PdfTextExtractor() {
    // A variable that is set but empty counts as not set.
    const char* named = std::getenv("KYVIPP_PDFTOTEXT");
    return named != nullptr && *named != '\0' ? named : "pdftotext";
}

std::string PdfRenderer() {
    const char* named = std::getenv("KYVIPP_PDFTOPPM");
    return named != nullptr && *named != '\0' ? named : "pdftoppm";
}

namespace {

// The pages rendered: page-ranges (PAPPL lists it as supported and leaves it to the filter) gives the pages
// from the first range's start to the last range's end, those between the ranges left out later.
struct PageSpan {
    int first = 1;
    // One page more than allowed, 101 in all, so that ReadRenderedPages can see that a document is
    // too long and refuse it instead of printing its first 100 pages.
    int last = kMaxPdfPages + 1;
};

// Ranges 3-4 and 8-9 give first = 3 and last = 9; pages 5 to 7 are rendered as well and dropped by
// JobWantsPage when the files are read. A job without ranges keeps the default span.
PageSpan JobPageSpan(pappl_job_t* job) {
    PageSpan span;
    ipp_attribute_t* attr = papplJobGetAttribute(job, "page-ranges");
    if (attr == nullptr || ippGetCount(attr) == 0) {
        return span;
    }
    int highest = 0;
    for (int i = 0; i < ippGetCount(attr); ++i) {
        int upper = 0;
        const int lower = ippGetRange(attr, i, &upper);
        span.first = i == 0 ? lower : std::min(span.first, lower);
        highest = std::max(highest, upper);
    }
    // The inner max keeps last from falling below first, and the outer min caps the span at 101
    // pages: 5-1000 becomes 5 to 105, again one over the limit.
    span.last = std::min(std::max(highest, span.first), span.first + kMaxPdfPages);
    return span;
}

// Renders the span's pages as work/page-N files, each page's long side renderDots long; false, the job's
// message set, when the renderer cannot start, fails, is cancelled or takes too long.
bool RenderPdf(pappl_job_t* job, const char* file, const std::string& work, int renderDots, bool grey,
               const PageSpan& span) {
    std::vector<std::string> argv = {PdfRenderer(),
                                     "-scale-to",
                                     std::to_string(renderDots),
                                     "-f",
                                     std::to_string(span.first),
                                     "-l",
                                     std::to_string(span.last)};
    if (grey) {
        argv.push_back("-gray");
    }
    argv.push_back(file);
    argv.push_back(work + "/page");
    platform::ProcessOptions processOptions;
    // The leading dot keeps the log apart from the "page-" files; its last line is logged when the
    // renderer fails.
    processOptions.outputFile = work + "/.renderer.log";
    uint32_t error = 0;
    std::unique_ptr<platform::Process> renderer = platform::Process::Start(argv, processOptions, &error);
    if (!renderer) {
        papplJobSetMessage(job, "The PDF renderer cannot start");
        papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Cannot start %s (error %u)", argv[0].c_str(), error);
        return false;
    }
    int exitCode = -1;
    int waited = 0;
    bool ended = false;
    // Waiting in slices of 200 ms lets a cancelled job stop the renderer soon; the timeout of
    // 120000 ms is reached after 600 slices. A renderer that ended within the slice is judged by
    // its exit code, even if the job was cancelled meanwhile.
    while (!ended) {
        ended = renderer->Wait(kRenderPollMs, &exitCode) != platform::WaitResult::StillRunning;
        waited += static_cast<int>(kRenderPollMs);
        if (!ended && (papplJobIsCanceled(job) || waited >= kRenderTimeoutMs)) {
            renderer->Kill();
            // Gives the killed renderer up to 5 s to end, since the caller's work folder is
            // removed soon after this returns.
            renderer->Wait(5000, &exitCode);
            papplJobSetMessage(job, papplJobIsCanceled(job) ? "Cancelled while the PDF was rendered"
                                                            : "The PDF took too long to render");
            return false;
        }
    }
    // exitCode starts at -1, so a wait that ends without delivering a code counts as a failure
    // too.
    if (exitCode != 0) {
        const std::string reason = LastLine(work + "/.renderer.log");
        papplJobSetMessage(job, "The document is not a PDF that can be printed");
        papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, PAPPL_JREASON_NONE);
        papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "pdftoppm ended with exit code %d: %s", exitCode, reason.c_str());
        return false;
    }
    return true;
}

// The rendered pages the job's page ranges keep, in order; false, the job's message set, when one cannot be
// read, none is left or there are more than a card job takes.
bool ReadRenderedPages(pappl_job_t* job, const WorkFolder& work, std::vector<CardPage>* pages) {
    for (const std::string& name : work.Files()) {
        // atoi stops at the first character that is not a digit, so "page-07.ppm" gives 7, the
        // page's number in the document and not its place in the span. The prefix test comes first
        // and guarantees that the offset of 5 lies inside the name.
        if (name.compare(0, 5, "page-") != 0 || !JobWantsPage(job, std::atoi(name.c_str() + 5))) {
            continue;
        }
        CardPage page;
        if (!ReadNetpbm(work.Path() + "/" + name, &page)) {
            papplJobSetMessage(job, "A page of the PDF could not be rendered");
            papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Cannot read the rendered page %s", name.c_str());
            return false;
        }
        pages->push_back(std::move(page));
    }
    if (pages->empty()) {
        papplJobSetMessage(job, "The document has no page in the job's page ranges");
        papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR, PAPPL_JREASON_NONE);
        return false;
    }
    // Counted after the ranges are applied, so pages rendered only because they lie between two
    // ranges do not count against the limit.
    if (pages->size() > static_cast<size_t>(kMaxPdfPages)) {
        papplJobSetMessage(job, "A card job has at most %d pages", kMaxPdfPages);
        papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR, PAPPL_JREASON_NONE);
        return false;
    }
    return true;
}

// Magnetic tracks written in the document's text (poppler's pdftotext); a document without text has none.
SettingList PdfMagneticTracks(pappl_job_t* job, const char* file, const std::string& work, const PageSpan& span) {
    SettingList tracks;
    const std::string textFile = work + "/.text";
    std::vector<std::string> textArgv = {
        PdfTextExtractor(), "-f", std::to_string(span.first), "-l", std::to_string(span.last), file, textFile};
    platform::ProcessOptions textOptions;
    textOptions.outputFile = work + "/.text.log";
    uint32_t error = 0;
    std::unique_ptr<platform::Process> extractor = platform::Process::Start(textArgv, textOptions, &error);
    int textExit = -1;
    // The text is used only after a normal end with exit code 0; any other result falls through to
    // the warning, and the job goes on without tracks from the document.
    if (extractor && extractor->Wait(kRenderTimeoutMs, &textExit) == platform::WaitResult::Exited && textExit == 0) {
        // pdftotext ends each page with a form feed, which MagneticTracksInText refuses inside
        // data, so a track cannot run from one page into the next.
        std::ifstream in(textFile, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        tracks = MagneticTracksInText(text, ReadStoredSettings(SpoolerPrinterOf(papplJobGetPrinter(job))));
        for (const auto& track : tracks) {
            papplLogJob(job, PAPPL_LOGLEVEL_INFO, "The document's text gives %s", track.first.c_str());
        }
        return tracks;
    }
    // Reached with a live process when the wait timed out; it is stopped before the caller removes
    // the folder it writes to.
    if (extractor && extractor->IsRunning()) {
        extractor->Kill();
        extractor->Wait(5000);
    }
    papplLogJob(job, PAPPL_LOGLEVEL_WARN, "The document's text could not be read: no magnetic tracks from it");
    return tracks;
}

// Lets the unique_ptr in the callback free the options through PAPPL on every return path.
struct PrintOptionsDeleter {
    void operator()(pappl_pr_options_t* options) const { papplJobDeletePrintOptions(options); }
};

} // namespace

bool PdfFilterCallback(pappl_job_t* job, pappl_device_t*, void*) {
    const char* file = papplJobGetFilename(job);
    std::unique_ptr<pappl_pr_options_t, PrintOptionsDeleter> options(papplJobCreatePrintOptions(job, 1, true));
    if (file == nullptr || options == nullptr) {
        papplJobSetMessage(job, "The job has no document");
        return false;
    }
    const CardSize* card = FindCardBySize(options->media.size_width, options->media.size_length);
    // A media size that matches no known card falls back to the first entry of the card table
    // instead of failing the job.
    if (card == nullptr) {
        card = &CardSizes().front();
    }
    const bool grey = options->print_color_mode == PAPPL_COLOR_MODE_MONOCHROME ||
                      options->print_color_mode == PAPPL_COLOR_MODE_BI_LEVEL;
    WorkFolder work;
    if (work.Path().empty()) {
        papplJobSetMessage(job, "No room to render the PDF");
        papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Cannot make a work folder under %s/ipp/work",
                    platform::MachineRoot().c_str());
        return false;
    }
    // The long side of each page becomes the card's long side at the job's finer resolution; the aspect is kept,
    // and the page is then fitted to the card at the job's resolution as every other page.
    const EngineResolution& resolution = JobResolution(job, options.get());
    // With unequal resolutions such as 300 x 600 the larger, 600, is used, so the later fit to the
    // card does not have to invent detail on the finer axis.
    const int renderDots = DotsAt(card->widthDots, std::max(resolution.x, resolution.y));
    const PageSpan span = JobPageSpan(job);
    std::vector<CardPage> pages;
    // The files are read only after the renderer has succeeded, so pages left by a failed or
    // killed run are never printed.
    if (!RenderPdf(job, file, work.Path(), renderDots, grey, span) || !ReadRenderedPages(job, work, &pages)) {
        return false;
    }
    const SettingList tracks = PdfMagneticTracks(job, file, work.Path(), span);
    // PAPPL counts the impressions of the pages it streams itself; these pages it never saw.
    const int impressions = static_cast<int>(pages.size());
    papplJobSetImpressions(job, impressions);
    const bool printed = PrintCardJob(job, options.get(), std::move(pages), tracks);
    if (printed) {
        papplJobSetImpressionsCompleted(job, impressions);
    }
    return printed;
}

} // namespace kyvipp
