#pragma once
// The card's own options as IPP vendor attributes: what the rendering engine reads of a job that IPP has no
// standard attribute for (ribbon, black and overlay management per face, the panels of each face of a
// two-sided card, the magnetic tracks). Keyword values are the model's values in IPP form (lower case, "_"
// as "-"); their defaults are the printer's stored settings, else the model's defaults, since a job that comes
// through a CUPS queue carries none of them.
#include "PrinterSettings.h"

#include <map>
#include <string>
#include <vector>

namespace kyvipp {

struct VendorOption {
    std::string attribute;           // e.g. "kyvern-ribbon-type"
    std::string settingKey;          // the engine's key, e.g. "GRibbonType"
    bool text = false;               // free text (magnetic track data) rather than a keyword
    std::vector<std::string> values; // the model's values (keywords only)
    std::string defaultValue;        // the model's value that is the default, "" for none
};

// The options for a printer: the model's lists with the stored settings as defaults. Text options have no
// default. A keyword option whose model list is empty is left out.
std::vector<VendorOption> PrinterVendorOptions(const std::map<std::string, ModelSetting>& model,
                                               const SettingList& stored);

// "ALLBLACKPOINT" -> "allblackpoint", "K_STANDARD" -> "k-standard".
std::string IppKeyword(const std::string& modelValue);
// The model value of an IPP keyword among option's values, or "" when it is none of them.
std::string ModelValue(const VendorOption& option, const std::string& keyword);

// Longest text of a magnetic track option (octets).
constexpr int kMaxTrackText = 107;

// The driver settings of a job: the stored settings, then each vendor attribute the job gives (name -> IPP
// value) over them. PAPPL passes vendor attributes on unchecked: a value that is none of the option's (a
// keyword) or too long (a track text, at most kMaxTrackText octets) is left out and its attribute named in
// *refused.
SettingList JobDriverSettings(const SettingList& stored, const std::vector<VendorOption>& options,
                              const std::map<std::string, std::string>& jobValues,
                              std::vector<std::string>* refused = nullptr);

} // namespace kyvipp
