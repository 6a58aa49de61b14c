// The widgets' shared helpers.
#include "SheetUIUtilities.h"

#include "platform/Gdi.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// Exercises the sheetui helpers with small inputs and compares every result with a fixed
// expectation: file reading, placeholder and separator replacement, driver type lookup, rounding
// division, bitmap stretching and starting programs. The tests share no state, as each makes its
// own temporary folder or GDI objects. The drawing test fills bitmaps through MakeBitmap and reads
// them back through PixelOf, which agree on the 0x00RRGGBB colour form. WriteFile prepares input
// files; a failed open there records a failure and leaves WriteFile, but the calling test runs on.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(SheetUIUtilities, ReadBinaryFileReadsWholeFilesOnlyAndLeavesNothingOnFailure) {
    QTemporaryDir dir;
    const QString full = dir.filePath(QStringLiteral("ç full.bin"));
    // Because 7 is odd, i * 7 cut to a byte runs through all 256 values before repeating, so the
    // content holds zero bytes and bytes above 127 that a text-style read would stop at or change.
    QByteArray bytes(70000, '\0');
    for (int i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 7);
    }
    WriteFile(full, bytes);
    // Both outputs start with values that no successful read gives, so the checks can tell an
    // output that was written from one left alone.
    char* data = reinterpret_cast<char*>(0x1);
    int32_t size = -5;
    ASSERT_TRUE(sheetui::ReadBinaryFile(full, &data, &size));
    ASSERT_EQ(size, bytes.size());
    EXPECT_EQ(std::memcmp(data, bytes.constData(), bytes.size()), 0);
    // The caller owns the returned buffer and releases it with free, so the helper has to allocate
    // it with the malloc family and not with new.
    std::free(data);

    const QString empty = dir.filePath(QStringLiteral("empty.bin"));
    WriteFile(empty, QByteArray());
    data = reinterpret_cast<char*>(0x1);
    size = -5;
    // An empty file opens but still counts as a failure. Both outputs are reset here, while a file
    // that does not open resets just the pointer, so callers must go by the return value and not
    // by the size.
    EXPECT_FALSE(sheetui::ReadBinaryFile(empty, &data, &size));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0);

    data = reinterpret_cast<char*>(0x1);
    size = -5;
    EXPECT_FALSE(sheetui::ReadBinaryFile(dir.filePath(QStringLiteral("missing.bin")), &data, &size));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, -5); // untouched when the file does not open
}

TEST(SheetUIUtilities, CommandPlaceholdersExpandInTheirOrder) {
    // Names match by exact case, so %rep_app% stays as it is. The language is always "fr" here. A
    // printer name holding %LANGUE% comes out unchanged because the language step has already run
    // when the name is inserted.
    struct Case {
        const char* commandTemplate;
        const char* appFolder;
        const char* printerName;
        const char* expected;
    } cases[] = {
        {"plain text", "/app", "P", "plain text"},
        {"%rep_app% %nom_impr%", "/app", "P", "%rep_app% %nom_impr%"},
        {"%REP_APP%/x -p \"%NOM_IMPR%\" -l %LANGUE%", "/app", "P 1", "/app/x -p \"P 1\" -l fr"},
        {"a%NEW_LINE%b", "/app", "P", "a\nb"},
        // The folder's own placeholder is expanded by the later printer step; the printer name's is not.
        {"%REP_APP%", "/opt/%NOM_IMPR%", "P", "/opt/P"},
        {"%NOM_IMPR%", "/app", "x%LANGUE%", "x%LANGUE%"},
        {"%NOM_IMPR%%NOM_IMPR%", "/app", "P", "PP"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sheetui::ExpandCommandPlaceholders(QString::fromUtf8(c.commandTemplate),
                                                     QString::fromUtf8(c.appFolder), QStringLiteral("fr"),
                                                     QString::fromUtf8(c.printerName)),
                  QString::fromUtf8(c.expected))
            << c.commandTemplate;
    }
    // Every occurrence is replaced: with "12" both the folder and the file name change, giving
    // h/12/12.html.
    EXPECT_EQ(sheetui::ExpandDriverTypePlaceholder(QStringLiteral("h/%ID_DRVTYPE%/%ID_DRVTYPE%.html"), "12"),
              QStringLiteral("h/12/12.html"));
    EXPECT_EQ(sheetui::ExpandDriverTypePlaceholder(QStringLiteral("%id_drvtype%"), "12"),
              QStringLiteral("%id_drvtype%"));
}

TEST(SheetUIUtilities, SeparatorsAndEscapedNewLines) {
    EXPECT_EQ(sheetui::SlashesToBackslashes(QStringLiteral("C:/a/b.firm")), QStringLiteral("C:\\a\\b.firm"));
    EXPECT_EQ(sheetui::BackslashesToSlashes(QStringLiteral("C:\\a\\b.firm")), QStringLiteral("C:/a/b.firm"));
    EXPECT_EQ(sheetui::SlashesToBackslashes(QStringLiteral("name")), QStringLiteral("name"));
    EXPECT_EQ(sheetui::BackslashesToSlashes(QStringLiteral("name")), QStringLiteral("name"));
    // The input holds a backslash followed by n as two characters, which become one line feed. The
    // backslash followed by t has to stay as two characters.
    EXPECT_EQ(sheetui::ReplaceEscapedNewLines(QStringLiteral("one\\ntwo\\tthree")), QStringLiteral("one\ntwo\\tthree"));
}

TEST(SheetUIUtilities, DriverTypeLookupFallsBackAndEmptyWithoutFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("DrvTypePath.xml"));
    WriteFile(path, "<?xml version=\"1.0\"?><Root>"
                    "<Data name=\"0\"><Value>zero</Value></Data>"
                    "<Data name=\"7\"><Value>first\\nsecond</Value></Data>"
                    "<Data name=\"-3\"><Value>minus</Value></Data>"
                    "<Data name=\"default\"><Value>fallback</Value></Data></Root>");
    // Type 0 is an ordinary key with its own entry, not a sign for "no type".
    EXPECT_EQ(sheetui::LookupValueForDriverType(0, path, "default"), QStringLiteral("zero"));
    // The file stores a backslash and an n, and the lookup itself turns them into a line feed.
    EXPECT_EQ(sheetui::LookupValueForDriverType(7, path, "default"), QStringLiteral("first\nsecond"));
    EXPECT_EQ(sheetui::LookupValueForDriverType(-3, path, "default"), QStringLiteral("minus"));
    // Type 8 has no entry, so the third argument names the entry to use instead. When that name
    // has no entry either, or the file cannot be read, the result is empty and not an error.
    EXPECT_EQ(sheetui::LookupValueForDriverType(8, path, "default"), QStringLiteral("fallback"));
    EXPECT_EQ(sheetui::LookupValueForDriverType(8, path, "none"), QString());
    EXPECT_EQ(sheetui::LookupValueForDriverType(0, dir.filePath(QStringLiteral("missing.xml")), "default"), QString());
}

TEST(SheetUIUtilities, MulDivCeilRoundsUp) {
    // 1 * 301 / 300 is a little over 1 and gives 2, while 100 * 600 / 300 is exactly 200 and gets
    // nothing added. In the last case 65536 * 65536 is 2^32, which wraps to 0 in 32 bits, so 0 is
    // the expected result.
    struct Case {
        uint32_t a, b, c, expected;
    } cases[] = {{600, 300, 300, 600}, {1, 301, 300, 2},     {1, 1, 300, 1},
                 {0, 600, 300, 0},     {100, 600, 300, 200}, {65536, 65536, 3, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(sheetui::MulDivCeil(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
    }
}

// A 24-bit top-down DIB of width x height filled by colour(x, y) = 0x00RRGGBB.
platform::HBITMAP MakeBitmap(int width, int height, uint32_t (*colour)(int, int)) {
    platform::BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = width;
    // The negative height makes row 0 the top row, so y counts downwards both here and in PixelOf.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    platform::HBITMAP bitmap = platform::CreateDIBSection(nullptr, &info, platform::DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr) {
        return nullptr;
    }
    // DIB rows are padded to four bytes: a width of 2 needs 6 bytes and takes 8, a width of 8
    // needs 24 and takes 24.
    const int stride = (width * 3 + 3) & ~3;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = static_cast<uint8_t*>(bits) + y * stride + x * 3;
            const uint32_t c = colour(x, y);
            // A 24-bit DIB stores blue first, then green, then red.
            pixel[0] = c & 0xFF;
            pixel[1] = (c >> 8) & 0xFF;
            pixel[2] = (c >> 16) & 0xFF;
        }
    }
    return bitmap;
}

// Reads the section's memory through bmBits, so it needs no device context and works while the
// bitmap is still selected into one. It expects at least three bytes per pixel and a top-down
// bitmap.
uint32_t PixelOf(platform::HBITMAP bitmap, int x, int y) {
    platform::BITMAP info{};
    platform::GetObjectW(bitmap, sizeof(info), &info);
    const int bytes = info.bmBitsPixel / 8;
    const uint8_t* pixel = static_cast<const uint8_t*>(info.bmBits) + y * info.bmWidthBytes + x * bytes;
    return (uint32_t(pixel[2]) << 16) | (uint32_t(pixel[1]) << 8) | pixel[0];
}

TEST(SheetUIUtilities, StretchDrawBitmapScalesOntoTheTargetAndLeavesTheSourceFree) {
    // Left half red, right half blue, 2 x 1 pixels, drawn at (2, 1) as 4 x 2.
    platform::HBITMAP source = MakeBitmap(2, 1, [](int x, int) { return x == 0 ? 0xFF0000u : 0x0000FFu; });
    platform::HBITMAP surface = MakeBitmap(8, 4, [](int, int) { return 0xFFFFFFu; });
    ASSERT_NE(source, nullptr);
    ASSERT_NE(surface, nullptr);
    platform::HDC target = platform::CreateCompatibleDC(nullptr);
    // The earlier object is kept because GDI does not delete a bitmap that is still selected, so
    // it must go back before the surface is deleted.
    platform::HGDIOBJ previous = platform::SelectObject(target, surface);
    // This mode does not blend neighbouring pixels, which lets the checks below compare exact
    // colours.
    platform::SetStretchBltMode(target, platform::COLORONCOLOR);

    EXPECT_FALSE(sheetui::StretchDrawBitmap(target, nullptr, 0, 0, 4, 2));
    EXPECT_EQ(PixelOf(surface, 0, 0), 0xFFFFFFu);
    EXPECT_FALSE(sheetui::StretchDrawBitmap(nullptr, source, 0, 0, 4, 2));
    ASSERT_TRUE(sheetui::StretchDrawBitmap(target, source, 2, 1, 4, 2));

    platform::SelectObject(target, previous);
    // Each source pixel becomes 2 x 2: red covers x 2 to 3, blue x 4 to 5, both on rows 1 and 2.
    // The points (1, 1), (6, 1) and (2, 3) lie just outside and must stay white.
    EXPECT_EQ(PixelOf(surface, 1, 1), 0xFFFFFFu);
    EXPECT_EQ(PixelOf(surface, 2, 1), 0xFF0000u);
    EXPECT_EQ(PixelOf(surface, 3, 2), 0xFF0000u);
    EXPECT_EQ(PixelOf(surface, 4, 1), 0x0000FFu);
    EXPECT_EQ(PixelOf(surface, 5, 2), 0x0000FFu);
    EXPECT_EQ(PixelOf(surface, 6, 1), 0xFFFFFFu);
    EXPECT_EQ(PixelOf(surface, 2, 3), 0xFFFFFFu);
    platform::DeleteDC(target);
    EXPECT_TRUE(platform::DeleteObject(source)); // not left selected anywhere
    EXPECT_TRUE(platform::DeleteObject(surface));
}

TEST(SheetUIUtilities, ExecuteShellCommandStartsAndWaitsOnlyWhenAsked) {
    QTemporaryDir dir;
    // The script sleeps before it creates this file, so a call that returned without waiting would
    // find it absent.
    const QString marker = dir.filePath(QStringLiteral("ran"));
    // With the wait flag the call returns after the program ended.
    EXPECT_TRUE(sheetui::ExecuteShellCommand(nullptr, QString(), QStringLiteral("/bin/sh"),
                                             QStringLiteral("-c \"sleep 0.2; touch '") + marker + "'\"", QString(), 1,
                                             true, 10000));
    EXPECT_TRUE(QFile::exists(marker));
    EXPECT_FALSE(sheetui::ExecuteShellCommand(nullptr, QString(), dir.filePath(QStringLiteral("missing")), QString(),
                                              QString(), 1, false, 0));
    // The program exists here, so it is the verb "print" that makes the call fail.
    EXPECT_FALSE(sheetui::ExecuteShellCommand(nullptr, QStringLiteral("print"), QStringLiteral("/bin/sh"), QString(),
                                              QString(), 1, false, 0));
}

} // namespace
