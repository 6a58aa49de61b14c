/*
 * Runs the card encoder and the job stream decoder from a command line. The arguments pick one of
 * three ways: encoding with an option file, decoding a stream or a journal, or working as a print
 * filter that also gathers settings from the printer and the device mode. Both encoding ways end
 * in the same routine, which opens the document, hands over the pages one by one and closes it.
 * Failures pass through one reporting helper, whose return value becomes the exit code. The filter
 * reports on the error stream because its standard output may carry the printer data.
 */
#include "DriverBenchApp.h"

#include "BmpReader.h"
#include "DevModeOptions.h"
#include "DriverSettings.h"
#include "OptionFile.h"
#include "adapter/COemPDEV.h"
#include "adapter/UniDriverAdapter.h"
#include "infra/Trace.h"
#include "options/ExternalInterSettings.h"
#include "supervisor/JobStreamDecoder.h"
#include "parser/PageDump.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace driverbench {
namespace {
constexpr const char* kUsageTitle = "Kyvern PRN tool\r\n";
constexpr const char* kUsageLine = "\r\nUSAGE:[-v] [-e -o optionFile -f destFilename|-d -f patternName] files...\r\n";
constexpr const char* kNotEnough = "not enough parameters";
constexpr const char* kLoadInput = "load input file failed";
constexpr const char* kProcessingFailed = "graphical processing failed";
constexpr const char* kEndDocFailed = "EndDoc failed";
constexpr const char* kStartDocFailed = "StartDoc failed";
constexpr const char* kOptionsFailed = "load options file failed ... default options selected";
constexpr const char* kJobDevMode = "devmode.bin";
constexpr const char* kJobPagePrefix = "page-";

// Appends to the destination, opened for each call and closed after it.
kyvgdi::WriteFunction fileWriter(const std::string& path) {
    // The path is captured by value, so the function may outlive the caller's string. Since it
    // only appends, the callers empty the file once beforehand. An empty path takes no bytes and
    // returns 0.
    return [path](void*, const void* data, size_t size) -> size_t {
        if (path.empty()) {
            return 0;
        }
        FILE* file = std::fopen(path.c_str(), "abe");
        if (file == nullptr) {
            return 0;
        }
        const size_t written = std::fwrite(data, 1, size, file);
        // Buffered bytes may reach the file only on closing, so a failed close counts as nothing
        // written.
        const bool closed = std::fclose(file) == 0;
        return closed ? written : 0;
    };
}

kyvgdi::WriteFunction descriptorWriter(int fd) {
    // The descriptor stays the caller's and is not closed here.
    return [fd](void*, const void* data, size_t size) -> size_t {
        const auto* at = static_cast<const uint8_t*>(data);
        size_t done = 0;
        while (done < size) {
            // write may take fewer bytes than asked, so the loop goes on from where it stopped. An
            // interrupted call is repeated; another error ends the loop and the short count tells
            // the caller.
            const ssize_t n = ::write(fd, at + done, size - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            done += static_cast<size_t>(n);
        }
        return done;
    };
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The page files of a page-job folder in name order ("page-0001.bmp", ...); every one is loaded as a bitmap,
// so a page of another format fails the job instead of vanishing from it.
std::vector<std::string> jobPages(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            const size_t prefix = std::char_traits<char>::length(kJobPagePrefix);
            // The name must go on after the prefix, so a bare "page-" is skipped, as is
            // devmode.bin in the same folder.
            if (name.size() > prefix && name.compare(0, prefix, kJobPagePrefix) == 0) {
                names.push_back(name);
            }
        }
        ::closedir(dir);
    }
    // readdir gives no order of its own. The comparison is by characters, so numbers need leading
    // zeros: "page-0002" comes before "page-0010", but "page-10" would come before "page-2".
    std::sort(names.begin(), names.end());
    for (auto& name : names) {
        name = folder + "/" + name;
    }
    return names;
}

// The bottom-up rows of a 24-bit or 1-bit bitmap turned a quarter turn counter-clockwise: the picture's top
// row becomes its left column. Rows of the result are padded to four bytes as a bitmap's.
std::vector<uint8_t> turnCounterClockwise(const uint8_t* bits, int32_t width, int32_t height, uint16_t bitCount) {
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    const size_t inStride = kyvgdi::BitmapFileHeader::rowStride(width, bitCount);
    const size_t outStride = kyvgdi::BitmapFileHeader::rowStride(height, bitCount);
    // The zeros matter for 1-bit pages, where the loop only sets bits, and for the padding. A
    // 24-bit page of 1016 x 648 gives 1016 rows of 1944 bytes.
    std::vector<uint8_t> out(outStride * w, 0);
    // Top-down coordinates: source (x, y) of w x h goes to (y, w - 1 - x) of h x w.
    for (size_t y = 0; y < h; ++y) {
        // Rows are stored bottom-up, so the top row y = 0 is the last one in memory.
        const uint8_t* inRow = bits + (h - 1 - y) * inStride;
        for (size_t x = 0; x < w; ++x) {
            const size_t outX = y, outY = w - 1 - x;
            // w - 1 - outY is x again: source column x becomes stored row x, and column 0 ends up
            // as the bottom row of the turned picture.
            uint8_t* outRow = out.data() + (w - 1 - outY) * outStride;
            if (bitCount == 24) {
                std::memcpy(outRow + outX * 3, inRow + x * 3, 3);
            } else if ((inRow[x >> 3] >> (7 - (x & 7))) & 1) {
                // The leftmost pixel is the highest bit: outX = 10 goes to byte 1 with the mask
                // 0x80 >> 2 = 0x20.
                outRow[outX >> 3] = static_cast<uint8_t>(outRow[outX >> 3] | (0x80u >> (outX & 7)));
            }
        }
    }
    return out;
}

// A job stream out of the virtual printer's journal (one JSON object a line; a complete job stream is a line
// with "kind":"job", "complete":true and its bytes in hexadecimal as "bytes"): the number-th of them from 1, or
// the last for 0. 1 with the stream, 0 when the file is no journal (it does not begin with "{"), -1 with a
// reason when the journal holds no such job.
int journalStream(const std::string& path, long number, std::vector<uint8_t>* stream, std::string* reason) {
    FILE* file = std::fopen(path.c_str(), "rbe");
    if (file == nullptr) {
        return 0;
    }
    const int first = std::fgetc(file);
    if (first != '{') {
        std::fclose(file);
        return 0;
    }
    // The brace belongs to the first line and is put back so that the line is read whole.
    std::ungetc(first, file);
    long seen = 0;
    std::string line;
    std::string found;
    int c = 0;
    // The second condition gives a last line without a newline one more pass; the EOF check at the
    // end of the body then leaves the loop.
    while ((c = std::fgetc(file)) != EOF || !line.empty()) {
        if (c != EOF && c != '\n') {
            line.push_back(static_cast<char>(c));
            continue;
        }
        const size_t bytes = line.find("\"bytes\":\"");
        // The marks are searched as plain text, not parsed, so they must stand in the line exactly
        // like this, without spaces around the colon.
        if (line.find("\"kind\":\"job\"") != std::string::npos && line.find("\"complete\":true") != std::string::npos &&
            bytes != std::string::npos) {
            ++seen;
            // For number 0 each match replaces the one before, which leaves the last job. For
            // another number, seen goes on counting to the end because the error text reports the
            // total.
            if (number == 0 || seen == number) {
                // 9 is the length of the mark "bytes":" with its quotes, so from is the first
                // hexadecimal digit.
                const size_t from = bytes + 9;
                found = line.substr(from, line.find('"', from) - from);
            }
        }
        line.clear();
        if (c == EOF) {
            break;
        }
    }
    std::fclose(file);
    // Two digits make one byte, so an odd length cannot be a whole stream and is treated like a
    // missing job.
    if (found.empty() || found.size() % 2 != 0) {
        *reason = number == 0 ? "is a journal that holds no complete job"
                              : "is a journal of " + std::to_string(seen) + " complete jobs, not of job " +
                                    std::to_string(number);
        return -1;
    }
    stream->clear();
    for (size_t i = 0; i < found.size(); i += 2) {
        stream->push_back(static_cast<uint8_t>(std::strtoul(found.substr(i, 2).c_str(), nullptr, 16)));
    }
    return 1;
}

std::string withoutExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot counts only behind the last slash: "/a/job.prn" becomes "/a/job", while "/a.b/job"
    // stays as it is.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        return path.substr(0, dot);
    }
    return path;
}
} // namespace

// Both streams are kept by reference and must outlive this object.
DriverBenchApp::DriverBenchApp(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

// Returns the given code unchanged so that a caller can report and return in one statement. With
// kOk it serves as a mere warning, and the caller carries on.
int DriverBenchApp::usage(std::ostream& stream, const std::string& error, int code) {
    stream << kUsageTitle << kUsageLine << "\r\nERROR: " << error << "\r\n";
    stream.flush();
    return code;
}

// The end trace stands behind the catch, so it is written with the final code even after an
// exception.
int DriverBenchApp::run(const std::vector<std::string>& args) {
    kyvgdi::trace("[DRIVER BENCH] ============= Simulation start =============\r\n");
    int code = kProcessing;
    try {
        code = runCommandLine(args);
    } catch (...) {
        // Nothing of the engine is expected to escape; a run that meets one still ends with a code.
        code = usage(out_, kProcessingFailed, kProcessing);
    }
    kyvgdi::trace("[DRIVER BENCH] ============= Simulation end (code:%d) =============\r\n", code);
    return code;
}

int DriverBenchApp::runCommandLine(const std::vector<std::string>& args) {
    // args[0] is the program's name, so the first real argument is at 1, or at 2 behind -v.
    size_t at = 1;
    if (args.size() > 1 && args[1] == "-v") {
        kyvgdi::Trace::enableTrace();
        at = 2;
    }
    // Tested before the argument count because the filter needs fewer: the program, -filter and
    // one page make three.
    if (args.size() > at && args[at] == "-filter") {
        return runFilter(args, at + 1);
    }
    if (args.size() < 5) {
        return usage(out_, kNotEnough, kArguments);
    }
    if (args[at] == "-e") {
        return runEncode(args, at + 1);
    }
    if (args[at] == "-d") {
        return runDecode(args, at + 1);
    }
    return usage(out_, kNotEnough, kArguments);
}

int DriverBenchApp::runEncode(const std::vector<std::string>& args, size_t at) {
    // Seven is the full form with the program's name: program, -e, -o, options, -f, destination
    // and one page.
    if (args.size() < 7) {
        return usage(out_, kNotEnough, kArguments);
    }
    std::vector<char> options;
    bool haveOptions = false;
    if (at + 1 < args.size() && args[at] == "-o") {
        haveOptions = OptionFile::load(args[at + 1], &options);
        // A failed load is only reported; the run goes on with a null options pointer, which means
        // the default options.
        if (!haveOptions) {
            usage(out_, kOptionsFailed, kOk);
        }
        at += 2;
    }
    std::string destination;
    if (at + 1 < args.size() && args[at] == "-f") {
        destination = args[at + 1];
        // Empties the file, since the writer appends to it for the rest of the run. Without -f the
        // destination stays empty and the writer takes no bytes.
        if (FILE* file = std::fopen(destination.c_str(), "wbe")) {
            std::fclose(file);
        }
        at += 2;
    }
    const std::vector<std::string> pages(args.begin() + static_cast<long>(at), args.end());
    return encode(haveOptions ? &options : nullptr, {}, pages, fileWriter(destination), false, 0, out_);
}

int DriverBenchApp::runDecode(const std::vector<std::string>& args, size_t at) {
    if (at >= args.size()) {
        return usage(out_, kNotEnough, kArguments);
    }
    std::string pattern;
    std::string stream;
    long jobNumber = 0; // the journal's last job
    bool journalJob = false;
    if (args[at] == "-f") {
        // Behind -f there must be both the pattern and something to decode.
        if (at + 2 >= args.size()) {
            return usage(out_, kNotEnough, kArguments);
        }
        pattern = args[at + 1];
        at += 2;
    }
    if (at + 1 < args.size() && args[at] == "-j") {
        char* end = nullptr;
        jobNumber = std::strtol(args[at + 1].c_str(), &end, 10);
        // The whole argument must be a number of zero or more: "3" is taken, "3x" and "-1" are
        // refused. Zero means the last job, as it does without -j.
        if (args[at + 1].empty() || *end != '\0' || jobNumber < 0) {
            return usage(out_, kNotEnough, kArguments);
        }
        journalJob = true;
        at += 2;
    }
    // Exactly one argument may be left, the stream itself. This also makes the order fixed: -f
    // goes before -j.
    if (at + 1 != args.size()) {
        return usage(out_, kNotEnough, kArguments);
    }
    stream = args[at];
    if (pattern.empty()) {
        pattern = withoutExtension(stream);
    }
    // The virtual printer's journal: the job stream it received, taken out of it.
    std::vector<uint8_t> received;
    std::string journalError;
    const int journal = journalStream(stream, jobNumber, &received, &journalError);
    // With -j a file that is no journal is an error; without it such a file is decoded directly as
    // a job stream.
    if (journal < 0 || (journalJob && journal == 0)) {
        return usage(out_,
                     std::string(kLoadInput) + ": \"" + stream + "\" " +
                         (journal < 0 ? journalError : "is no journal of the virtual printer"),
                     kInput);
    }
    // fmemopen reads the received bytes in place, so the vector must stay alive and unchanged
    // until the file is closed. A positive journal result also means that the vector is not empty.
    FILE* file = journal > 0 ? fmemopen(received.data(), received.size(), "rb") : std::fopen(stream.c_str(), "rbe");
    if (file == nullptr) {
        // Saved at once, because building the message may change errno.
        const int error = errno;
        return usage(out_, std::string(kLoadInput) + ": \"" + stream + "\" cannot be opened: " + std::strerror(error),
                     kInput);
    }
    kyvgdi::JobStreamDecoder decoder(pattern);
    const bool ok = decoder.run(file);
    std::fclose(file);
    if (!ok) {
        return usage(out_, std::string(kLoadInput) + ": \"" + stream + "\" is no whole job stream", kInput);
    }
    // Every job stream of the driver holds a card: a file that gives none is no job stream.
    if (decoder.sections() == 0) {
        return usage(out_, std::string(kLoadInput) + ": \"" + stream + "\" holds no card of a job stream", kInput);
    }
    return kOk;
}

int DriverBenchApp::runFilter(const std::vector<std::string>& args, size_t at) {
    std::vector<char> options;
    bool haveOptions = false;
    std::string devModePath;
    std::string destination = "-";
    std::vector<std::string> sources;
    for (; at < args.size(); ++at) {
        const std::string& a = args[at];
        // Options may stand between the sources, and a repeated one replaces the earlier. An
        // option letter at the very end has no value and is taken as a source.
        if ((a == "-o" || a == "-m" || a == "-f") && at + 1 < args.size()) {
            const std::string& value = args[++at];
            if (a == "-o") {
                haveOptions = OptionFile::load(value, &options);
                if (!haveOptions) {
                    usage(err_, kOptionsFailed, kOk);
                }
            } else if (a == "-m") {
                devModePath = value;
            } else {
                destination = value;
            }
        } else {
            sources.push_back(a);
        }
    }
    if (sources.empty()) {
        return usage(err_, kNotEnough, kArguments);
    }
    std::vector<std::string> pages;
    for (const auto& source : sources) {
        if (isFolder(source)) {
            const std::vector<std::string> folderPages = jobPages(source);
            // An empty job folder fails the run instead of quietly printing nothing.
            if (folderPages.empty()) {
                return usage(err_, kLoadInput, kInput);
            }
            pages.insert(pages.end(), folderPages.begin(), folderPages.end());
            // A folder's own device mode has the lowest rank, behind -m and the environment
            // variable. With several folders the first one that has the file wins, and it applies
            // to the pages of all sources.
            if (devModePath.empty() && std::getenv(kDevModeVariable) == nullptr && isFile(source + "/" + kJobDevMode)) {
                devModePath = source + "/" + kJobDevMode;
            }
        } else {
            pages.push_back(source);
        }
    }
    if (devModePath.empty() && std::getenv(kDevModeVariable) != nullptr) {
        devModePath = std::getenv(kDevModeVariable);
    }
    DevModeOptions devMode;
    // A device mode that was named but cannot be read stops the job; without one the defaults of
    // DevModeOptions stay.
    if (!devModePath.empty() && !DevModeOptions::load(devModePath, &devMode)) {
        return usage(err_, kLoadInput, kInput);
    }
    // The options, later ones over earlier ones: the printer's driver settings (its defaults), the document
    // settings of the DEVMODE's private part, then the DEVMODE's public fields.
    OptionPairs overrides;
    const char* printer = std::getenv(kPrinterVariable);
    // An empty variable counts as unset; a named printer whose settings cannot be loaded ends the
    // job.
    if (printer != nullptr && *printer != '\0') {
        OptionPairs printerSettings;
        std::string reason;
        if (!loadPrinterSettings(printer, &printerSettings, &reason)) {
            return usage(err_, std::string(kLoadInput) + ": " + reason, kInput);
        }
        overrides = engineOptions(printerSettings);
    }
    for (const auto& pair : engineOptions(devMode.documentSettings)) {
        overrides.push_back(pair);
    }
    overrides.insert(overrides.end(), devMode.fields.begin(), devMode.fields.end());
    kyvgdi::WriteFunction write;
    if (destination == "-") {
        write = descriptorWriter(STDOUT_FILENO);
    } else {
        // The destination is emptied only now, so a failure in the settings above leaves an
        // earlier output untouched.
        if (FILE* file = std::fopen(destination.c_str(), "wbe")) {
            std::fclose(file);
        }
        write = fileWriter(destination);
    }
    return encode(haveOptions ? &options : nullptr, overrides, pages, write, devMode.hasCopies, devMode.copies, err_,
                  devMode.landscape);
}

int DriverBenchApp::encode(const std::vector<char>* options,
                           const std::vector<std::pair<std::string, std::string>>& overrides,
                           const std::vector<std::string>& pages, const kyvgdi::WriteFunction& write, bool hasDevMode,
                           int copies, std::ostream& messages, bool landscape) {
    // Three cases: an option file fills the reader, overrides alone start from an empty one, and
    // with neither it stays null. Declared before the device, it is destroyed after it, so the
    // device's pointer to it holds throughout.
    std::unique_ptr<kyvgdi::ExternalInterSettings> settings;
    if (options != nullptr) {
        settings = std::make_unique<kyvgdi::ExternalInterSettings>(options->size(), options->data());
    } else if (!overrides.empty()) {
        settings = std::make_unique<kyvgdi::ExternalInterSettings>(0, nullptr);
    }
    if (settings && !overrides.empty()) {
        settings->update(overrides);
    }
    kyvgdi::COemPDEV device;
    device.setSettingsReader(settings.get());
    kyvgdi::UniDriverAdapter* adapter = device.adapter();
    adapter->setWriteFunction(write);
    kyvgdi::DeviceRecord record;
    record.device = &device;
    record.hasDevMode = hasDevMode;
    record.devModeCopies = static_cast<int16_t>(copies);
    if (!adapter->startDoc(&record)) {
        return usage(messages, kStartDocFailed, kStartDoc);
    }
    if (hasDevMode && copies > 1) {
        adapter->setCopyCount(copies);
    }
    // Each page is loaded, encoded and freed within its turn, so only one page's raster is held
    // here at a time. The first page that fails ends the run before endDoc.
    for (size_t i = 0; i < pages.size(); ++i) {
        BmpReader page;
        if (!page.load(pages[i])) {
            return usage(messages, kLoadInput, kInput);
        }
        // A landscape page lies on the card's portrait page turned a quarter turn counter-clockwise.
        std::vector<uint8_t> turned;
        // A copy, because a landscape page changes the sizes while the reader's header stays as
        // loaded.
        kyvgdi::BitmapFileHeader header = page.header();
        const uint8_t* bits = page.bits();
        size_t imageSize = page.imageSize();
        if (landscape) {
            turned = turnCounterClockwise(page.bits(), header.width, header.height, header.bitCount);
            // The turned raster has the sides exchanged: 1016 x 648 is handed on as 648 x 1016,
            // with the size of the new padded rows.
            std::swap(header.width, header.height);
            bits = turned.data();
            imageSize = turned.size();
            header.imageSize = static_cast<uint32_t>(imageSize);
        }
        kyvgdi::PageRecord& current = device.page();
        current.bits = bits;
        current.header = header;
        current.palette = page.palette();
        kyvgdi::saveBMP(current);
        // The final argument marks the last face: of three pages it is true only for i = 2.
        const bool ok = adapter->newFace(&record, bits, imageSize, static_cast<uint32_t>(header.width),
                                         static_cast<uint32_t>(header.height), header.bitCount, i + 1 == pages.size());
        // The bits belong to this turn's reader or turned vector, which end with the loop body, so
        // the device's page record must not keep the pointer.
        current.bits = nullptr;
        if (!ok) {
            return usage(messages, kProcessingFailed, kProcessing);
        }
    }
    if (!adapter->endDoc(&record)) {
        return usage(messages, kEndDocFailed, kEndDoc);
    }
    return kOk;
}

} // namespace driverbench
