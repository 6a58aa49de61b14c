/*
 * Builds BMP files in memory from functions of the dot position, reads them back into a top-down
 * array of colours, and moves bytes between vectors and files. The two image builders share one
 * header builder and then fill in the rows, which lie bottom row first and padded to 4 bytes. The
 * reader expects that same layout and refuses a file whose sizes do not agree, so it also checks
 * the form of bitmaps written by the program under test. Coordinates have (0, 0) at the top left
 * throughout.
 */
#include "TestImages.h"

#include "TempMachineRoot.h"

#include <cstdio>
#include <sys/stat.h>

namespace drvtest {
namespace {
// BMP numbers are stored low byte first, whatever the byte order of the machine: 0x0428 becomes 28
// 04.
void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = uint8_t(v >> (8 * i));
    }
}
// Does not check the length; readBmp() makes sure of 54 bytes before it calls this.
uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
} // namespace

std::vector<uint8_t> makeBmpHeader(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                                   size_t bitsSize) {
    // The two headers take 14 + 40 = 54 bytes, and up to 8 bits a palette of 4 bytes per colour
    // follows. The rows start at 62 for 1 bit and at 1078 for 8 bits.
    const uint32_t offset = bits <= 8 ? 54 + 4 * (1u << bits) : 54;
    // Everything starts at zero, so fields not set below are 0 and palette entries are black until
    // changed.
    std::vector<uint8_t> b(offset + bitsSize, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, uint32_t(b.size()));
    put32(b, 10, offset);
    put32(b, 14, 40);
    put32(b, 18, uint32_t(width));
    put32(b, 22, uint32_t(height));
    put16(b, 26, 1);
    put16(b, 28, bits);
    put32(b, 30, compression);
    put32(b, 34, uint32_t(bitsSize));
    // Entry 0 stays black and entry 1 becomes white, so a clear bit is a black dot.
    if (bits == 1) {
        b[58] = b[59] = b[60] = 0xFF;
    }
    return b;
}

std::vector<uint8_t> makeBmp24(int width, int height, const std::function<Rgb(int, int)>& colour) {
    // Rounds up to a multiple of 4: 881 dots take 2643 bytes and the row 2644.
    const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
    std::vector<uint8_t> b = makeBmpHeader(width, height, 24, 0, stride * height);
    for (int y = 0; y < height; ++y) {
        // Row 0 of the image is the last one in the file.
        uint8_t* row = b.data() + 54 + size_t(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            const Rgb c = colour(x, y);
            // BMP stores blue first.
            row[x * 3] = c.b;
            row[x * 3 + 1] = c.g;
            row[x * 3 + 2] = c.r;
        }
    }
    return b;
}

std::vector<uint8_t> makeBmp1(int width, int height, const std::function<bool(int, int)>& black) {
    // Rounds up to whole 32-bit words: 648 dots need 21 words, 84 bytes.
    const size_t stride = ((size_t(width) + 31) / 32) * 4;
    std::vector<uint8_t> b = makeBmpHeader(width, height, 1, 0, stride * height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = b.data() + 62 + size_t(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            if (!black(x, y)) {
                // The leftmost dot is the top bit: x = 10 sets 0x20 in byte 1.
                row[x >> 3] = uint8_t(row[x >> 3] | (0x80 >> (x & 7)));
            }
        }
    }
    return b;
}

bool readBmp(const std::string& path, Bitmap* bitmap) {
    const std::vector<uint8_t> b = readFile(path);
    // The length is tested first, because the checks after it read from the header.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || get32(b, 2) != b.size()) {
        return false;
    }
    const uint32_t offset = get32(b, 10);
    bitmap->width = int(get32(b, 18));
    bitmap->height = int(get32(b, 22));
    bitmap->bits = b[28] | b[29] << 8;
    // Any depth other than 24 is treated as 1-bit.
    const size_t stride =
        bitmap->bits == 24 ? (size_t(bitmap->width) * 3 + 3) & ~size_t(3) : ((size_t(bitmap->width) + 31) / 32) * 4;
    // The rows must end exactly at the end of the file, with no byte missing or left over. On this
    // refusal width, height and bits have already been set.
    if (get32(b, 34) != stride * bitmap->height || offset + stride * bitmap->height != b.size()) {
        return false;
    }
    bitmap->pixels.assign(size_t(bitmap->width) * bitmap->height, Rgb{0, 0, 0});
    for (int y = 0; y < bitmap->height; ++y) {
        const uint8_t* row = b.data() + offset + size_t(bitmap->height - 1 - y) * stride;
        for (int x = 0; x < bitmap->width; ++x) {
            Rgb& p = bitmap->pixels[size_t(y) * bitmap->width + x];
            if (bitmap->bits == 24) {
                p = Rgb{row[x * 3 + 2], row[x * 3 + 1], row[x * 3]};
            } else {
                const int index = (row[x >> 3] >> (7 - (x & 7))) & 1;
                // The palette is taken to start right after the 54 header bytes; its entries are
                // blue, green, red and a spare byte.
                const uint8_t* entry = b.data() + 54 + 4 * index;
                p = Rgb{entry[2], entry[1], entry[0]};
            }
        }
    }
    return true;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f != nullptr) {
        // An empty vector may have a null data pointer, so nothing is written and the file is left
        // empty.
        if (!bytes.empty()) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
        }
        std::fclose(f);
    }
}

void writeText(const std::string& path, const std::string& text) {
    writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// A file that cannot be opened gives an empty vector, just like an empty file; readBmp() refuses
// both as too short.
std::vector<uint8_t> readFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return bytes;
    }
    uint8_t chunk[65536];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    std::fclose(f);
    return bytes;
}

bool fileExists(const std::string& path) {
    struct stat info {};
    // True for anything that has the path, including a folder.
    return ::stat(path.c_str(), &info) == 0;
}

std::string toString(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TempFolder::TempFolder() : path_(kyvtest::MakeTempFolder("drvbench")) {}
// Removes the folder with all that the test wrote into it, so paths from it are useless once the
// object is gone.
TempFolder::~TempFolder() {
    kyvtest::RemoveTree(path_);
}

} // namespace drvtest
