#pragma once
// Small bitmaps and files made by the tests themselves.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace drvtest {

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// A bottom-up 24-bit bitmap file; colour(x, y) with y = 0 the top row.
std::vector<uint8_t> makeBmp24(int width, int height, const std::function<Rgb(int, int)>& colour);
// A bottom-up 1-bit bitmap file (palette black, white); black(x, y) with y = 0 the top row.
std::vector<uint8_t> makeBmp1(int width, int height, const std::function<bool(int, int)>& black);
// A bitmap header with chosen fields (for refused formats); bits of the given size follow.
std::vector<uint8_t> makeBmpHeader(int32_t width, int32_t height, uint16_t bits, uint32_t compression, size_t bitsSize);

// Reads a bitmap file written by the engine: size and pixels (24 bits, or 1 bit through its palette).
struct Bitmap {
    int width = 0;
    int height = 0;
    int bits = 0;
    std::vector<Rgb> pixels; // top row first
    Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
bool readBmp(const std::string& path, Bitmap* bitmap);

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
void writeText(const std::string& path, const std::string& text);
std::vector<uint8_t> readFile(const std::string& path);
bool fileExists(const std::string& path);
std::string toString(const std::vector<uint8_t>& bytes);

// A temporary folder removed at destruction.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

} // namespace drvtest
