/*
 * Builds the DEVMODE bytes for one card job: the printer's base DEVMODE, or a default one, with
 * the job's card, copies, sides, resolution and colour written over its public part. The driver
 * settings go into the private part as a block of a 16-byte header and zero-terminated keys and
 * values. An existing block is replaced at its own offset, which keeps the private bytes before
 * it.
 */
#include "JobDevMode.h"

#include "CardMedia.h"

#include "platform/DebugOutput.h"
#include "platform/DevMode.h"
#include "platform/Text.h"

#include <algorithm>

namespace kyvipp {
namespace {

constexpr uint32_t kSettingsTag = 0x4B593031;
constexpr uint32_t kSettingsVersion = 1;
constexpr size_t kBlockHeader = 16;
constexpr size_t kMaxContent = 16256;
// Where this program puts the block in a private part of its own: after a head of 32 bytes whose 16-bit
// number at offset 8 names the block's offset.
constexpr size_t kOwnHead = 32;

uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Least significant byte first, whatever the machine: 300 is stored as 2C 01 00 00. The caller
// must have sized the vector.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// The offset of an existing settings block in a private part, or 0 when it has none there.
size_t ExistingBlock(const std::vector<uint8_t>& part) {
    if (part.size() <= 10) {
        return 0;
    }
    const size_t offset = static_cast<size_t>(part[8] | part[9] << 8);
    // The offset must lie past its own two bytes and leave room for a whole header: offset 32
    // needs a part of at least 48 bytes. This keeps the two reads below inside the vector.
    if (offset < 10 || offset > part.size() || part.size() - offset < kBlockHeader) {
        return 0;
    }
    return Get32(part, offset + 4) == kSettingsTag && Get32(part, offset + 8) == kSettingsVersion ? offset : 0;
}

} // namespace

std::vector<uint8_t> BuildJobDevMode(const std::string& printer, const std::vector<uint8_t>& base,
                                     const CardJobSettings& settings) {
    using namespace platform;
    DevMode devMode;
    if (!ParseDevMode(base, &devMode)) {
        devMode = DefaultDevMode(printer, 1, 0, {});
    }
    const CardSize& card = settings.card != nullptr ? *settings.card : CardSizes().front();
    DEVMODEW& dm = devMode.publicPart;
    dm.dmFields |= DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH | DM_COPIES | DM_DUPLEX |
                   DM_PRINTQUALITY | DM_YRESOLUTION | DM_COLOR;
    dm.dmOrientation = settings.landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    dm.dmPaperSize = DMPAPER_USER;
    dm.dmPaperWidth = card.paperWidthTenths;
    dm.dmPaperLength = card.paperLengthTenths;
    // 0 copies become 1 and 5000 become 999, which fits the 16-bit field.
    dm.dmCopies = static_cast<int16_t>(std::clamp(settings.copies, 1, 999));
    dm.dmDuplex = settings.twoSided ? DMDUP_HORIZONTAL : DMDUP_SIMPLEX;
    const EngineResolution& resolution =
        settings.resolution != nullptr ? *settings.resolution : EngineResolutions().front();
    dm.dmPrintQuality = resolution.printQuality;
    dm.dmYResolution = resolution.yResolution;
    dm.dmColor = settings.monochrome ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR;
    SetDevModeText(dm.dmFormName, Utf8ToUtf16(card.engineName));

    std::vector<uint8_t> content;
    for (const auto& pair : settings.driverSettings) {
        if (pair.first.empty()) {
            continue;
        }
        // The 3 stands for the two terminators and the final zero of the list: a first pair of 5
        // and 2 bytes takes 9, or 10 with that zero. At the first pair that does not fit, the
        // later ones are dropped too, even short ones.
        if (content.size() + pair.first.size() + pair.second.size() + 3 > kMaxContent) {
            OutputDebugLine("kyvipp: the settings of a job to \"" + printer + "\" do not fit the DEVMODE from \"" +
                            pair.first + "\" on");
            break;
        }
        content.insert(content.end(), pair.first.begin(), pair.first.end());
        content.push_back(0);
        content.insert(content.end(), pair.second.begin(), pair.second.end());
        content.push_back(0);
    }
    content.push_back(0);

    size_t offset = ExistingBlock(devMode.privatePart);
    std::vector<uint8_t> part;
    if (offset != 0) {
        // Only the bytes before the block are kept; the old block and whatever follows it are
        // dropped.
        part.assign(devMode.privatePart.begin(), devMode.privatePart.begin() + static_cast<std::ptrdiff_t>(offset));
    } else {
        offset = kOwnHead;
        part.assign(kOwnHead, 0);
        part[8] = static_cast<uint8_t>(kOwnHead);
    }
    // The header starts out as zeros, so its first four bytes, which nothing below writes, stay 0.
    part.resize(offset + kBlockHeader, 0);
    Put32(part, offset + 4, kSettingsTag);
    Put32(part, offset + 8, kSettingsVersion);
    Put32(part, offset + 12, static_cast<uint32_t>(content.size()));
    part.insert(part.end(), content.begin(), content.end());
    devMode.privatePart = std::move(part);
    // Must match the private part just built: a new block with 10 bytes of content gives 32 + 16 +
    // 10 = 58.
    dm.dmDriverExtra = static_cast<uint16_t>(devMode.privatePart.size());
    return SerializeDevMode(devMode);
}

} // namespace kyvipp
