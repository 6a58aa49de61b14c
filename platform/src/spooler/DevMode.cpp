/*
 * Converts printer settings between the DevMode object, a little-endian byte string for storage
 * and a caller's DEVMODEW in memory, and also builds defaults and merges one DevMode into another.
 * A DevMode is a fixed public part followed by a private part of variable length, and the
 * functions that write one out take the length fields from the real sizes. The second half keeps a
 * list of name and value pairs in a block inside the private part: LocateSettings finds and checks
 * the block, GetDevModeSettings decodes it and SetDevModeSettings rewrites it.
 */
#include "platform/DevMode.h"

#include "platform/Text.h"

#include <cstring>

namespace platform {

namespace {

// Writes byte by byte with shifts, so the result does not depend on the machine's byte order or on
// struct padding.
class LittleEndianWriter {
public:
    explicit LittleEndianWriter(std::vector<uint8_t>* out) : out_(out) {}
    void U16(uint16_t v) {
        out_->push_back(static_cast<uint8_t>(v));
        out_->push_back(static_cast<uint8_t>(v >> 8));
    }
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    // The low half goes first: 0x11223344 is written as 44 33 22 11.
    void U32(uint32_t v) {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    // Writes all 32 units, 64 bytes, whatever the text's length, so the fields after it stay at
    // fixed offsets.
    void Text(const char16_t (&field)[32]) {
        for (char16_t c : field) {
            U16(static_cast<uint16_t>(c));
        }
    }

private:
    std::vector<uint8_t>* out_;
};

// Reads in the order LittleEndianWriter wrote and does no bounds checks: the caller must make sure
// that enough bytes are there.
class LittleEndianReader {
public:
    explicit LittleEndianReader(const uint8_t* data) : data_(data) {}
    uint16_t U16() {
        uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    // Two separate statements fix the order of the reads; inside one expression the compiler could
    // call U16 for the high half first.
    uint32_t U32() {
        uint32_t low = U16();
        uint32_t high = U16();
        return low | (high << 16);
    }
    void Text(char16_t (&field)[32]) {
        for (char16_t& c : field) {
            c = static_cast<char16_t>(U16());
        }
    }

private:
    const uint8_t* data_;
    size_t pos_ = 0;
};

} // namespace

// The order of these calls is the stored format and must match ParseDevMode line by line. The
// fixed fields take 220 bytes: two texts of 64, eighteen 16-bit values and fourteen 32-bit ones.
// The private part follows directly.
std::vector<uint8_t> SerializeDevMode(const DevMode& devMode) {
    const DEVMODEW& d = devMode.publicPart;
    std::vector<uint8_t> out;
    out.reserve(devMode.Size());
    LittleEndianWriter w(&out);
    w.Text(d.dmDeviceName);
    w.U16(d.dmSpecVersion);
    w.U16(d.dmDriverVersion);
    // Both lengths come from what is really written, not from dmSize and dmDriverExtra in the
    // object, which may be out of step. The private length has 16 bits, so the part must not
    // exceed 65535 bytes.
    w.U16(kDevModePublicSize);
    w.U16(static_cast<uint16_t>(devMode.privatePart.size()));
    w.U32(d.dmFields);
    w.I16(d.dmOrientation);
    w.I16(d.dmPaperSize);
    w.I16(d.dmPaperLength);
    w.I16(d.dmPaperWidth);
    w.I16(d.dmScale);
    w.I16(d.dmCopies);
    w.I16(d.dmDefaultSource);
    w.I16(d.dmPrintQuality);
    w.I16(d.dmColor);
    w.I16(d.dmDuplex);
    w.I16(d.dmYResolution);
    w.I16(d.dmTTOption);
    w.I16(d.dmCollate);
    w.Text(d.dmFormName);
    w.U16(d.dmLogPixels);
    w.U32(d.dmBitsPerPel);
    w.U32(d.dmPelsWidth);
    w.U32(d.dmPelsHeight);
    w.U32(d.dmDisplayFlags);
    w.U32(d.dmDisplayFrequency);
    w.U32(d.dmICMMethod);
    w.U32(d.dmICMIntent);
    w.U32(d.dmMediaType);
    w.U32(d.dmDitherType);
    w.U32(d.dmReserved1);
    w.U32(d.dmReserved2);
    w.U32(d.dmPanningWidth);
    w.U32(d.dmPanningHeight);
    out.insert(out.end(), devMode.privatePart.begin(), devMode.privatePart.end());
    return out;
}

// Fills a local object and moves it out at the end, so *devMode is unchanged when the bytes are
// rejected.
bool ParseDevMode(const std::vector<uint8_t>& bytes, DevMode* devMode) {
    // Covers every fixed field read below, since the reader itself does not check.
    if (bytes.size() < kDevModePublicSize) {
        return false;
    }
    DevMode result;
    DEVMODEW& d = result.publicPart;
    LittleEndianReader r(bytes.data());
    r.Text(d.dmDeviceName);
    d.dmSpecVersion = r.U16();
    d.dmDriverVersion = r.U16();
    d.dmSize = r.U16();
    d.dmDriverExtra = r.U16();
    // Only the exact public size is accepted, because the fields are read at fixed places. The sum
    // is made in size_t: with a public size of 220 and 100 extra bytes, at least 320 bytes must be
    // present.
    if (d.dmSize != kDevModePublicSize || bytes.size() < static_cast<size_t>(d.dmSize) + d.dmDriverExtra) {
        return false;
    }
    d.dmFields = r.U32();
    d.dmOrientation = r.I16();
    d.dmPaperSize = r.I16();
    d.dmPaperLength = r.I16();
    d.dmPaperWidth = r.I16();
    d.dmScale = r.I16();
    d.dmCopies = r.I16();
    d.dmDefaultSource = r.I16();
    d.dmPrintQuality = r.I16();
    d.dmColor = r.I16();
    d.dmDuplex = r.I16();
    d.dmYResolution = r.I16();
    d.dmTTOption = r.I16();
    d.dmCollate = r.I16();
    r.Text(d.dmFormName);
    d.dmLogPixels = r.U16();
    d.dmBitsPerPel = r.U32();
    d.dmPelsWidth = r.U32();
    d.dmPelsHeight = r.U32();
    d.dmDisplayFlags = r.U32();
    d.dmDisplayFrequency = r.U32();
    d.dmICMMethod = r.U32();
    d.dmICMIntent = r.U32();
    d.dmMediaType = r.U32();
    d.dmDitherType = r.U32();
    d.dmReserved1 = r.U32();
    d.dmReserved2 = r.U32();
    d.dmPanningWidth = r.U32();
    d.dmPanningHeight = r.U32();
    // Bytes beyond the recorded private length are ignored.
    result.privatePart.assign(bytes.begin() + kDevModePublicSize, bytes.begin() + kDevModePublicSize + d.dmDriverExtra);
    *devMode = std::move(result);
    return true;
}

// Takes a structure in the machine's own layout. The caller's memory must hold dmSize plus
// dmDriverExtra readable bytes, as both are believed. A structure too short to include dmFields is
// refused, because without it nobody could tell which members are set.
bool DevModeFromMemory(const DEVMODEW* memory, DevMode* devMode) {
    if (memory == nullptr || memory->dmSize < offsetof(DEVMODEW, dmFields) + sizeof(uint32_t)) {
        return false;
    }
    DevMode result;
    // A shorter structure fills only its own members and the rest keep DevMode's initial values; a
    // longer one loses the members this layout does not have.
    size_t publicSize = memory->dmSize < kDevModePublicSize ? memory->dmSize : kDevModePublicSize;
    std::memcpy(&result.publicPart, memory, publicSize);
    // The private part starts after the caller's dmSize, not after ours. With a dmSize of 188 it
    // starts at byte 188, although the result then records the full public size.
    const uint8_t* privateStart = reinterpret_cast<const uint8_t*>(memory) + memory->dmSize;
    result.privatePart.assign(privateStart, privateStart + memory->dmDriverExtra);
    result.publicPart.dmSize = kDevModePublicSize;
    result.publicPart.dmDriverExtra = memory->dmDriverExtra;
    *devMode = std::move(result);
    return true;
}

// The memory must have room for the public size plus the private part; nothing here can check
// that.
void DevModeToMemory(const DevMode& devMode, void* memory) {
    // The sizes are corrected in a copy, which leaves the caller's object as it was and makes the
    // written header agree with the bytes that follow.
    DEVMODEW publicPart = devMode.publicPart;
    publicPart.dmSize = kDevModePublicSize;
    publicPart.dmDriverExtra = static_cast<uint16_t>(devMode.privatePart.size());
    std::memcpy(memory, &publicPart, sizeof(publicPart));
    if (!devMode.privatePart.empty()) {
        std::memcpy(static_cast<uint8_t*>(memory) + kDevModePublicSize, devMode.privatePart.data(),
                    devMode.privatePart.size());
    }
}

// Sets the printer members explicitly and gives the private part exactly privateSize bytes, which
// must fit the 16-bit dmDriverExtra.
DevMode DefaultDevMode(const std::string& printerName, uint16_t driverVersion, uint32_t privateSize,
                       const std::vector<uint8_t>& privateDefault) {
    DevMode result;
    DEVMODEW& d = result.publicPart;
    // The device name field holds the first 31 units of the queue name.
    SetDevModeText(d.dmDeviceName, Utf8ToUtf16(printerName));
    d.dmSpecVersion = DM_SPECVERSION;
    d.dmDriverVersion = driverVersion;
    d.dmSize = kDevModePublicSize;
    // Marks all the printer fields as set, so a later merge with these defaults as input takes
    // each of them.
    d.dmFields = kDevModePrinterFields;
    d.dmOrientation = DMORIENT_PORTRAIT;
    d.dmPaperSize = DMPAPER_USER;
    d.dmPaperWidth = 548;  // CR80 card, 54.8 mm
    d.dmPaperLength = 860; // 86.0 mm
    d.dmScale = 100;
    d.dmCopies = 1;
    d.dmDefaultSource = DMBIN_AUTO;
    d.dmPrintQuality = 300;
    d.dmColor = DMCOLOR_COLOR;
    d.dmDuplex = DMDUP_SIMPLEX;
    d.dmYResolution = 300;
    d.dmTTOption = 0;
    d.dmCollate = 0;
    SetDevModeText(d.dmFormName, u"CR80");
    // Zeros first, then as much of the driver's default as fits: a size of 8 with 3 default bytes
    // gives those 3 and five zeros, while a longer default is cut.
    result.privatePart.assign(privateSize, 0);
    for (size_t i = 0; i < privateSize && i < privateDefault.size(); ++i) {
        result.privatePart[i] = privateDefault[i];
    }
    d.dmDriverExtra = static_cast<uint16_t>(privateSize);
    return result;
}

// Takes from input only the members its dmFields marks, and the rest from base. With only
// DM_COPIES set and 3 copies, the result is base with 3 copies, even if input's orientation
// differs. Device name and versions stay base's.
DevMode MergeDevMode(const DevMode& base, const DevMode& input) {
    DevMode result = base;
    DEVMODEW& d = result.publicPart;
    const DEVMODEW& in = input.publicPart;
    // Bits outside the printer fields are dropped, so display members are not taken over.
    uint32_t fields = in.dmFields & kDevModePrinterFields;
    if (fields & DM_ORIENTATION) {
        d.dmOrientation = in.dmOrientation;
    }
    if (fields & DM_PAPERSIZE) {
        d.dmPaperSize = in.dmPaperSize;
    }
    if (fields & DM_PAPERLENGTH) {
        d.dmPaperLength = in.dmPaperLength;
    }
    if (fields & DM_PAPERWIDTH) {
        d.dmPaperWidth = in.dmPaperWidth;
    }
    if (fields & DM_SCALE) {
        d.dmScale = in.dmScale;
    }
    if (fields & DM_COPIES) {
        d.dmCopies = in.dmCopies;
    }
    if (fields & DM_DEFAULTSOURCE) {
        d.dmDefaultSource = in.dmDefaultSource;
    }
    if (fields & DM_PRINTQUALITY) {
        d.dmPrintQuality = in.dmPrintQuality;
    }
    if (fields & DM_COLOR) {
        d.dmColor = in.dmColor;
    }
    if (fields & DM_DUPLEX) {
        d.dmDuplex = in.dmDuplex;
    }
    if (fields & DM_YRESOLUTION) {
        d.dmYResolution = in.dmYResolution;
    }
    if (fields & DM_TTOPTION) {
        d.dmTTOption = in.dmTTOption;
    }
    if (fields & DM_COLLATE) {
        d.dmCollate = in.dmCollate;
    }
    if (fields & DM_FORMNAME) {
        std::memcpy(d.dmFormName, in.dmFormName, sizeof(d.dmFormName));
        // The input's name may fill all 32 units without a terminator; the last unit is given up
        // for one.
        d.dmFormName[31] = 0;
    }
    if (fields & DM_ICMMETHOD) {
        d.dmICMMethod = in.dmICMMethod;
    }
    if (fields & DM_ICMINTENT) {
        d.dmICMIntent = in.dmICMIntent;
    }
    if (fields & DM_MEDIATYPE) {
        d.dmMediaType = in.dmMediaType;
    }
    if (fields & DM_DITHERTYPE) {
        d.dmDitherType = in.dmDitherType;
    }
    // The private part is the driver's: taken over whole when it has the driver's size, else kept.
    if (input.privatePart.size() == base.privatePart.size()) {
        result.privatePart = input.privatePart;
    }
    // Base supplied whatever input did not, so the result declares the whole set of printer
    // fields.
    d.dmFields = kDevModePrinterFields;
    d.dmSize = kDevModePublicSize;
    d.dmDriverExtra = static_cast<uint16_t>(result.privatePart.size());
    return result;
}

namespace {

// The block starts with a 16-byte header: the tag at byte 4, the number 1 at byte 8 and the
// content's length at byte 12. Bytes 8 and 9 of the private part itself hold the block's offset,
// low byte first; a part created here puts the block at 16.
constexpr size_t kSettingsHeader = 16;
constexpr size_t kSettingsOffsetField = 8;
constexpr size_t kSettingsDefaultOffset = 16;

// Built from single bytes, because the block may start at any offset and a direct 32-bit load
// could be misaligned.
uint32_t Read32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

void Write32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// The block's offset in the private part, or false when it holds none (or a header or length out of it).
bool LocateSettings(const std::vector<uint8_t>& part, size_t* offset, uint32_t* length) {
    size_t at = 0;
    // A part too short to hold the offset field leaves the offset at 0 and fails the next check,
    // as it is also shorter than a header.
    if (part.size() > 10) {
        at = static_cast<size_t>(part[kSettingsOffsetField]) | static_cast<size_t>(part[kSettingsOffsetField + 1]) << 8;
    }
    // The first test must come first: the subtraction is unsigned and would wrap for an offset
    // past the end.
    if (at >= part.size() || part.size() - at < kSettingsHeader) {
        return false;
    }
    const uint8_t* header = part.data() + at;
    // An offset of 0 cannot pass: the header's number at byte 8 would then overlap the offset
    // field, whose two zero bytes rule out the value 1. So a zero-filled private part counts as
    // having no block.
    if (Read32(header + 4) != kDevModeSettingsTag || Read32(header + 8) != 1) {
        return false;
    }
    const uint32_t recorded = Read32(header + 12);
    // The content must end inside the part. In a part of 100 bytes with the block at 16, at most
    // 100 - 16 - 16 = 68 bytes can be recorded; the check above keeps this subtraction from
    // wrapping.
    if (recorded > kDevModeSettingsMax || recorded > part.size() - at - kSettingsHeader) {
        return false;
    }
    *offset = at;
    *length = recorded;
    return true;
}

} // namespace

// Gives a part with an empty block, at least 32 bytes long: 16 before the block and 16 of header.
// The recorded length stays 0, which GetDevModeSettings reads as an empty list.
std::vector<uint8_t> DevModeSettingsPrivatePart(size_t privateSize) {
    if (privateSize < kSettingsDefaultOffset + kSettingsHeader) {
        privateSize = kSettingsDefaultOffset + kSettingsHeader;
    }
    std::vector<uint8_t> part(privateSize, 0);
    // The offset 16 fits in the low byte; the high byte is already zero.
    part[kSettingsOffsetField] = static_cast<uint8_t>(kSettingsDefaultOffset);
    Write32(part.data() + kSettingsDefaultOffset + 4, kDevModeSettingsTag);
    Write32(part.data() + kSettingsDefaultOffset + 8, 1);
    return part;
}

// False means there is no valid block, and *settings is then left alone; a valid but empty block
// gives true and an empty list.
bool GetDevModeSettings(const DevMode& devMode, std::vector<std::pair<std::string, std::string>>* settings) {
    size_t offset = 0;
    uint32_t length = 0;
    if (!LocateSettings(devMode.privatePart, &offset, &length)) {
        return false;
    }
    settings->clear();
    const uint8_t* content = devMode.privatePart.data() + offset + kSettingsHeader;
    std::vector<std::string> strings;
    std::string current;
    // Splits at zero bytes only within the recorded length. A last string without its zero is not
    // kept.
    for (uint32_t i = 0; i < length; ++i) {
        if (content[i] == 0) {
            strings.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(content[i]));
        }
    }
    // Strings pair up as name, value, and an empty name ends the list. The bytes a 0 1 0 0 give
    // "a", "1" and "", so one pair; a name with no value after it is skipped.
    for (size_t i = 0; i + 1 < strings.size() && !strings[i].empty(); i += 2) {
        settings->emplace_back(strings[i], strings[i + 1]);
    }
    return true;
}

// Changes are applied on top of the stored list: a new name is appended, a known one gets the new
// value in its old position, and an empty value removes it. Removing an unknown name does nothing.
bool SetDevModeSettings(DevMode* devMode, const std::vector<std::pair<std::string, std::string>>& settings,
                        std::string* reason) {
    std::vector<std::pair<std::string, std::string>> list;
    size_t offset = 0;
    uint32_t length = 0;
    if (!LocateSettings(devMode->privatePart, &offset, &length)) {
        // Without a valid block the whole private part is replaced by a fresh one, so its former
        // bytes are not kept.
        devMode->privatePart = DevModeSettingsPrivatePart(0);
        offset = kSettingsDefaultOffset;
    } else {
        GetDevModeSettings(*devMode, &list);
    }
    for (const auto& setting : settings) {
        bool printable = false;
        for (char c : setting.first) {
            // The cast makes UTF-8 bytes from 0x80 up count as printable; where char is signed
            // they would be negative and compare below a space.
            printable = printable || static_cast<unsigned char>(c) > ' ';
        }
        if (!printable) {
            *reason = "a setting needs a name";
            return false;
        }
        auto found = list.begin();
        // Names are compared exactly, so two that differ in case are two settings.
        while (found != list.end() && found->first != setting.first) {
            ++found;
        }
        if (setting.second.empty()) {
            if (found != list.end()) {
                list.erase(found);
            }
        } else if (found != list.end()) {
            found->second = setting.second;
        } else {
            list.push_back(setting);
        }
    }
    std::vector<uint8_t> content;
    for (const auto& setting : list) {
        content.insert(content.end(), setting.first.begin(), setting.first.end());
        content.push_back(0);
        content.insert(content.end(), setting.second.begin(), setting.second.end());
        content.push_back(0);
    }
    // The empty name that ends the list. {"a", "1"} takes 5 bytes with it, and an empty list takes
    // 1.
    content.push_back(0);
    if (content.size() > kDevModeSettingsMax) {
        *reason = "the settings take " + std::to_string(content.size()) + " bytes, more than the " +
                  std::to_string(kDevModeSettingsMax) + " a DEVMODE keeps";
        return false;
    }
    std::vector<uint8_t>& part = devMode->privatePart;
    const size_t needed = offset + kSettingsHeader + content.size();
    // The part grows when needed but never shrinks. With the block at 16, the 5 bytes above need
    // 16 + 16 + 5 = 37, so a fresh part of 32 is enlarged. After a shorter list old bytes may
    // remain behind the content, outside the recorded length.
    if (part.size() < needed) {
        // dmDriverExtra has 16 bits, so a larger part could not be described.
        if (needed > 0xFFFF) {
            *reason = "the DEVMODE's private part cannot hold the settings";
            return false;
        }
        part.resize(needed, 0);
    }
    // The resize may have moved the storage, so the address is taken from the part again here.
    std::memcpy(part.data() + offset + kSettingsHeader, content.data(), content.size());
    Write32(part.data() + offset + 12, static_cast<uint32_t>(content.size()));
    devMode->publicPart.dmDriverExtra = static_cast<uint16_t>(part.size());
    return true;
}

// Stops at the first zero, or after 32 units when the field has none, so an unterminated field is
// not read past its end.
std::u16string DevModeText(const char16_t (&field)[32]) {
    std::u16string text;
    for (char16_t c : field) {
        if (c == 0) {
            break;
        }
        text.push_back(c);
    }
    return text;
}

// Keeps at most 31 units, so a terminator is always present: a text of 40 is cut to 31. All the
// remaining units are zeroed, which leaves nothing of a longer earlier text in the serialized
// bytes.
void SetDevModeText(char16_t (&field)[32], const std::u16string& text) {
    size_t count = text.size() < 31 ? text.size() : 31;
    for (size_t i = 0; i < 32; ++i) {
        field[i] = i < count ? text[i] : u'\0';
    }
}

} // namespace platform
