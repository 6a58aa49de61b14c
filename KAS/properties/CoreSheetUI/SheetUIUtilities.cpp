/*
 * Gives the sheet widgets stateless helpers that share no data and can be called in any order.
 * Text helpers work on a copy of their argument and return it, so the caller's string stays
 * unchanged. Helpers that take system resources, such as a file, a heap block or GDI objects,
 * release them on their early exits too; only the block of a successful file read passes to the
 * caller.
 */
#include "SheetUIUtilities.h"

#include "XmlDataFile.h"

#include "platform/Process.h"
#include "platform/WinError.h"

#include <QFile>
#include <QMap>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace sheetui {

bool ReadBinaryFile(const QString& path, char** data, int32_t* size) {
    *data = nullptr;
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (file == nullptr) {
        return false;
    }
    *size = 0;
    // Stays -1 when the seek fails, so a file that cannot be sized leaves through the same branch
    // as an empty one.
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        length = std::ftell(file);
    }
    std::rewind(file);
    // A file the 32-bit size cannot hold is not read at all.
    if (length <= 0 || length > INT32_MAX) {
        std::fclose(file);
        return false;
    }
    *size = static_cast<int32_t>(length);
    char* block = static_cast<char*>(std::malloc(static_cast<size_t>(length)));
    if (block == nullptr) {
        std::fclose(file);
        return false;
    }
    const size_t read = std::fread(block, 1, static_cast<size_t>(length), file);
    std::fclose(file);
    // The block is handed out only when complete. On this path *size already holds the file length
    // while *data is still null, so callers must go by the return value.
    if (read != static_cast<size_t>(length)) {
        std::free(block);
        return false;
    }
    *data = block;
    return true;
}

QString ExpandCommandPlaceholders(const QString& commandTemplate, const QString& appFolder, const QString& language,
                                  const QString& printerName) {
    QString text = commandTemplate;
    // Because each pass scans the previous result, a placeholder inside an inserted value is
    // expanded too: an appFolder containing "%LANGUE%" receives the language, while "%REP_APP%"
    // inside printerName stays as it is.
    text.replace(QStringLiteral("%REP_APP%"), appFolder, Qt::CaseSensitive);
    text.replace(QStringLiteral("%NEW_LINE%"), QStringLiteral("\n"), Qt::CaseSensitive);
    text.replace(QStringLiteral("%LANGUE%"), language, Qt::CaseSensitive);
    text.replace(QStringLiteral("%NOM_IMPR%"), printerName, Qt::CaseSensitive);
    return text;
}

QString ExpandDriverTypePlaceholder(const QString& linkTemplate, const QString& driverType) {
    QString text = linkTemplate;
    text.replace(QStringLiteral("%ID_DRVTYPE%"), driverType, Qt::CaseSensitive);
    return text;
}

QString SlashesToBackslashes(const QString& path) {
    QString text = path;
    text.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return text;
}

QString BackslashesToSlashes(const QString& path) {
    QString text = path;
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return text;
}

bool StretchDrawBitmap(platform::HDC target, platform::HBITMAP bitmap, int x, int y, int width, int height) {
    if (bitmap == nullptr || target == nullptr) {
        return false;
    }
    platform::HDC memory = platform::CreateCompatibleDC(nullptr);
    if (memory == nullptr) {
        return false;
    }
    platform::BITMAP source{};
    platform::GetObjectW(bitmap, sizeof(source), &source);

    platform::BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(platform::BITMAPINFOHEADER);
    info.bmiHeader.biWidth = source.bmWidth;
    // A negative height makes the DIB top-down, with the first row in memory at the top; a 100 by
    // 40 bitmap gives biHeight -40.
    info.bmiHeader.biHeight = -source.bmHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = platform::BI_RGB;
    void* bits = nullptr;
    platform::HBITMAP section = platform::CreateDIBSection(memory, &info, platform::DIB_RGB_COLORS, &bits, nullptr, 0);
    if (section == nullptr) {
        platform::DeleteDC(memory);
        return false;
    }
    platform::HGDIOBJ previous = platform::SelectObject(memory, section);

    // A bitmap is drawn from by selecting it into a device context, and memory already holds the
    // DIB, so the source needs a second context for the copy.
    platform::HDC copy = platform::CreateCompatibleDC(memory);
    if (copy != nullptr) {
        platform::HGDIOBJ copyPrevious = platform::SelectObject(copy, bitmap);
        platform::BitBlt(memory, 0, 0, source.bmWidth, source.bmHeight, copy, 0, 0, platform::SRCCOPY);
        if (copyPrevious != nullptr) {
            platform::SelectObject(copy, copyPrevious);
        }
        platform::DeleteDC(copy);
    }
    platform::StretchBlt(target, x, y, width, height, memory, 0, 0, source.bmWidth, source.bmHeight, platform::SRCCOPY);

    // GDI does not delete a bitmap that is still selected into a context, so the old object goes
    // back first, then the DIB and the context are deleted.
    if (previous != nullptr) {
        platform::SelectObject(memory, previous);
    }
    platform::DeleteObject(section);
    platform::DeleteDC(memory);
    return true;
}

bool ExecuteShellCommand(void*, const QString& verb, const QString& file, const QString& parameters,
                         const QString& folder, int, bool wait, uint32_t waitMs) {
    std::unique_ptr<platform::Process> started;
    if (platform::ShellExecute(verb.toStdString(), file.toStdString(), parameters.toStdString(), folder.toStdString(),
                               &started) != platform::kErrorSuccess) {
        return false;
    }
    // The shell can succeed without handing back a process, so started is tested before waiting. A
    // timeout still returns true, since the result only tells whether the start worked.
    if (wait && started != nullptr) {
        started->Wait(waitMs);
    }
    return true;
}

QString LookupValueForDriverType(int driverType, const QString& dataFile, const QString& fallbackKey) {
    QMap<QString, QString> values;
    ReadXmlDataFile(dataFile, values);
    const QString key = QString::number(driverType, 10);
    const auto found = values.constFind(key);
    // A key that is present with an empty value counts as found and does not lead to the fallback.
    // With driverType 12 the key is "12"; if neither it nor fallbackKey exists, the result is an
    // empty string.
    if (found != values.constEnd()) {
        return found.value();
    }
    return values.value(fallbackKey);
}

uint32_t MulDivCeil(uint32_t a, uint32_t b, uint32_t c) {
    const uint32_t product = a * b;
    // Testing the remainder rounds up without adding c - 1 to the product, which could wrap again.
    // For 10, 3 and 4 the product is 30, 30 / 4 is 7 with remainder 2, so the result is 8.
    return product / c + (product % c != 0 ? 1u : 0u);
}

} // namespace sheetui
