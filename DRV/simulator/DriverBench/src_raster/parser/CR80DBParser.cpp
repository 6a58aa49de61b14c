/*
 * Scans a job stream byte by byte for panel commands and loads their data into the page memories.
 * parseStream drives the loop and readCommand takes over after each "Db", checking the header
 * before it reads or skips the panel. They share state_: any value but kGood stops the scan. The
 * file position matters too, since each command must consume exactly its data and closing byte for
 * the scan to resume at the right place.
 */
#include "parser/CR80DBParser.h"

#include "infra/Trace.h"
#include "options/OptionKeys.h"

#include <sys/stat.h>

namespace kyvgdi {

bool CR80DBParser::parseFile(const std::string& path, IGDataOptions* options, MediaDefinition* media) {
    FILE* file = std::fopen(path.c_str(), "rbe");
    if (file == nullptr) {
        state_ = kReadError;
        return false;
    }
    const bool ok = parseStream(file, options, media);
    std::fclose(file);
    return ok;
}

bool CR80DBParser::parseStream(FILE* file, IGDataOptions* options, MediaDefinition* media) {
    options_ = options;
    media_ = media;
    state_ = kGood;
    // Cleared for each section, so the first colour panel of a new face allocates the colour
    // memory again.
    colourAllocated_ = false;
    found_ = false;
    if (file == nullptr || media == nullptr) {
        return false;
    }
    int previous = -1;
    while (state_ == kGood) {
        const int c = std::getc(file);
        // A 0xFF byte met between commands ends the stream just as the end of the file does.
        if (c == EOF || c == 0xFF) {
            state_ = kEndOfFile;
            break;
        }
        ++total_;
        // Only the two letters are matched, not the ESC before them. Panel bytes are consumed by
        // readCommand, so a "Db" or "Se" inside raster data is not seen here.
        if (previous == 'D' && c == 'b') {
            readCommand(file);
            previous = -1;
            continue;
        }
        // Leaving with state_ still kGood is what makes the call return true, telling the caller
        // that another section may follow.
        if (previous == 'S' && (c == 'e' || c == 'v')) {
            break;
        }
        previous = c;
    }
    return state_ == kGood;
}

bool CR80DBParser::readNumber(FILE* file, uint32_t* value) {
    // Digits are taken while the value so far is below 257; the byte after the last one must be ';'.
    uint32_t v = 0;
    int digits = 0;
    int c = std::getc(file);
    // The limit stops long numbers from overflowing. 1016 passes because 101 is still below 257,
    // while 3000 stops at 300 and fails on the missing semicolon; 2569 is the largest value
    // accepted.
    while (c >= '0' && c <= '9' && (digits == 0 || v < 257)) {
        v = v * 10 + static_cast<uint32_t>(c - '0');
        ++digits;
        c = std::getc(file);
    }
    *value = v;
    return digits > 0 && c == ';';
}

bool CR80DBParser::available(FILE* file, uint64_t length) {
    struct stat info {};
    const off_t at = ftello(file);
    if (at < 0 || fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        return true; // not a plain file: the read itself tells
    }
    return static_cast<uint64_t>(info.st_size) >= static_cast<uint64_t>(at) &&
           static_cast<uint64_t>(info.st_size) - static_cast<uint64_t>(at) >= length;
}

bool CR80DBParser::skip(FILE* file, uint64_t length) {
    // Seeking beyond the end of a file succeeds, so the remaining length has to be checked first.
    if (!available(file, length) || fseeko(file, static_cast<off_t>(length), SEEK_CUR) != 0) {
        state_ = kReadError;
        return false;
    }
    return true;
}

bool CR80DBParser::readPanel(FILE* file, IGDataMemoryManager* memory, uint64_t offset, uint64_t length) {
    uint8_t* at = memory->getPointer(offset);
    if (length > 0 && at == nullptr) {
        state_ = kAllocation;
        return false;
    }
    // Each panel is closed by a carriage return; another byte there means the data length did not
    // match the header.
    if (std::fread(at, 1, length, file) != length || std::getc(file) != 0x0D) {
        state_ = kReadError;
        return false;
    }
    total_ += length + 1;
    return true;
}

void CR80DBParser::readCommand(FILE* file) {
    // The short form carries no resolution or card size, so the media goes back to the defaults
    // instead of keeping those of an earlier command.
    media_->setResolution(300, 300, 1016, 648);
    // Set in advance so that each early return below reports a syntax error and ends the scan.
    state_ = kSyntaxError;
    uint32_t dpiX = 300, dpiY = 300, cardWidth = 1016, cardHeight = 648, levels = 0;
    int form = 0; // 0 Db, 1 Dbx, 2 Dbxs
    int c = std::getc(file);
    if (c == 'x') {
        c = std::getc(file);
        form = 1;
        if (c == 's') {
            c = std::getc(file);
            form = 2;
        }
    }
    if (c != ';') {
        return;
    }
    const int letter = std::getc(file);
    if (std::getc(file) != ';' || !readNumber(file, &levels)) {
        return;
    }
    if (form >= 1 && !(readNumber(file, &dpiX) && readNumber(file, &dpiY))) {
        return;
    }
    if (form == 2 && !(readNumber(file, &cardWidth) && readNumber(file, &cardHeight))) {
        return;
    }
    const bool colourLetter = letter == 'y' || letter == 'm' || letter == 'c';
    const bool monoLetter = letter == 'k' || letter == 'o';
    // Colour panels take 128 or 256 levels, black and overlay exactly 2; other pairs are refused
    // before the media gets the new size.
    if (!(colourLetter && (levels == 128 || levels == 256)) && !(monoLetter && levels == 2)) {
        return;
    }
    if (!media_->setResolution(dpiX, dpiY, cardWidth, cardHeight)) {
        return;
    }
    state_ = kGood;
    const uint64_t pixels = media_->pixelCount;
    if (colourLetter) {
        // Packed 7-bit data uses 7 bytes for 8 pixels: 658368 pixels take 576072 bytes.
        const uint64_t length = levels == 128 ? (pixels >> 3) * 7 : pixels;
        const int plane = letter == 'y' ? 0 : (letter == 'm' ? 1 : 2);
        if (colour_ == nullptr) {
            // The extra byte is the closing carriage return.
            skip(file, length + 1);
        } else if (!available(file, length + 1)) {
            state_ = kReadError;
        } else {
            // The three planes share one allocation, made once per section, so that a later colour
            // does not discard those already read.
            if (!colourAllocated_) {
                if (!colour_->allocate(media_->rgbSize, 0)) {
                    state_ = kAllocation;
                    return;
                }
                colourAllocated_ = true;
            }
            // Planes are spaced by the full pixel count even for 7-bit data, so magenta starts at
            // pixels and cyan at 2 x pixels.
            const uint64_t offset = plane * pixels;
            // A later command may announce a larger card than the one the memory was sized for;
            // this keeps its plane inside the allocation.
            if (offset + length > colour_->getSize()) {
                state_ = kAllocation;
                return;
            }
            if (readPanel(file, colour_, offset, length) && levels == 128 && options_ != nullptr) {
                options_->setOption(OptInputQualityMode, kQualityNormal);
            }
        }
    } else {
        IGDataMemoryManager* memory = letter == 'k' ? black_ : overlay_;
        const uint64_t length = pixels >> 3;
        if (memory == nullptr) {
            skip(file, length + 1);
        } else if (!available(file, length + 1)) {
            state_ = kReadError;
        } else if (!memory->allocate(media_->monoStoreSize(), 0)) {
            state_ = kAllocation;
            return;
        } else {
            readPanel(file, memory, 0, length);
        }
    }
    // Skipped panels get here as well, so hasData does not prove that bytes were stored.
    found_ = true;
}

} // namespace kyvgdi
