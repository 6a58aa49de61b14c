#pragma once
// The driver-setting helpers: the ribbon-dependent driver settings brought in line with the ribbon through
// the printer's settings handle, the per-ribbon copies of those settings in the spooler's printer data, and an
// installed component's version. All run on the caller's thread, hold no lock and never throw.
#include "PrinterInfo/IDriverRibbonSettings.h"

#include <cstddef>
#include <string>

class IRibbonItemListManager;

namespace quillon {
class ISettingLibrary;
} // namespace quillon

namespace utility {

// Room of a driver ribbon code with its terminator.
constexpr size_t kDriverRibbonCodeSize = 26;

// Brings one driver setting in line with the ribbon (GRibbonType, Duplex, GDuplexType, IGDuplexPreset,
// GShortPanelManagement, F/BBlackManagement, F/BOverlayManagement, GMagT1..3Encoding, IPipeDefinition; any other
// name changes nothing). update is in and out: duplexSet, presetUnset and presetText carry what this rule
// changed to the next rule. optionBitA is the flip-over module, optionBitB the JIS magnetic coding. Each set is
// followed by a push of the setting when update.push is set. True when nothing had to change or every set and
// push succeeded; false, nothing set, when the ribbon list has no item or preset for what the rule needs.
bool ApplyDriverSettingRule(const std::string& settingName, quillon::ISettingLibrary& library, void* handle,
                            IRibbonItemListManager* ribbons, DriverSettingsUpdate& update);

// Applies the rule to GRibbonType, Duplex, GDuplexType and IGDuplexPreset, then to the panel, magnetic-track
// and pipe settings that exist and are enabled, while every application succeeds. The result of the last one.
bool UpdateDriverSettings(quillon::ISettingLibrary& library, void* handle, IRibbonItemListManager* ribbons,
                          DriverSettingsUpdate update);

// The driver ribbon code ("GRibbonType" of the driver's "QLSettings") of the spooler printer, into destination
// (kDriverRibbonCodeSize bytes). False when the printer cannot be opened, the value cannot be loaded, the key
// is absent or its code does not fit.
bool GetDriverRibbonType(const char* printerName, char* destination);

// Copies the ribbon-dependent settings from "QLSettings" to the value valueName (Save) or back (Load), each
// key the source holds; the other keys of the destination are kept. Nothing is stored when the source cannot
// be loaded, or when the destination exists but cannot be read (it is only created when absent).
void SaveRibbonSettings(const char* printerName, const char* valueName);
void LoadRibbonSettings(const char* printerName, const char* valueName);

// "DisplayVersion" of HKEY_LOCAL_MACHINE\subkeyPath (64-bit view); empty when it cannot be read or holds
// 256 bytes or more.
std::string GetDisplayVersion(const char* subkeyPath);

} // namespace utility
