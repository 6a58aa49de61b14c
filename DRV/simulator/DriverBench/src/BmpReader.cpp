/*
 * Loads one bitmap at a time into a buffer the reader owns. The header is checked first, then a
 * short colour table is picked up, and last the raster is read in one piece. Each load drops the
 * bits of the one before, so a pointer taken from the reader ends with the next load, a release or
 * the reader itself.
 */
#include "BmpReader.h"

#include "infra/Allocator.h"

#include <cstdio>

namespace driverbench {
namespace {
// Closes the file on each return path of load.
struct File {
    FILE* f;
    ~File() {
        if (f != nullptr) {
            std::fclose(f);
        }
    }
};

bool fail(std::string* reason, const char* text) {
    if (reason != nullptr) {
        *reason = text;
    }
    return false;
}
} // namespace

BmpReader::~BmpReader() {
    release();
}

// Also runs with a null bits_, as on a first load, and can be repeated because the pointer is
// cleared.
void BmpReader::release() {
    kyvgdi::Allocator::desalloc(bits_);
    bits_ = nullptr;
    imageSize_ = 0;
}

bool BmpReader::load(const std::string& path, std::string* reason) {
    release();
    File file{std::fopen(path.c_str(), "rbe")};
    if (file.f == nullptr) {
        return fail(reason, "cannot open");
    }
    if (!header_.read(file.f)) {
        return fail(reason, "short header");
    }
    if (!header_.hasKnownSignature()) {
        return fail(reason, "not a bitmap");
    }
    if (header_.planes != 1 || header_.compression != 0 || (header_.bitCount != 24 && header_.bitCount != 1)) {
        return fail(reason, "only uncompressed 24-bit and 1-bit bitmaps are taken");
    }
    if (header_.width <= 0 || header_.height <= 0) {
        return fail(reason, "width and height must be positive");
    }
    const uint64_t size = header_.computedImageSize();
    if (size == 0) {
        return fail(reason, "image too large");
    }
    // A 1-bit page's colour table is kept for the page dump.
    palette_.clear();
    // Takes at most 8 bytes, two entries of four. This read relies on the header read having
    // stopped right at kSize. A short table is dropped without failing the load.
    if (header_.bitCount == 1 && header_.bitsOffset > kyvgdi::BitmapFileHeader::kSize) {
        const size_t tableSize = std::min<size_t>(header_.bitsOffset - kyvgdi::BitmapFileHeader::kSize, 8);
        palette_.resize(tableSize);
        if (std::fread(palette_.data(), 1, tableSize, file.f) != tableSize) {
            palette_.clear();
        }
    }
    // The raster may start beyond the table bytes just read, so the position is set from the
    // header.
    if (std::fseek(file.f, static_cast<long>(header_.bitsOffset), SEEK_SET) != 0) {
        return fail(reason, "bad bits offset");
    }
    bits_ = static_cast<uint8_t*>(kyvgdi::Allocator::alloc(size));
    if (bits_ == nullptr) {
        return fail(reason, "out of memory");
    }
    if (std::fread(bits_, 1, size, file.f) != size) {
        release();
        return fail(reason, "truncated bits");
    }
    imageSize_ = size;
    header_.imageSize = static_cast<uint32_t>(size);
    return true;
}

} // namespace driverbench
