/*
 * Turns the stored bytes of a Windows device mode into option pairs for the encoder. The sizes the
 * bytes declare are checked against the bytes present before anything else is read, and a mismatch
 * gives a result that is not valid. The private settings block is optional: a missing or malformed
 * one leaves its list empty while the public fields still count. Public fields are read at fixed
 * offsets, and a combination that stands in no table adds no option.
 */
#include "DevModeOptions.h"
#include "DriverSettings.h"

#include <cstdio>

namespace driverbench {
namespace {
constexpr size_t kPublicSize = 220;
constexpr uint32_t kFieldOrientation = 0x1, kFieldPaperLength = 0x4, kFieldPaperWidth = 0x8;
constexpr uint32_t kFieldCopies = 0x100, kFieldPrintQuality = 0x400, kFieldDuplex = 0x1000, kFieldYResolution = 0x2000;
// In the block the tag's bytes lie low first: 31 30 59 4B.
constexpr uint32_t kSettingsTag = 0x4B593031;
constexpr uint32_t kSettingsVersion = 1;

// The three readers do no bounds check: the caller makes sure that the bytes up to the last one
// read exist.
uint16_t u16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
int16_t s16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<int16_t>(u16(b, at));
}
uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

void readSettingsBlock(const std::vector<uint8_t>& b, size_t privateAt, size_t privateSize, DevModeOptions* out) {
    // The block's offset is held in private bytes 8 and 9, counted from the start of the private
    // part. A part too short to hold it is tried at offset 0.
    const size_t offset = privateSize > 10 ? u16(b, privateAt + 8) : 0;
    // The offset is compared first so that the unsigned subtraction cannot wrap. The 16 bytes are
    // the block's head, before its list.
    if (offset >= privateSize || privateSize - offset < 16) {
        return;
    }
    const size_t block = privateAt + offset;
    if (u32(b, block + 4) != kSettingsTag || u32(b, block + 8) != kSettingsVersion) {
        return;
    }
    const uint32_t length = u32(b, block + 12);
    // The list must fit behind the head: with 64 private bytes and the block at 24, at most 64 -
    // 24 - 16 = 24 bytes are left for it.
    if (length > kSettingsListCapacity || length > privateSize - offset - 16) {
        return;
    }
    out->documentSettings = parseSettingsList(b.data() + block + 16, length);
}
} // namespace

DevModeOptions DevModeOptions::parse(const std::vector<uint8_t>& b) {
    DevModeOptions out;
    if (b.size() < kPublicSize || u16(b, 68) != kPublicSize) {
        return out;
    }
    const size_t privateSize = u16(b, 70);
    // Bytes beyond the declared private part are allowed and ignored.
    if (b.size() < kPublicSize + privateSize) {
        return out;
    }
    out.valid = true;
    readSettingsBlock(b, kPublicSize, privateSize, &out);
    const uint32_t fields = u32(b, 72);
    if ((fields & kFieldOrientation) != 0) {
        out.landscape = s16(b, 76) == 2;
    }
    if ((fields & kFieldCopies) != 0) {
        out.hasCopies = true;
        // A zero or negative count becomes one copy.
        out.copies = s16(b, 86) < 1 ? 1 : s16(b, 86);
    }
    if ((fields & kFieldDuplex) != 0) {
        out.fields.emplace_back("Duplex", s16(b, 94) == 1 ? "NONE" : "HORIZONTAL");
    }
    // Comparing with the whole mask demands both flags; a single one says too little to pick a
    // row.
    if ((fields & (kFieldPrintQuality | kFieldYResolution)) == (kFieldPrintQuality | kFieldYResolution)) {
        static const struct {
            int16_t x, y;
            const char* value;
        } kResolutions[] = {
            {300, 300, "DPI300"}, {600, 600, "DPI600300"}, {1200, 1200, "DPI1200300"}, {260, 300, "DPI300260"}};
        for (const auto& r : kResolutions) {
            if (s16(b, 90) == r.x && s16(b, 96) == r.y) {
                out.fields.emplace_back("Resolution", r.value);
            }
        }
    }
    if ((fields & (kFieldPaperWidth | kFieldPaperLength)) == (kFieldPaperWidth | kFieldPaperLength)) {
        static const struct {
            int16_t width, length;
            const char* value;
        } kSizes[] = {{548, 860, "CR80"},      {549, 860, "CR80"},      {540, 856, "ISOCR80"},
                      {548, 1097, "CR109X54"}, {548, 1286, "CR128X54"}, {548, 1408, "CR140X54"},
                      {548, 1659, "CR165X54"}, {548, 2106, "CR210X54"}, {508, 866, "CR86X50"},
                      {508, 1097, "CR109X50"}, {508, 1205, "CR120X50"}, {508, 1286, "CR128X50"},
                      {508, 1408, "CR140X50"}, {508, 1510, "CR150X50"}};
        // The match is exact, with no tolerance. CR80 therefore has two rows: its width of 54.87
        // mm is 548 tenths when truncated and 549 when rounded.
        for (const auto& s : kSizes) {
            if (s16(b, 82) == s.width && s16(b, 80) == s.length) {
                out.fields.emplace_back("PaperSize", s.value);
                break;
            }
        }
    }
    return out;
}

bool DevModeOptions::load(const std::string& path, DevModeOptions* result) {
    FILE* file = std::fopen(path.c_str(), "rbe");
    if (file == nullptr) {
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    size_t n = 0;
    // Reading stops at 1 MiB. A valid device mode needs at most 220 + 65535 bytes, since its
    // private size is a 16-bit number, so the limit cuts off nothing that parse would use.
    while ((n = std::fread(chunk, 1, sizeof(chunk), file)) > 0 && bytes.size() < (1u << 20)) {
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    std::fclose(file);
    *result = parse(bytes);
    // The result is overwritten even when the bytes are not valid; only a file that cannot be
    // opened leaves it as it was.
    return result->valid;
}

} // namespace driverbench
