#pragma once
// Record and field names of the ribbon list file: the "RibbonItemList" of "RibbonItem" entries, each with its
// map "duplexPresetItemManagerMap" of "DuplexPresetItem" entries. The generic names of the format are in
// serialization/SerializationConstants.h.

namespace ribbonitems {

inline constexpr const char kRibbonItemList[] = "RibbonItemList";

inline constexpr const char kDuplexPresetItemType[] = "DuplexPresetItem";
inline constexpr const char kDuplexPresetItemVersion[] = "1.0";
inline constexpr const char kDuplexPresetID[] = "duplexPresetID";
inline constexpr const char kTranslationDuplexPresetID[] = "translationDuplexPresetID";
inline constexpr const char kDescriptionDuplexPresetID[] = "descriptionDuplexPresetID";
inline constexpr const char kGpdDuplexModeCode[] = "gpdDuplexModeCode";
inline constexpr const char kRectoVirtualPrinterRibbonID[] = "rectoVirtualPrinterRibbonID";
inline constexpr const char kVersoVirtualPrinterRibbonID[] = "versoVirtualPrinterRibbonID";
inline constexpr const char kDuplexPresetCustom[] = "duplexPresetCustom";

inline constexpr const char kRibbonItemType[] = "RibbonItem";
inline constexpr const char kRibbonID[] = "ribbonID";
inline constexpr const char kTranslationRibbonID[] = "translationRibbonID";
inline constexpr const char kTranslationRange1RibbonID[] = "translationRange1RibbonID";
inline constexpr const char kTranslationRange2RibbonID[] = "translationRange2RibbonID";
inline constexpr const char kGpdRibbonCode[] = "gpdRibbonCode";
inline constexpr const char kSubstituableRibbonID[] = "substituableRibbonID";
inline constexpr const char kRibbonRangeTypeID[] = "ribbonRangeTypeID";
inline constexpr const char kRibbonOverlay[] = "ribbonOverlay";
inline constexpr const char kRibbonK[] = "ribbonK";
inline constexpr const char kRibbonOnlyK[] = "ribbonOnlyK";
inline constexpr const char kRibbonShort[] = "ribbonShort";
inline constexpr const char kDefaultUIDuplexPresetID[] = "defaultUIDuplexPresetID";
inline constexpr const char kUISimplexPresetID[] = "uiSimplexPresetID";
inline constexpr const char kDuplexPresetItemManagerMap[] = "duplexPresetItemManagerMap";

// Room of the records' code fields: 25 characters and the terminating zero.
inline constexpr int kGpdCodeFieldSize = 26;

} // namespace ribbonitems
