// BMP reading and writing, bitmaps and memory contexts, and the stretches (HALFTONE area averaging and
// bilinear growth, nearest pixel for the other modes), with their error paths.
#include "platform/Gdi.h"
#include "platform/GdiBitmapFile.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include "TempMachineRoot.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Appends the low byte first, as BMP fields are little-endian: 0x1234 goes in as 34 12. The cast
// keeps just the low 8 bits.
void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// Same low-byte-first order as Put16, with shifts of 0, 8, 16 and 24: an offset of 54 becomes 36
// 00 00 00.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int s = 0; s < 32; s += 8) {
        b.push_back(static_cast<uint8_t>(v >> s));
    }
}

// A BMP file written field by field: headers, colour table, then the rows as given (already padded).
std::vector<uint8_t> MakeBmp(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                             const std::vector<uint32_t>& palette, const std::vector<uint8_t>& rows,
                             uint16_t planes = 1) {
    // The vector is built strictly in file order, so a field's position follows from the calls
    // before it. Adding or dropping a call shifts the later fields and breaks the offsets the
    // decoder reads.
    std::vector<uint8_t> b = {'B', 'M'};
    // 14 bytes of file header, 40 of info header and 4 per colour: a table of three colours puts
    // the pixels at 54 + 12 = 66.
    uint32_t offset = 14 + 40 + static_cast<uint32_t>(palette.size()) * 4;
    Put32(b, offset + static_cast<uint32_t>(rows.size()));
    Put32(b, 0);
    Put32(b, offset);
    Put32(b, 40);
    // The cast keeps the two's complement bits, so a negative size survives the trip: -2 is stored
    // as FE FF FF FF and reads back as -2. Top-down files and the negative-width cases rely on
    // this.
    Put32(b, static_cast<uint32_t>(width));
    Put32(b, static_cast<uint32_t>(height));
    Put16(b, planes);
    Put16(b, bits);
    Put32(b, compression);
    Put32(b, static_cast<uint32_t>(rows.size()));
    Put32(b, 11811);
    Put32(b, 11811);
    Put32(b, static_cast<uint32_t>(palette.size()));
    Put32(b, 0);
    // Low byte first makes a colour 0xRRGGBB land as blue, green, red, zero, the order of a BMP
    // colour table: 0x102030 is stored as 30 20 10 00.
    for (uint32_t c : palette) {
        Put32(b, c);
    }
    // The rows are not checked against width, height or depth. That lets a test declare 40000
    // pixels and supply none, or give fewer bytes than the header calls for.
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

// Turns a readable top-down list of 0xRRGGBB values into the bottom-up, blue-green-red rows of
// GdiImage. The list must hold at least width * height values, because it is indexed without a
// check.
GdiImage Image(int32_t width, int32_t height, const std::vector<uint32_t>& topDownRgb) {
    GdiImage image;
    image.width = width;
    image.height = height;
    // Zero filling also sets the row padding, which the loop below does not touch. The round-trip
    // test compares whole pixel buffers, so the padding bytes have to be predictable.
    image.pixels.assign(image.Stride() * height, 0);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint32_t rgb = topDownRgb[static_cast<size_t>(y * width + x)];
            // Row y of the list goes to stored row height - 1 - y. In a 3 x 2 image with a stride
            // of 12, the top-left pixel starts at byte 12 and the bottom-left one at byte 0.
            uint8_t* p = image.pixels.data() + (height - 1 - y) * image.Stride() + x * 3;
            p[0] = static_cast<uint8_t>(rgb);
            p[1] = static_cast<uint8_t>(rgb >> 8);
            p[2] = static_cast<uint8_t>(rgb >> 16);
        }
    }
    return image;
}

// A 24-bit bottom-up DIB of one row of grey levels, as StretchDIBits takes it.
struct GreyRow {
    // Value-initialised, so the header fields not set in the constructor, such as the colour
    // count, are zero.
    BITMAPINFO info{};
    std::vector<uint8_t> bits;
    explicit GreyRow(const std::vector<uint8_t>& levels) {
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = static_cast<int32_t>(levels.size());
        info.bmiHeader.biHeight = 1;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        // Sized by the padded stride rather than by 3 bytes a pixel: two levels need 6 bytes but
        // take a row of 8.
        bits.assign(GdiDibStride(info.bmiHeader.biWidth, 24), 0);
        for (size_t i = 0; i < levels.size(); ++i) {
            // The same level in blue, green and red makes a grey pixel, so a test can judge the
            // result from one channel.
            std::memset(&bits[i * 3], levels[i], 3);
        }
    }
};

// A memory context with a 24-bit top-down DIB section of width x height selected.
struct MemorySurface {
    // The members record what the destructor has to undo: the context, the bitmap created for it
    // and the object that was selected before.
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    uint8_t* bits = nullptr;
    int32_t width;
    MemorySurface(int32_t w, int32_t h, uint16_t depth = 24) : width(w) {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        // The negative height makes the section top-down, so row 0 of bits is the top row and Grey
        // can index by y directly.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, depth, BI_RGB, 0, 0, 0, 0, 0};
        void* pv = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pv, nullptr, 0);
        // The pixel memory belongs to the bitmap, so bits must not be used once the bitmap has
        // been deleted.
        bits = static_cast<uint8_t*>(pv);
        previous = SelectObject(dc, bitmap);
    }
    ~MemorySurface() {
        // The order matters: a bitmap that is still selected cannot be deleted, so the previous
        // object goes back in first, then the bitmap and the context are released.
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // Reads the blue byte and steps by a 24-bit stride, so it fits surfaces of the default depth
    // holding greys. x and y are not range checked.
    uint8_t Grey(int32_t x, int32_t y) const { return bits[y * GdiDibStride(width, 24) + x * 3]; }
};

// Collects the top row, which is the whole picture for the surfaces of height 1 used by most
// checks here.
std::vector<uint8_t> Row(const MemorySurface& s) {
    std::vector<uint8_t> out;
    for (int32_t x = 0; x < s.width; ++x) {
        out.push_back(s.Grey(x, 0));
    }
    return out;
}

} // namespace

TEST(GdiBitmapFileTest, WritesPaddedBottomUpRowsAndReadsThemBack) {
    GdiImage image = Image(3, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0x112233, 0x445566, 0x778899});
    std::vector<uint8_t> file = EncodeBmp(image, 300, 300);
    ASSERT_EQ(file.size(), 14u + 40u + 12u * 2u); // 3 pixels = 9 bytes, padded to 12
    EXPECT_EQ(file[0], 'B');
    // The bit count sits at byte 28: 14 bytes of file header plus 14 into the info header.
    EXPECT_EQ(file[28], 24);
    // 300 / 0.0254 is 11811.02, stored as 11811. That is 0x2E23, so the two low bytes of the
    // four-byte field are enough to compare.
    EXPECT_EQ(file[38] | file[39] << 8, 11811); // 300 dpi in pixels per metre
    // First stored row is the bottom one: 0x112233 as blue, green, red.
    EXPECT_EQ(file[54], 0x33);
    EXPECT_EQ(file[56], 0x11);
    // Bytes 54 to 62 hold the three pixels of the bottom row, and 63 is the first of its three
    // padding bytes.
    EXPECT_EQ(file[54 + 9], 0); // padding
    GdiImage back;
    std::string reason;
    ASSERT_TRUE(DecodeBmp(file, &back, &reason)) << reason;
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    // The decoded buffer can be compared directly because GdiImage keeps the same bottom-up,
    // padded layout as Image builds.
    EXPECT_EQ(back.pixels, image.pixels);
    // PixelAt counts rows from the top and returns 0xRRGGBB: (2, 0) is the third value of the list
    // above, (0, 1) the fourth.
    EXPECT_EQ(back.PixelAt(2, 0), 0x0000FFu);
    EXPECT_EQ(back.PixelAt(0, 1), 0x112233u);
}

TEST(GdiBitmapFileTest, ReadsPalettedAndTopDown32BitFiles) {
    // 8-bit, 2 x 2, bottom-up: bottom row indexes 1 0, top row 2 1.
    std::vector<uint8_t> eight = MakeBmp(2, 2, 8, BI_RGB, {0x000000, 0xFFFFFF, 0x102030}, {1, 0, 0, 0, 2, 1, 0, 0});
    GdiImage image;
    std::string reason;
    ASSERT_TRUE(DecodeBmp(eight, &image, &reason)) << reason;
    // The top row is stored second with indexes 2 and 1, so its left pixel is colour 2, 0x102030,
    // and its right one colour 1, white.
    EXPECT_EQ(image.PixelAt(0, 0), 0x102030u);
    EXPECT_EQ(image.PixelAt(1, 0), 0xFFFFFFu);
    EXPECT_EQ(image.PixelAt(1, 1), 0x000000u);
    // 1-bit, 10 x 1: bits most significant first.
    std::vector<uint8_t> one = MakeBmp(10, 1, 1, BI_RGB, {0x000000, 0xFFFFFF}, {0x80, 0x40, 0, 0});
    // The same image is reused for the next files, so a successful decode has to replace the
    // earlier size and pixels completely.
    ASSERT_TRUE(DecodeBmp(one, &image, &reason)) << reason;
    EXPECT_EQ(image.PixelAt(0, 0), 0xFFFFFFu);
    EXPECT_EQ(image.PixelAt(1, 0), 0u);
    // Pixel 9 is the second bit of the second byte: 0x40 is 0100 0000, so pixel 8 is 0 and pixel 9
    // is 1.
    EXPECT_EQ(image.PixelAt(9, 0), 0xFFFFFFu);
    // 32-bit top-down, 1 x 2.
    std::vector<uint8_t> top = MakeBmp(1, -2, 32, BI_RGB, {}, {0x03, 0x02, 0x01, 0, 0x06, 0x05, 0x04, 0});
    ASSERT_TRUE(DecodeBmp(top, &image, &reason)) << reason;
    // The bytes 03 02 01 00 are blue, green, red and an ignored fourth byte. With a negative
    // height the first stored row is also the top one.
    EXPECT_EQ(image.PixelAt(0, 0), 0x010203u);
    EXPECT_EQ(image.PixelAt(0, 1), 0x040506u);
}

TEST(GdiBitmapFileTest, RefusesBadFilesWithTheirReason) {
    // Two 24-bit pixels take 6 bytes, padded to 8, so two rows need 16. Dropping a single byte
    // from this file is already a truncation.
    std::vector<uint8_t> good = MakeBmp(2, 2, 24, BI_RGB, {}, std::vector<uint8_t>(16, 0x7F));
    std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
    std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 30);
    std::vector<uint8_t> badMagic = good;
    badMagic[0] = 'X';
    // The reason is a fragment searched for in the message, not the full text. The oversized cases
    // carry no pixels yet must report the limit, so the size has to be judged before the pixel
    // data is measured. 30000 x 30000 is narrower than the 40000 case, but its 900 million pixels
    // are refused too.
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* reason;
    } cases[] = {
        {"truncated pixels", truncated, "truncated pixel data"},
        {"truncated header", headerOnly, "less than"},
        {"not a BMP", badMagic, "\"BM\""},
        {"RLE8", MakeBmp(2, 2, 8, BI_RLE8, {0, 0xFFFFFF}, {0, 0}), "compression 1"},
        {"bit fields", MakeBmp(2, 2, 32, BI_BITFIELDS, {}, std::vector<uint8_t>(16)), "compression 3"},
        {"zero width", MakeBmp(0, 2, 24, BI_RGB, {}, {}), "bad image size 0 x 2"},
        {"negative width", MakeBmp(-2, 2, 24, BI_RGB, {}, std::vector<uint8_t>(16)), "bad image size -2 x 2"},
        {"zero height", MakeBmp(2, 0, 24, BI_RGB, {}, {}), "bad image size 2 x 0"},
        {"oversized", MakeBmp(40000, 1, 24, BI_RGB, {}, {}), "larger than the limit"},
        {"too many pixels", MakeBmp(30000, 30000, 24, BI_RGB, {}, {}), "larger than the limit"},
        {"16 bits", MakeBmp(2, 2, 16, BI_RGB, {}, std::vector<uint8_t>(8)), "16 bits per pixel"},
        {"two planes", MakeBmp(2, 2, 24, BI_RGB, {}, std::vector<uint8_t>(16), 2), "planes is 2"},
        {"index beyond table", MakeBmp(1, 1, 8, BI_RGB, {0}, {5, 0, 0, 0}), "beyond the table"},
    };
    for (const Case& c : cases) {
        GdiImage image;
        // A width that no case file declares, so a failed decode that wrote to the image would
        // show up below.
        image.width = 77;
        std::string reason;
        EXPECT_FALSE(DecodeBmp(c.file, &image, &reason)) << c.name;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
        EXPECT_EQ(image.width, 77) << c.name; // untouched
    }
}

TEST(GdiBitmapFileTest, LoadImageReportsMissingBadAndOversizedFiles) {
    kyvtest::TempMachineRoot root;
    auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string path = root.Path() + "/" + name;
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before its path is returned and opened by LoadImageW.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return Utf8ToUtf16(path);
    };
    std::vector<uint8_t> good = EncodeBmp(Image(2, 1, {0xFF0000, 0x0000FF}), 300, 300);
    std::u16string goodPath = write("good.bmp", good);
    // With both sizes 0, the bitmap keeps the file's own 2 x 1 size.
    HGDIOBJ bitmap = LoadImageW(nullptr, goodPath.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE);
    ASSERT_NE(bitmap, nullptr) << GetLastError();
    BITMAP info{};
    EXPECT_EQ(GetObjectW(bitmap, sizeof(info), &info), static_cast<int>(sizeof(info)));
    EXPECT_EQ(info.bmWidth, 2);
    EXPECT_EQ(info.bmHeight, 1);
    EXPECT_EQ(info.bmBitsPixel, 24);
    EXPECT_TRUE(DeleteObject(bitmap));
    // The first delete ends the handle, so repeating it must fail with an invalid handle rather
    // than succeed silently.
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_EQ(GetLastError(), kErrorInvalidHandle);

    // Asked for another size, the image is stretched to it.
    bitmap = LoadImageW(nullptr, goodPath.c_str(), IMAGE_BITMAP, 8, 4, LR_LOADFROMFILE);
    ASSERT_NE(bitmap, nullptr);
    GetObjectW(bitmap, sizeof(info), &info);
    EXPECT_EQ(info.bmWidth, 8);
    EXPECT_EQ(info.bmHeight, 4);
    DeleteObject(bitmap);

    // The expected codes fall into groups: a file that is cut short or compressed is invalid data,
    // while an unacceptable image size, type, flag or requested width is an invalid parameter. The
    // files are written while the array is built, before the first call under test.
    struct Case {
        const char* name;
        std::u16string path;
        uint32_t type;
        int cx;
        uint32_t flags;
        uint32_t error;
    } cases[] = {
        {"missing", Utf8ToUtf16(root.Path() + "/none.bmp"), IMAGE_BITMAP, 0, LR_LOADFROMFILE, kErrorFileNotFound},
        {"truncated", write("cut.bmp", std::vector<uint8_t>(good.begin(), good.end() - 3)), IMAGE_BITMAP, 0,
         LR_LOADFROMFILE, kErrorInvalidData},
        {"compressed", write("rle.bmp", MakeBmp(2, 2, 8, BI_RLE8, {0, 0xFFFFFF}, {0, 0})), IMAGE_BITMAP, 0,
         LR_LOADFROMFILE, kErrorInvalidData},
        {"oversized", write("big.bmp", MakeBmp(40000, 1, 24, BI_RGB, {}, {})), IMAGE_BITMAP, 0, LR_LOADFROMFILE,
         kErrorInvalidParameter},
        {"negative width", write("neg.bmp", MakeBmp(-1, 1, 24, BI_RGB, {}, {0, 0, 0, 0})), IMAGE_BITMAP, 0,
         LR_LOADFROMFILE, kErrorInvalidParameter},
        {"not from a file", goodPath, IMAGE_BITMAP, 0, 0, kErrorInvalidParameter},
        {"an icon", goodPath, 1, 0, LR_LOADFROMFILE, kErrorInvalidParameter},
        {"negative size", goodPath, IMAGE_BITMAP, -4, LR_LOADFROMFILE, kErrorInvalidParameter},
    };
    for (const Case& c : cases) {
        // Neighbouring cases expect the same code, so a value left by the previous one would hide
        // a failure that sets no error.
        SetLastError(0);
        EXPECT_EQ(LoadImageW(nullptr, c.path.c_str(), c.type, c.cx, 0, c.flags), nullptr) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
}

TEST(GdiStretchTest, HalftoneAveragesWhenShrinkingAndInterpolatesWhenGrowing) {
    GreyRow four({0, 100, 200, 40});
    {
        MemorySurface two(2, 1);
        // The call returns the mode it replaces, which also shows that a new context starts in
        // BLACKONWHITE.
        EXPECT_EQ(SetStretchBltMode(two.dc, HALFTONE), BLACKONWHITE);
        EXPECT_EQ(StretchDIBits(two.dc, 0, 0, 2, 1, 0, 0, 4, 1, four.bits.data(), &four.info, DIB_RGB_COLORS, SRCCOPY),
                  1);
        // Two source pixels go into one: (0 + 100) / 2 = 50 and (200 + 40) / 2 = 120.
        EXPECT_EQ(Row(two), (std::vector<uint8_t>{50, 120}));
        // Shrinking by 4 to 3: each pixel covers 4/3 of the source.
        MemorySurface three(3, 1);
        SetStretchBltMode(three.dc, HALFTONE);
        StretchDIBits(three.dc, 0, 0, 3, 1, 0, 0, 4, 1, four.bits.data(), &four.info, DIB_RGB_COLORS, SRCCOPY);
        // [0, 4/3): (0 + 100/3) * 3/4; [4/3, 8/3): (100 + 200) * 2/3 * 3/4; [8/3, 4): (200/3 + 40) * 3/4.
        EXPECT_EQ(Row(three), (std::vector<uint8_t>{25, 150, 80}));
    }
    GreyRow pair({0, 200});
    MemorySurface grown(4, 1);
    SetStretchBltMode(grown.dc, HALFTONE);
    StretchDIBits(grown.dc, 0, 0, 4, 1, 0, 0, 2, 1, pair.bits.data(), &pair.info, DIB_RGB_COLORS, SRCCOPY);
    // The centres of the four new pixels fall at -0.25, 0.25, 0.75 and 1.25 in source pixels. The
    // outer two are held at the edge values, and the inner two mix to 200 * 0.25 = 50 and 200 *
    // 0.75 = 150.
    EXPECT_EQ(Row(grown), (std::vector<uint8_t>{0, 50, 150, 200}));
    MemorySurface nearest(4, 1);
    EXPECT_EQ(SetStretchBltMode(nearest.dc, COLORONCOLOR), BLACKONWHITE);
    StretchDIBits(nearest.dc, 0, 0, 4, 1, 0, 0, 2, 1, pair.bits.data(), &pair.info, DIB_RGB_COLORS, SRCCOPY);
    // Nearest pixel repeats the source without mixing: target columns 0 and 1 take source 0, and
    // columns 2 and 3 take source 1.
    EXPECT_EQ(Row(nearest), (std::vector<uint8_t>{0, 0, 200, 200}));
    // A source rectangle of a bottom-up DIB is placed from its lower-left corner: row 0 is the bottom row.
    BITMAPINFO column{};
    column.bmiHeader = {sizeof(BITMAPINFOHEADER), 1, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<uint8_t> columnBits = {10, 10, 10, 0, 200, 200, 200, 0}; // bottom row 10, top row 200
    MemorySurface bottom(1, 1);
    StretchDIBits(bottom.dc, 0, 0, 1, 1, 0, 0, 1, 1, columnBits.data(), &column, DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(bottom.Grey(0, 0), 10);
    column.bmiHeader.biHeight = -2; // top-down: row 0 is the top row
    StretchDIBits(bottom.dc, 0, 0, 1, 1, 0, 0, 1, 1, columnBits.data(), &column, DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(bottom.Grey(0, 0), 10);
    // Source y of 1 selects the second row in memory of the top-down image, which holds 200.
    StretchDIBits(bottom.dc, 0, 0, 1, 1, 0, 1, 1, 1, columnBits.data(), &column, DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(bottom.Grey(0, 0), 200);
    // Partly outside the surface: only the visible part is drawn, the rest stays white.
    MemorySurface clipped(4, 1);
    StretchDIBits(clipped.dc, 2, 0, 4, 1, 0, 0, 4, 1, four.bits.data(), &four.info, DIB_RGB_COLORS, SRCCOPY);
    // Drawn at x = 2 without scaling, the source levels 0 and 100 land in columns 2 and 3, while
    // 200 and 40 fall beyond the right edge. The call clips instead of failing, unlike a source
    // rectangle that leaves its image.
    EXPECT_EQ(Row(clipped), (std::vector<uint8_t>{255, 255, 0, 100}));
}

TEST(GdiStretchTest, StretchDIBitsRefusesBadArguments) {
    GreyRow row({1, 2, 3, 4});
    MemorySurface surface(4, 1);
    // The altered headers are copies of a valid one with a single field changed, so a refusal can
    // be traced to that field.
    BITMAPINFO rle = row.info;
    rle.bmiHeader.biCompression = BI_RLE8;
    BITMAPINFO zeroWidth = row.info;
    zeroWidth.bmiHeader.biWidth = 0;
    BITMAPINFO sixteen = row.info;
    sixteen.bmiHeader.biBitCount = 16;
    // Holds the arguments that vary; the destination origin and the source y stay 0 in the call
    // below. In the case of a source beyond the image, x = 1 plus a width of 4 reaches column 5 of
    // a 4-pixel row.
    struct Case {
        const char* name;
        int dw, dh, sx, sw, sh;
        const BITMAPINFO* info;
        uint32_t usage, rop;
    } cases[] = {
        {"zero destination width", 0, 1, 0, 4, 1, &row.info, DIB_RGB_COLORS, SRCCOPY},
        {"negative destination height", 4, -1, 0, 4, 1, &row.info, DIB_RGB_COLORS, SRCCOPY},
        {"negative source width", 4, 1, 0, -4, 1, &row.info, DIB_RGB_COLORS, SRCCOPY},
        {"source beyond the image", 4, 1, 1, 4, 1, &row.info, DIB_RGB_COLORS, SRCCOPY},
        {"compressed", 4, 1, 0, 4, 1, &rle, DIB_RGB_COLORS, SRCCOPY},
        {"zero-width image", 4, 1, 0, 4, 1, &zeroWidth, DIB_RGB_COLORS, SRCCOPY},
        {"16 bits", 4, 1, 0, 4, 1, &sixteen, DIB_RGB_COLORS, SRCCOPY},
        {"palette indexes", 4, 1, 0, 4, 1, &row.info, DIB_PAL_COLORS, SRCCOPY},
        {"another raster operation", 4, 1, 0, 4, 1, &row.info, DIB_RGB_COLORS, 0x00EE0086},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(
            StretchDIBits(surface.dc, 0, 0, c.dw, c.dh, c.sx, 0, c.sw, c.sh, row.bits.data(), c.info, c.usage, c.rop),
            0)
            << c.name;
        EXPECT_EQ(GetLastError(), kErrorInvalidParameter) << c.name;
    }
    // The cases share one surface, so a single look at the end shows whether a refused call drew
    // anything. An untouched surface is white, hence 255.
    EXPECT_EQ(Row(surface), (std::vector<uint8_t>{255, 255, 255, 255})); // nothing drawn
    // 5 lies just above HALFTONE, the highest mode. A return of 0 means that the mode was not
    // changed.
    EXPECT_EQ(SetStretchBltMode(surface.dc, 5), 0);
    EXPECT_EQ(GetLastError(), kErrorInvalidParameter);

    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    // The arguments would be valid for a memory context, so this refusal is about the screen,
    // which answers GetDeviceCaps but takes no drawing.
    EXPECT_EQ(StretchDIBits(screen, 0, 0, 4, 1, 0, 0, 4, 1, row.bits.data(), &row.info, DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(GetLastError(), kErrorNotSupported);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    // The same call fails differently after the release: the handle is now unknown, which is
    // reported ahead of the unsupported drawing.
    EXPECT_EQ(StretchDIBits(screen, 0, 0, 4, 1, 0, 0, 4, 1, row.bits.data(), &row.info, DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
}

TEST(GdiStretchTest, MemoryContextsCopyAndStretchTheirBitmaps) {
    // The pattern of drawing a loaded bitmap: select it into one memory context, copy it into a 32-bit
    // top-down DIB section of another, then stretch that onto the target.
    kyvtest::TempMachineRoot root;
    std::string path = root.Path() + "/two.bmp";
    std::vector<uint8_t> file = EncodeBmp(Image(2, 1, {0x000000, 0xC8C8C8}), 300, 300);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    HGDIOBJ loaded = LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    ASSERT_NE(loaded, nullptr);

    HDC memory = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    // A new memory context already has an object selected, so the return value is not null. It has
    // to be kept for putting back before the section is deleted.
    HGDIOBJ oldMemory = SelectObject(memory, section);
    ASSERT_NE(oldMemory, nullptr);
    HDC source = CreateCompatibleDC(memory);
    HGDIOBJ oldSource = SelectObject(source, loaded);
    ASSERT_NE(oldSource, nullptr);
    // A bitmap can be selected into one context at a time. The refused call leaves the section
    // selected in memory, as the copy below and the last SelectObject depend on.
    EXPECT_EQ(SelectObject(memory, loaded), nullptr); // already in another context
    EXPECT_TRUE(BitBlt(memory, 0, 0, 2, 1, source, 0, 0, SRCCOPY));
    // The section has 4 bytes a pixel, so byte 4 is the blue of the second pixel, 0xC8 from the
    // loaded file.
    EXPECT_EQ(static_cast<uint8_t*>(bits)[4], 0xC8);
    EXPECT_FALSE(DeleteObject(loaded)); // still selected
    EXPECT_EQ(GetLastError(), kErrorBusy);
    // Getting the bitmap back here shows that the refused delete left it intact. Once it is out of
    // the context, deleting it succeeds.
    EXPECT_EQ(SelectObject(source, oldSource), loaded);
    EXPECT_TRUE(DeleteDC(source));
    EXPECT_TRUE(DeleteObject(loaded));

    MemorySurface target(4, 2);
    EXPECT_TRUE(StretchBlt(target.dc, 0, 0, 4, 2, memory, 0, 0, 2, 1, SRCCOPY));
    // No mode was set on the target, so growing from 2 to 4 columns repeats pixels instead of
    // blending them.
    EXPECT_EQ(Row(target), (std::vector<uint8_t>{0, 0, 0xC8, 0xC8}));
    // The single source row fills both target rows, so the second one shows the same level.
    EXPECT_EQ(target.Grey(3, 1), 0xC8);
    EXPECT_FALSE(StretchBlt(target.dc, 0, 0, 4, 2, memory, 0, 0, 3, 1, SRCCOPY)); // beyond the source
    EXPECT_EQ(GetLastError(), kErrorInvalidParameter);

    // Taken apart in the reverse order of setup: the section leaves the context first, as it could
    // not be deleted while selected.
    EXPECT_EQ(SelectObject(memory, oldMemory), section);
    EXPECT_TRUE(DeleteObject(section));
    EXPECT_TRUE(DeleteDC(memory));
    EXPECT_FALSE(DeleteDC(memory));
    EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
}
