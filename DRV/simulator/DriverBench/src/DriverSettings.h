#pragma once
// The driver's settings as the filter hands them to the rendering engine. The settings library keeps them in
// two places: the printer's driver settings list ("QLSettings" under "DsUser" of the printer's data: the
// printer's defaults) and the settings block in the private part of a document's DEVMODE (the user's own
// document settings). Both are multi-strings of name/value pairs (a name, its value, ..., a final zero) in
// the model's own values; the engine takes a few of them in other words (its ribbon and duplex codes, its
// levels), which engineOptions translates.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace driverbench {

using OptionPairs = std::vector<std::pair<std::string, std::string>>;

// The largest settings list, in bytes: the printer's list and a DEVMODE's settings block alike.
constexpr uint32_t kSettingsListCapacity = 16256;

// The pairs of a settings list, in order; reading stops at the final zero (an empty name) or the end.
OptionPairs parseSettingsList(const uint8_t* bytes, size_t size);

// The folder of the driver's model files: "Models" beside the programs (its model "KyvernDuvo" in it).
std::string driverModelsFolder();
constexpr const char* kDriverModel = "KyvernDuvo";

// The model's defaults of the settings the driver keeps (those whose compatibility names "DRV" or "DRVP", and
// enabled), in ascending name order: the model's settings file (modelsFolder/model/settings.xml) read by the
// settings library, as the properties dialog reads it for a printer that has no settings stored. No pairs
// when the model's files cannot be read.
OptionPairs modelDriverDefaults(const std::string& modelsFolder, const std::string& model);

// The pairs of base with the values of over in their place, over's other names after them (a name given twice
// takes its last value).
OptionPairs overlaySettings(const OptionPairs& base, const OptionPairs& over);

// The printer's driver settings: the model's defaults (modelDriverDefaults of driverModelsFolder and
// kDriverModel) with the printer's stored list over them, so that a printer whose list was never stored, or
// holds only some of the settings, prints as the properties dialog shows it. An absent list is no failure;
// false with a reason when the printer cannot be opened or its list cannot be read.
bool loadPrinterSettings(const std::string& printer, OptionPairs* settings, std::string* reason);

// The settings in the engine's words, in the same order:
// - "GRibbonType": the model's ribbon codes become the engine's ribbon names ("YMCKO" "RC_YMCKO", "YMCS"
//   "RC_YMCKOS", "KO" "RM_KO", "K_STANDARD" "RM_KBLACK", "SILVER" "RM_KMETALSILVER", "STD" (a ribbon the
//   printer cannot tell, printed as the colour ribbon) "RC_YMCKO"); an engine name stays as it is.
// - "GDuplexType": the duplex presets become the engine's faces ("DUPLEX_CC" and "SIMPLEX_C" colour on both
//   faces, "DUPLEX_CK" colour front and monochrome back "DUPLEX_CM", "DUPLEX_KK" and "SIMPLEX_K" monochrome
//   on both "DUPLEX_MM"). Whether the card has two faces is the DEVMODE's "Duplex".
// - Contrasts, brightnesses and the colour corrections ("FColorContrast" ... "IGIQLACC",
//   "IGMonochromeSpeed"): the model's -10..10 (speed 1..10) become the engine's levels "VAL0".."VAL20" with 0
//   the engine's middle level 10 (speed: "VAL1".."VAL10").
// - "IPostSmoothing" "ON" becomes "ADVSMOOTH"; "OFF" is left out.
// - A text setting holding "None" or " " (no text regions, no overlay content) is left out.
OptionPairs engineOptions(const OptionPairs& settings);

} // namespace driverbench
