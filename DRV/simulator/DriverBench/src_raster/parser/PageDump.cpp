/*
 * Turns a page record into a bitmap file: header first, then the colour table if there is one,
 * then the raster bits. It completes the header on a local copy, so the caller's record stays
 * unchanged. With dumps off or no bits it returns before a dump path is asked for.
 */
#include "parser/PageDump.h"

#include "infra/Trace.h"

#include <cstdio>

namespace kyvgdi {

void saveBMP(const PageRecord& page) {
    if (!Trace::dumpPages()) {
        trace("[KYVERN UNIDRIVER][saveBMP] Off\r\n");
        return;
    }
    trace("[KYVERN UNIDRIVER][saveBMP] Page:%d, Buffer:%lx\r\n", Trace::dumpCounter(Trace::DumpKind::InputPage),
          page.bits);
    if (page.bits == nullptr) {
        return;
    }
    BitmapFileHeader header = page.header;
    // The bits start right after the header and table: a table of two entries is 8 bytes, so the
    // offset is kSize + 8 and colorsUsed becomes 8 / 4 = 2.
    const uint32_t offset = static_cast<uint32_t>(BitmapFileHeader::kSize + page.palette.size());
    if (!page.palette.empty()) {
        trace("[KYVERN UNIDRIVER][saveBMP] Update offset = %ld + %ld\r\n", BitmapFileHeader::kSize,
              page.palette.size());
    }
    header.signature[0] = 'B';
    header.signature[1] = 'M';
    header.fileSize = offset + header.imageSize;
    header.reserved = 0;
    header.bitsOffset = offset;
    header.headerSize = 40;
    header.colorsUsed = static_cast<uint32_t>(page.palette.size() / 4);
    trace("[KYVERN UNIDRIVER][saveBMP] Offset:%ld FileSize:%ld Raster size:%ld\r\n", offset, header.fileSize,
          header.imageSize);
    const std::string path = Trace::nextDumpPath(Trace::DumpKind::InputPage);
    FILE* file = std::fopen(path.c_str(), "wbe");
    if (file != nullptr) {
        uint8_t bytes[BitmapFileHeader::kSize];
        header.write(bytes);
        std::fwrite(bytes, 1, sizeof(bytes), file);
        if (!page.palette.empty()) {
            std::fwrite(page.palette.data(), 1, page.palette.size(), file);
        }
        // Reads imageSize bytes from page.bits, so the caller must set imageSize to no more than
        // the buffer holds.
        std::fwrite(page.bits, 1, header.imageSize, file);
        std::fclose(file);
    }
    Trace::commitDump(Trace::DumpKind::InputPage);
}

} // namespace kyvgdi
