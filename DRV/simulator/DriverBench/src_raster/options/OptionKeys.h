#pragma once
// Keys of the engine's numeric option maps. An absent key reads 0, so 0 means "not set" for every key.
#include <cstdint>

namespace kyvgdi {

enum OptionKey : uint32_t {
    // Filled by the job-stream decoder: 4 when the colour panels read were 7-bit.
    OptInputQualityMode = 1,
    // Face maps.
    OptDpiX = 2,
    OptDpiY = 3,
    OptCustomSize = 4,
    OptDuvoWidth = 5,  // card width in dots at 300 dpi
    OptDuvoHeight = 6, // card height in dots at 300 dpi
    OptQualityMode = 7,
    OptSmoothing = 8,
    OptPostSmoothing = 9,
    OptSendBlankPanel = 10,
    OptThreshold = 11,
    OptBlackLevel = 12,
    OptDarkLevel = 13,
    OptPrintMode = 14,
    OptSourceKind = 15,
    OptBlackManagement = 16,
    OptOverlayManagement = 17,
    OptRotate180 = 18,
    OptHalftoning = 19,
    OptColorContrast = 20,
    OptColorBrightness = 21,
    OptMonoContrast = 22,
    OptOverlayContrast = 23,
    OptShortPanelShift = 24,
    OptColorPanelShiftXS = 25,
    OptColorPanelShiftXE = 26,
    OptMonoPanelShiftXS = 27,
    OptMonoPanelShiftXE = 28,
    OptOverlayPanelShiftXS = 29,
    OptOverlayPanelShiftXE = 30,
    OptOverlayPanelShiftYS = 31,
    OptOverlayPanelShiftYE = 32,
    OptShortPanelManagement = 33,
    OptColorPanelManagement = 34,
    OptMonoPanelManagement = 35,
    OptOverlayPanelManagement = 36,
    // Card map.
    OptDuplex = 37,
    OptCopies = 38,
    // Document map.
    OptPipeDetection = 39,
    OptMagCoercivity = 40,
    OptMagTrack1Encoding = 41,
    OptMagTrack2Encoding = 42,
    OptMagTrack3Encoding = 43,
    OptInputTray = 44,
    OptOutputTray = 45,
    OptRejectBox = 46,
    OptFeederConfig = 47,
    OptRibbon = 48,
    OptTextRectError = 49,
    // Face maps.
    OptStrictPageSetup = 50,
    // Document map.
    OptSpoolerSession = 51,
    OptPrintStatusDisable = 52,
    // Face maps.
    OptBlackSub = 53,
    OptBlackSubColor1 = 54,
    OptBlackSubColor2 = 55,
    OptBlackSubColor3 = 56,
    // Document map.
    OptIqla = 57,
    OptIqlaBY = 58,
    OptIqlaCY = 59,
    OptIqlaBM = 60,
    OptIqlaCM = 61,
    OptIqlaBC = 62,
    OptIqlaCC = 63,
    OptMonochromeSpeed = 64,
    OptDuvoPreloading = 65,
    OptFeederPosition = 66,
};

// Values.
constexpr uint32_t kQualityNormal = 4; // 7-bit colour panels
constexpr uint32_t kQualityHigh = 5;
constexpr uint32_t kSmoothStandard = 7;
constexpr uint32_t kSmoothAdvanced = 8;
constexpr uint32_t kPrintColor = 9; // also OptSourceKind of a 24-bit page
constexpr uint32_t kPrintMono = 10; // also OptSourceKind of another page
constexpr uint32_t kBlackAllPoints = 11;
constexpr uint32_t kBlackText = 12;
constexpr uint32_t kBlackBitmap = 13;
constexpr uint32_t kHalftoneDithering = 14;
constexpr uint32_t kHalftoneErrorDiffusion = 15;
constexpr uint32_t kHalftoneThreshold = 16;
constexpr uint32_t kHalftoneClustered = 17;
constexpr uint32_t kOverlayFull = 18;
constexpr uint32_t kOverlayBitmap = 19;
constexpr uint32_t kStrictPageSetupOff = 20;
constexpr uint32_t kPanelAuto = 3;
constexpr uint32_t kPanelCustom = 2;
constexpr uint32_t kDuplexOn = 6;

} // namespace kyvgdi
