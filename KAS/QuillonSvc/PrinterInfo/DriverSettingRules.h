#pragma once
// The ribbon-dependent driver settings brought in line with the ribbon through the printer's settings handle.
// Run on the caller's thread, hold no lock and never throw.
#include "PrinterInfo/IDriverRibbonSettings.h"

#include <string>

class IRibbonItemListManager;

namespace quillon {
class ISettingLibrary;
} // namespace quillon

namespace utility {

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

} // namespace utility
