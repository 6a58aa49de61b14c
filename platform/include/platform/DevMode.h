#pragma once
// The device mode of a print queue: the 220-byte public part that programs read and change field by field,
// followed by the driver's private part (dmDriverExtra bytes, laid out by the driver).
//
// In memory a DEVMODEW is this struct immediately followed by its private bytes (a caller who holds a
// DEVMODEW* finds the private part at (uint8_t*)dm + dm->dmSize). Stored and exchanged between processes it is
// the little-endian byte form of SerializeDevMode, read back field by field by ParseDevMode.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// dmFields bits: which fields of a DEVMODE are meaningful (and, as input of DocumentPropertiesW, which ones
// to merge).
constexpr uint32_t DM_ORIENTATION = 0x00000001;
constexpr uint32_t DM_PAPERSIZE = 0x00000002;
constexpr uint32_t DM_PAPERLENGTH = 0x00000004;
constexpr uint32_t DM_PAPERWIDTH = 0x00000008;
constexpr uint32_t DM_SCALE = 0x00000010;
constexpr uint32_t DM_COPIES = 0x00000100;
constexpr uint32_t DM_DEFAULTSOURCE = 0x00000200;
constexpr uint32_t DM_PRINTQUALITY = 0x00000400;
constexpr uint32_t DM_COLOR = 0x00000800;
constexpr uint32_t DM_DUPLEX = 0x00001000;
constexpr uint32_t DM_YRESOLUTION = 0x00002000;
constexpr uint32_t DM_TTOPTION = 0x00004000;
constexpr uint32_t DM_COLLATE = 0x00008000;
constexpr uint32_t DM_FORMNAME = 0x00010000;
constexpr uint32_t DM_LOGPIXELS = 0x00020000;
constexpr uint32_t DM_ICMMETHOD = 0x00800000;
constexpr uint32_t DM_ICMINTENT = 0x01000000;
constexpr uint32_t DM_MEDIATYPE = 0x02000000;
constexpr uint32_t DM_DITHERTYPE = 0x04000000;

// The printer fields this layer's drivers keep (the dmFields of every DEVMODE the spooler hands out).
constexpr uint32_t kDevModePrinterFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_SCALE |
                                           DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_COLOR | DM_DUPLEX |
                                           DM_YRESOLUTION | DM_TTOPTION | DM_COLLATE | DM_FORMNAME | DM_ICMMETHOD |
                                           DM_ICMINTENT | DM_MEDIATYPE | DM_DITHERTYPE;

// DocumentPropertiesW modes and result.
constexpr uint32_t DM_OUT_BUFFER = 2; // write the resulting DEVMODE to the output buffer
constexpr uint32_t DM_IN_PROMPT = 4;  // show the driver's dialog (no dialog here: the call goes on without it)
constexpr uint32_t DM_IN_BUFFER = 8;  // merge the fields flagged in the input DEVMODE
constexpr int32_t IDOK = 1;

constexpr uint16_t DM_SPECVERSION = 0x0401;
constexpr uint16_t kDevModePublicSize = 220;

// Values of a few fields.
constexpr int16_t DMORIENT_PORTRAIT = 1;
constexpr int16_t DMORIENT_LANDSCAPE = 2;
constexpr int16_t DMDUP_SIMPLEX = 1;
constexpr int16_t DMDUP_VERTICAL = 2;
constexpr int16_t DMDUP_HORIZONTAL = 3;
constexpr int16_t DMPAPER_USER = 256;
constexpr int16_t DMCOLOR_MONOCHROME = 1;
constexpr int16_t DMCOLOR_COLOR = 2;
constexpr int16_t DMBIN_AUTO = 7;

// The public part, in the designed platform's field order (strings are UTF-16, zero-terminated when shorter
// than the field). sizeof(DEVMODEW) == 220.
struct DEVMODEW {
    char16_t dmDeviceName[32];
    uint16_t dmSpecVersion;
    uint16_t dmDriverVersion;
    uint16_t dmSize;        // size of this public part (220)
    uint16_t dmDriverExtra; // size of the private part that follows it
    uint32_t dmFields;
    int16_t dmOrientation;
    int16_t dmPaperSize;
    int16_t dmPaperLength; // tenths of a millimetre
    int16_t dmPaperWidth;  // tenths of a millimetre
    int16_t dmScale;
    int16_t dmCopies;
    int16_t dmDefaultSource;
    int16_t dmPrintQuality; // dots per inch (x), or a negative quality code
    int16_t dmColor;
    int16_t dmDuplex;
    int16_t dmYResolution;
    int16_t dmTTOption;
    int16_t dmCollate;
    char16_t dmFormName[32];
    uint16_t dmLogPixels;
    uint32_t dmBitsPerPel;
    uint32_t dmPelsWidth;
    uint32_t dmPelsHeight;
    uint32_t dmDisplayFlags;
    uint32_t dmDisplayFrequency;
    uint32_t dmICMMethod;
    uint32_t dmICMIntent;
    uint32_t dmMediaType;
    uint32_t dmDitherType;
    uint32_t dmReserved1;
    uint32_t dmReserved2;
    uint32_t dmPanningWidth;
    uint32_t dmPanningHeight;
};
static_assert(sizeof(DEVMODEW) == kDevModePublicSize, "DEVMODEW public part is 220 bytes");
static_assert(offsetof(DEVMODEW, dmFields) == 72, "dmFields offset");
static_assert(offsetof(DEVMODEW, dmFormName) == 102, "dmFormName offset");
static_assert(offsetof(DEVMODEW, dmBitsPerPel) == 168, "dmBitsPerPel offset");

// A whole device mode as a value: the public part and the private bytes (public.dmDriverExtra ==
// privatePart.size() for every DevMode this layer produces).
struct DevMode {
    DEVMODEW publicPart{};
    std::vector<uint8_t> privatePart;

    // Total size in bytes (220 + private part).
    size_t Size() const { return kDevModePublicSize + privatePart.size(); }
};

// The stored form: the 220 public bytes little-endian field by field, then the private bytes.
std::vector<uint8_t> SerializeDevMode(const DevMode& devMode);
// Reads the stored form back. False (and *devMode untouched) when the bytes are shorter than the public part
// or than dmSize + dmDriverExtra, or when dmSize is not 220.
bool ParseDevMode(const std::vector<uint8_t>& bytes, DevMode* devMode);

// Copies an in-memory DEVMODEW (public part plus the dmDriverExtra bytes after dmSize) into a value. Only
// the first min(dmSize, 220) bytes of the public part are taken (older, shorter DEVMODEs are accepted); false
// for a null pointer or a dmSize too short to hold dmFields.
bool DevModeFromMemory(const DEVMODEW* memory, DevMode* devMode);
// Writes the value to memory as DEVMODEW followed by the private bytes; the caller's block holds Size() bytes.
void DevModeToMemory(const DevMode& devMode, void* memory);

// The default device mode of a printer whose driver keeps privateSize private bytes (initialised from
// privateDefault, zero-filled when shorter): portrait, one copy, card size CR80 (54.8 x 86.0 mm), 300 dpi,
// colour, simplex.
DevMode DefaultDevMode(const std::string& printerName, uint16_t driverVersion, uint32_t privateSize,
                       const std::vector<uint8_t>& privateDefault);

// The merge of DocumentPropertiesW with DM_IN_BUFFER: the fields of input that its dmFields flags (and that
// the driver keeps) replace those of base; the private part of input replaces base's when it has the same
// size. The result's dmFields is kDevModePrinterFields, its device name base's.
DevMode MergeDevMode(const DevMode& base, const DevMode& input);

// ---- The driver settings block of the private part ----
// The suite's drivers keep a document's own driver settings in the private part (the settings library's
// layout): when the private part is longer than 10 bytes, the 16-bit number at its offset 8 is the block's
// offset in it, else the block starts at 0. Block: 4 bytes left alone, the tag kDevModeSettingsTag, the
// version 1, the content's length (32-bit each, little-endian), then the content: a settings list (name,
// value, ..., each zero-terminated, and a final zero) of at most kDevModeSettingsMax bytes. The names and
// values are those of the printer model's settings ("FBlackManagement" "ALLBLACKPOINT", "Track1Data" ...);
// the driver renders a job with its printer's settings and these over them.
constexpr uint32_t kDevModeSettingsTag = 0x4B593031;
constexpr size_t kDevModeSettingsMax = 16256;

// A private part of privateSize bytes (at least 32) holding an empty settings block at offset 16: what a
// driver that keeps document settings gives as its default private part.
std::vector<uint8_t> DevModeSettingsPrivatePart(size_t privateSize);
// The settings of the block, in order. False when the private part holds no valid block.
bool GetDevModeSettings(const DevMode& devMode, std::vector<std::pair<std::string, std::string>>* settings);
// Sets the named settings in the block (a name already there gets the new value, others are added at the
// end; an empty value removes the name). A private part without a block is replaced by one of its own that
// holds only the settings; one that is too small for the settings grows (a job's copy may: the driver reads
// the length from dmDriverExtra). False with a reason when a name is empty or holds no printable character,
// or the list would exceed kDevModeSettingsMax.
bool SetDevModeSettings(DevMode* devMode, const std::vector<std::pair<std::string, std::string>>& settings,
                        std::string* reason);

// UTF-16 text of a fixed DEVMODE string field (up to the first zero or the end of the field), and back
// (cut to 31 units and zero-terminated).
std::u16string DevModeText(const char16_t (&field)[32]);
void SetDevModeText(char16_t (&field)[32], const std::u16string& text);

} // namespace platform
