// Pictures as people have them, printed as page jobs: the sample card written by ImageMagick as PNG, JPEG and
// BMP of every depth, each printed through the spooler and the card the printer received decoded back and held
// against the card printed from the 24-bit original; a file that is no picture is refused at submission.
#include "PageJobRig.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace platform;
using namespace platform::spooler;
using namespace pagejob;

namespace {

using PageJobPicturesTest = PageJobRig;

// Root mean square difference of two images of one size, over all channels.
double Rmse(const GdiImage& a, const GdiImage& b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    if (a.width != b.width || a.height != b.height) {
        return 255;
    }
    double sum = 0;
    for (int32_t y = 0; y < a.height; ++y) {
        for (int32_t x = 0; x < a.width; ++x) {
            const uint32_t p = a.PixelAt(x, y), q = b.PixelAt(x, y);
            for (int shift : {0, 8, 16}) {
                const double d = static_cast<double>((p >> shift) & 0xFF) - static_cast<double>((q >> shift) & 0xFF);
                sum += d * d;
            }
        }
    }
    return std::sqrt(sum / (3.0 * a.width * a.height));
}

GdiImage Negative(const GdiImage& in) {
    GdiImage out = in;
    for (uint8_t& byte : out.pixels) {
        byte = static_cast<uint8_t>(255 - byte);
    }
    return out;
}

// A picture as the spooler keeps it, read back (what it is before the printer's rounding).
GdiImage AsConverted(const std::string& path) {
    std::vector<uint8_t> bitmap;
    std::string reason;
    GdiImage image;
    EXPECT_TRUE(ConvertPagePicture(ReadBytes(path), &bitmap, &reason)) << path << ": " << reason;
    EXPECT_TRUE(DecodeBmp(bitmap, &image, &reason)) << reason;
    return image;
}

std::string Convert(const std::vector<std::string>& args) {
    std::string output;
    EXPECT_EQ(kyvtest::RunProgram("/usr/bin/convert", args, 60000, &output), 0) << output;
    return output;
}

// Every kind of picture prints to the same card as the 24-bit original: the colour panel the printer received
// differs from the original's by no more than the picture itself differs from the original (none for the
// lossless kinds, the JPEG's own loss for the JPEG) plus 1.5 of 255, the printer's colour keeping 7 bits of 8
// (an error of at most 1 a channel, RMSE at most 1) and a margin for the dithering of pixels whose value the
// rounding moves across a step. A 1-bit picture whose palette lists white first prints as itself, not as its
// negative; transparent parts print white.
class PageJobPicturesTableTest : public PageJobRig {
protected:
    // Prints each case's picture (written by ImageMagick from the sample card) and holds it against the original.
    void RunTable(bool bmp);
};

TEST_F(PageJobPicturesTableTest, PngAndJpegPrintTheSameCard) {
    RunTable(false);
}

TEST_F(PageJobPicturesTableTest, BmpOfEveryDepthPrintsTheSameCard) {
    RunTable(true);
}

void PageJobPicturesTableTest::RunTable(bool bmp) {
    const std::string card = kyvtest::BinDir() + "/Samples/card.bmp";
    const std::string dir = root_.Path() + "/pictures";
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    const GdiImage reference = Print({}, {card}).Panel(1, "color");

    // The 1-bit picture's own reference: the same black and white written as 24 bits.
    Convert({card, "-monochrome", "BMP3:" + dir + "/mono.bmp"});
    Convert({dir + "/mono.bmp", "-type", "TrueColor", "BMP3:" + dir + "/mono24.bmp"});
    // The transparent pictures' reference: the card with the corner white.
    Convert({card, "-fill", "white", "-draw", "rectangle 0,0,199,199", "BMP3:" + dir + "/corner.bmp"});

    struct Case {
        const char* name;
        std::vector<std::string> args; // convert's arguments after the source; the output last
        const char* source;            // "" the card
        const char* referenceFile;     // "" the card
    } cases[] = {
        {"PNG, 32-bit RGBA", {"PNG32:" + dir + "/card.png"}, "", ""},
        {"PNG, 8-bit palette", {"PNG8:" + dir + "/card8.png"}, "", ""},
        {"PNG, transparent corner",
         {"-alpha", "set", "-region", "200x200+0+0", "-alpha", "transparent", "+region",
          "PNG32:" + dir + "/corner.png"},
         "",
         "corner.bmp"},
        {"JPEG, quality 95", {"-quality", "95", dir + "/card.jpg"}, "", ""},
        {"BMP, 32-bit with alpha (ImageMagick's default)", {"-alpha", "set", dir + "/card32.bmp"}, "", ""},
        {"BMP, 32-bit, transparent corner",
         {"-alpha", "set", "-region", "200x200+0+0", "-alpha", "transparent", "+region", dir + "/corner32.bmp"},
         "",
         "corner.bmp"},
        {"BMP, 24-bit", {"BMP3:" + dir + "/card24.bmp"}, "", ""},
        {"BMP, 8-bit palette, run-length coded", {"-type", "Palette", "BMP3:" + dir + "/card8rle.bmp"}, "", ""},
        {"BMP, 8-bit palette", {"-type", "Palette", "-compress", "None", "BMP3:" + dir + "/card8.bmp"}, "", ""},
        {"BMP, 1-bit, white first in the palette", {"BMP3:" + dir + "/mono1.bmp"}, "mono.bmp", "mono24.bmp"},
    };
    for (const Case& c : cases) {
        if ((std::string(c.name).rfind("BMP", 0) == 0) != bmp) {
            continue;
        }
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {std::string(*c.source ? dir + "/" + c.source : card)};
        args.insert(args.end(), c.args.begin(), c.args.end() - 1);
        const std::string target = c.args.back();
        args.push_back(target);
        Convert(args);
        const std::string file = target.substr(target.find(':') == std::string::npos ? 0 : target.find(':') + 1);
        const std::string referencePath = *c.referenceFile ? dir + "/" + c.referenceFile : card;
        const GdiImage expected = *c.referenceFile ? Print({}, {referencePath}).Panel(1, "color") : reference;
        const double own = Rmse(AsConverted(file), AsConverted(referencePath));
        const GdiImage printed = Print({}, {file}).Panel(1, "color");
        const double rmse = Rmse(printed, expected);
        EXPECT_LE(rmse, own + 1.5) << "picture's own difference " << own;
        if (std::string(c.name).rfind("BMP, 1-bit", 0) == 0) {
            EXPECT_GT(Rmse(printed, Negative(expected)), 100.0);
        }
        std::printf("%-50s own RMSE %6.3f  printed RMSE %6.3f\n", c.name, own, rmse);
    }
}

// A bottom-up 24-bit BMP of width x height with the conversion's headers but ppm dots a metre, its pixels made
// from their place and its row padding bytes set to pad.
std::vector<uint8_t> Bmp24(uint32_t width, uint32_t height, uint8_t pad, uint32_t ppm) {
    const uint32_t stride = (width * 3 + 3) & ~3u;
    std::vector<uint8_t> b(54 + stride * height, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
        }
    };
    b[0] = 'B', b[1] = 'M';
    put32(2, static_cast<uint32_t>(b.size())), put32(10, 54), put32(14, 40), put32(18, width), put32(22, height);
    b[26] = 1, b[28] = 24;
    put32(34, stride * height), put32(38, ppm), put32(42, ppm);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < stride; ++x) {
            b[54 + y * stride + x] = x < width * 3 ? static_cast<uint8_t>(y * 31 + x * 7) : pad;
        }
    }
    return b;
}

// A picture already in the form the conversion writes is kept as it is, byte for byte what converting it gives;
// one that differs in anything (its row padding, its resolution) is written anew in that form.
TEST(PageJobPictureForm, TheConvertedFormIsKeptAndAnyOtherBmpIsWrittenInIt) {
    for (uint32_t width : {1u, 2u, 3u, 4u, 5u}) {
        const std::vector<uint8_t> converted = Bmp24(width, 3, 0, 11811);
        for (const std::vector<uint8_t>& input : {converted, Bmp24(width, 3, 0xAA, 11811), Bmp24(width, 3, 0, 2835)}) {
            std::vector<uint8_t> out;
            std::string reason;
            ASSERT_TRUE(ConvertPagePicture(input, &out, &reason)) << reason;
            EXPECT_EQ(out, converted) << "width " << width;
        }
    }
}

// What is no picture, or one that is broken, is refused when it is submitted, naming the file and why; no job
// is made of it.
TEST_F(PageJobPicturesTest, ANonPictureIsRefusedAtSubmissionWithItsReason) {
    const std::string dir = root_.Path();
    const std::vector<uint8_t> card = ReadBytes(kyvtest::BinDir() + "/Samples/card.bmp");
    struct Case {
        const char* file;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"notes.bmp", "Dear printer,\n",
         "it is no picture of a kind a page takes (PNG, JPEG or BMP), by its first bytes"},
        {"empty.png", "", "the file is empty"},
        {"cut.bmp", std::string(card.begin(), card.begin() + 5000), "the BMP's pixels are cut short"},
        {"cut.png", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR", "the PNG cannot be read"},
        {"cut.jpg", "\xFF\xD8\xFF\xE0\0\x10JFIF", "the JPEG cannot be read"},
    };
    for (const Case& c : cases) {
        const std::string path = dir + "/" + c.file;
        std::ofstream(path, std::ios::binary) << c.bytes;
        std::string output;
        const std::vector<std::string> shell = {
            "-c", "exec \"$0\" \"$@\" 2>&1", kyvtest::BinDir() + "/kyvspool", "job", "submit", kPrinter, "--page",
            path};
        EXPECT_EQ(kyvtest::RunProgram("/bin/sh", shell, 30000, &output), 1) << c.file;
        EXPECT_EQ(output.rfind("kyvspool: \"" + path + "\" cannot be printed as a page: " + c.reason, 0), 0u) << output;
    }
    std::vector<JobRecord> jobs;
    ASSERT_EQ(EnumJobRecords(kPrinter, &jobs), kErrorSuccess);
    EXPECT_TRUE(jobs.empty());
}

} // namespace
