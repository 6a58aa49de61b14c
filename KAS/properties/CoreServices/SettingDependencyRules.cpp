// The rules of the settings that depend on others: the value rules write dependent settings, the UI-state
// rules recompute how the dialog shows them. Both run in the rule cycle of SingleSettingRules01ServiceManager.
#include "IDuplexPresetItemManager.h"
#include "IRibbonItemListManager.h"
#include "IRibbonItemManager.h"
#include "SingleSettingRules01ServiceManager.h"

#include <functional>

namespace coreservices {

namespace {

constexpr int kHidden = 0;
constexpr int kReadOnly = 1;
constexpr int kEditable = 2;
constexpr int kDisabled = 3;

constexpr int kColourRange = 1;
constexpr int kMonochromeRange = 0;

const char* const kValueRuleKeys[] = {
    "GShortPanelManagement",    "FBlackManagement",         "BBlackManagement",        "FOverlayManagement",
    "BOverlayManagement",       "IFOverlayDefaultContent",  "IBOverlayDefaultContent", "IOverlayCustomContentAfnor",
    "IOverlayCustomContentMag", "IOverlayCustomContentIso", "IOverlayCustomContent1",  "IOverlayCustomContent2",
    "IOverlayCustomContent3",   "GMagT1Encoding",           "GMagT2Encoding",          "GMagT3Encoding",
    "IPipeDefinition",
};

const char* const kUIStateRuleKeys[] = {
    "GRibbonType",
    "FColorContrast",
    "BColorContrast",
    "FColorBrightness",
    "BColorBrightness",
    "FBlackManagement",
    "BBlackManagement",
    "FMonochromeContrast",
    "BMonochromeContrast",
    "IFBlackLevelValue",
    "IBBlackLevelValue",
    "FHalftoning",
    "BHalftoning",
    "IFThresholdValue",
    "IBThresholdValue",
    "FOverlayManagement",
    "BOverlayManagement",
    "FOverlayContrast",
    "BOverlayContrast",
    "UIMagTrackSettingMode",
    "GMagT1Encoding",
    "GMagT2Encoding",
    "GMagT3Encoding",
    "GMagCoercivity",
    "GPipeDetection",
    "IPipeDefinition",
    "IGDuplexPreset",
    "FPageRotate180",
    "BPageRotate180",
    "Duplex",
    "GDuplexType",
    "GShortPanelManagement",
    "IShortPanelShift",
    "IFTextRegion",
    "IBTextRegion",
    "IPostSmoothing",
    "GSmoothing",
    "IGMonochromeSpeed",
    "IGSendIQLA",
    "IGIQLABY",
    "IGIQLACY",
    "IGIQLABM",
    "IGIQLACM",
    "IGIQLABC",
    "IGIQLACC",
};

// -1 for a ribbon the list does not resolve: no range rule applies to it.
int RangeOf(const IRibbonItemManager* ribbon) {
    return ribbon != nullptr ? ribbon->GetRibbonRangeTypeID() : -1;
}

} // namespace

IRibbonItemManager* SingleSettingRules01ServiceManager::CurrentRibbon(const RuleContext& context) const {
    return ribbonList_ != nullptr ? ribbonList_->GetRibbonItem(context.ribbonID.toInt()) : nullptr;
}

IDuplexPresetItemManager* SingleSettingRules01ServiceManager::DefaultPreset(const RuleContext& context) const {
    IRibbonItemManager* current = CurrentRibbon(context);
    return current != nullptr ? current->GetDuplexPreset(current->GetDefaultUIDuplexPresetID()) : nullptr;
}

IDuplexPresetItemManager* SingleSettingRules01ServiceManager::ChosenPreset(const RuleContext& context) const {
    if (context.ribbonChanged || context.presetUnset) {
        return DefaultPreset(context);
    }
    IRibbonItemManager* current = CurrentRibbon(context);
    return current != nullptr ? current->GetDuplexPreset(context.duplexPreset.toInt() - 1) : nullptr;
}

IRibbonItemManager* SingleSettingRules01ServiceManager::FrontRibbon(const RuleContext& context) const {
    if (!context.duplexOn) {
        return CurrentRibbon(context);
    }
    IDuplexPresetItemManager* preset = ChosenPreset(context);
    return preset != nullptr ? ribbonList_->GetRibbonItem(preset->GetRectoVirtualPrinterRibbonID()) : nullptr;
}

IRibbonItemManager* SingleSettingRules01ServiceManager::BackRibbon(const RuleContext& context) const {
    IDuplexPresetItemManager* preset = ChosenPreset(context);
    return preset != nullptr ? ribbonList_->GetRibbonItem(preset->GetVersoVirtualPrinterRibbonID()) : nullptr;
}

bool SingleSettingRules01ServiceManager::WriteValue(const QString& key, const QString& value, RuleContext& context) {
    context.changedKeys.append(key);
    if (!SetSettingValue(key, value, context.error)) {
        return false;
    }
    return !context.push || PushSettingValue(key, context.error);
}

bool SingleSettingRules01ServiceManager::ResetContent(const QString& key, bool readFirst, RuleContext& context) {
    if (!context.push) {
        return true;
    }
    QString value;
    QString ignored;
    // An unreadable content counts as empty.
    if (readFirst && GetSettingValue(key, value, ignored) && !value.isEmpty()) {
        return true;
    }
    context.changedKeys.append(key);
    return BindSetting(key, context.error) && PushSettingValue(key, context.error);
}

bool SingleSettingRules01ServiceManager::SearchDuplexPreset(RuleContext& context) {
    QString mode;
    if (!GetSettingValue(QStringLiteral("GDuplexType"), mode, context.error)) {
        return false;
    }
    IRibbonItemManager* current = CurrentRibbon(context);
    bool found = false;
    const int count = current != nullptr ? current->GetDuplexPresetCount() : 0;
    for (int key = 0; key < count; ++key) {
        IDuplexPresetItemManager* preset = current->GetDuplexPreset(key);
        if (preset == nullptr || preset->GetGpdDuplexModeCode() == nullptr ||
            QString::fromUtf8(preset->GetGpdDuplexModeCode()) != mode) {
            continue;
        }
        found = true;
        context.presetUnset = false;
        context.duplexPreset = QString::number(key + 1, 10);
        if (preset->IsDuplexPresetCustom()) {
            break;
        }
    }
    if (found) {
        const QString presetKey = QStringLiteral("IGDuplexPreset");
        bool set = SetSettingValue(presetKey, context.duplexPreset, context.error);
        context.changedKeys.append(presetKey);
        return set && (!context.push || PushSettingValue(presetKey, context.error));
    }
    IDuplexPresetItemManager* fallback = DefaultPreset(context);
    // Without a default preset in the list the duplex type is left as it is.
    if (fallback == nullptr || fallback->GetGpdDuplexModeCode() == nullptr) {
        return true;
    }
    return WriteValue(QStringLiteral("GDuplexType"), QString::fromUtf8(fallback->GetGpdDuplexModeCode()), context);
}

bool SingleSettingRules01ServiceManager::ApplyValueRules(RuleContext& context) {
    for (const char* key : {"GRibbonType", "Duplex", "GDuplexType", "IGDuplexPreset"}) {
        if (!ApplyValueRule(QString::fromLatin1(key), context)) {
            return false;
        }
    }
    for (const char* key : kValueRuleKeys) {
        const QString name = QString::fromLatin1(key);
        if (baseUIStates_.value(name) == kEditable && !ApplyValueRule(name, context)) {
            return false;
        }
    }
    return true;
}

bool SingleSettingRules01ServiceManager::ApplyValueRule(const QString& key, RuleContext& context) {
    IRibbonItemManager* current = CurrentRibbon(context);
    const bool fallBack = (context.autoRibbon && context.ribbonChanged) || context.presetUnset;
    // A panel rule: off when the ribbon lacks the panel, the full setting when the ribbon or preset was reset.
    auto panelRule = [&](IRibbonItemManager* ribbon, bool (IRibbonItemManager::*has)() const, const char* off,
                         const char* on) {
        if (ribbon == nullptr) {
            return true; // a ribbon the list cannot resolve leaves the setting alone
        }
        if (!(ribbon->*has)()) {
            return WriteValue(key, QString::fromLatin1(off), context);
        }
        return !fallBack || WriteValue(key, QString::fromLatin1(on), context);
    };

    if (key == QLatin1String("GRibbonType")) {
        if (context.autoRibbon && context.ribbonChanged && current != nullptr &&
            current->GetGpdRibbonCode() != nullptr) {
            return WriteValue(key, QString::fromUtf8(current->GetGpdRibbonCode()), context);
        }
        return true;
    }
    if (key == QLatin1String("Duplex")) {
        if (!optionFlipOver_ && context.duplexOn) {
            context.duplexOn = false;
            return WriteValue(key, QStringLiteral("NONE"), context);
        }
        return true;
    }
    if (key == QLatin1String("GDuplexType")) {
        if (context.ribbonChanged) {
            IDuplexPresetItemManager* preset = DefaultPreset(context);
            if (preset != nullptr && preset->GetGpdDuplexModeCode() != nullptr) {
                return WriteValue(key, QString::fromUtf8(preset->GetGpdDuplexModeCode()), context);
            }
            return true;
        }
        return !context.presetUnset || SearchDuplexPreset(context);
    }
    if (key == QLatin1String("IGDuplexPreset")) {
        if ((context.ribbonChanged || context.presetUnset) && current != nullptr &&
            current->GetDuplexPreset(current->GetDefaultUIDuplexPresetID()) != nullptr) {
            return WriteValue(key, QString::number(current->GetDefaultUIDuplexPresetID() + 1, 10), context);
        }
        return true;
    }
    if (key == QLatin1String("GShortPanelManagement")) {
        if (current == nullptr) {
            return true;
        }
        if (!current->IsRibbonShort() || fallBack) {
            return WriteValue(key, QStringLiteral("OFF"), context);
        }
        return true;
    }
    if (key == QLatin1String("FBlackManagement")) {
        return panelRule(FrontRibbon(context), &IRibbonItemManager::IsRibbonK, "NOBLACKPOINT", "ALLBLACKPOINT");
    }
    if (key == QLatin1String("BBlackManagement")) {
        return panelRule(BackRibbon(context), &IRibbonItemManager::IsRibbonK, "NOBLACKPOINT", "ALLBLACKPOINT");
    }
    if (key == QLatin1String("FOverlayManagement")) {
        return panelRule(FrontRibbon(context), &IRibbonItemManager::IsRibbonOverlay, "NOVARNISH", "FULLVARNISH");
    }
    if (key == QLatin1String("BOverlayManagement")) {
        return panelRule(BackRibbon(context), &IRibbonItemManager::IsRibbonOverlay, "NOVARNISH", "FULLVARNISH");
    }
    if (key == QLatin1String("IFOverlayDefaultContent") || key == QLatin1String("IBOverlayDefaultContent") ||
        key.startsWith(QLatin1String("IOverlayCustomContent"))) {
        const bool always = key == QLatin1String("IOverlayCustomContentAfnor") ||
                            key == QLatin1String("IOverlayCustomContentMag") ||
                            key == QLatin1String("IOverlayCustomContentIso");
        return ResetContent(key, !always, context);
    }
    if (key.startsWith(QLatin1String("GMagT")) && key.endsWith(QLatin1String("Encoding"))) {
        if (!context.magTrackAuto) {
            return true;
        }
        const int track = key.mid(5, 1).toInt();
        static const char* const kJis2[] = {"JIS2", "NONE", "NONE"};
        static const char* const kIso[] = {"ISO1", "ISO2", "ISO3"};
        return WriteValue(key, QString::fromLatin1((optionMagneticJis2_ ? kJis2 : kIso)[track - 1]), context);
    }
    if (key == QLatin1String("IPipeDefinition")) {
        QString detection;
        if (!GetSettingValue(QStringLiteral("GPipeDetection"), detection, context.error)) {
            return false;
        }
        return detection != QLatin1String("DEFAULT") || WriteValue(key, QStringLiteral("||"), context);
    }
    return true;
}

bool SingleSettingRules01ServiceManager::ApplyUIStateRules(RuleContext& context) {
    for (const char* key : kUIStateRuleKeys) {
        const QString name = QString::fromLatin1(key);
        const int base = baseUIStates_.value(name);
        if ((base == kReadOnly || base == kEditable) && !ApplyUIStateRule(name, context)) {
            return false;
        }
    }
    return true;
}

bool SingleSettingRules01ServiceManager::ApplyUIStateRule(const QString& key, RuleContext& context) {
    const bool editable = editableKeys_.value(key);
    const int state = uiStates_.value(key);
    auto move = [&](int to) {
        if (to != state) {
            context.changedKeys.append(key);
            uiStates_[key] = to;
        }
        return true;
    };
    auto show = [&] { return state == kHidden ? move(editable ? kEditable : kReadOnly) : true; };
    auto hide = [&] { return state == kReadOnly || state == kEditable ? move(kHidden) : true; };
    auto hideAll = [&] { return state != kHidden ? move(kHidden) : true; };
    auto showWhen = [&](bool condition) { return condition ? show() : hide(); };
    auto enable = [&] {
        return state == kHidden || state == kDisabled ? move(editable ? kEditable : kReadOnly) : true;
    };
    auto disable = [&] {
        return state == kHidden || state == kEditable ? move(editable ? kDisabled : kReadOnly) : true;
    };
    auto forceOn = [&] { return state == kHidden ? move(kEditable) : true; };
    auto forceEnabled = [&] { return state == kHidden || state == kDisabled ? move(kEditable) : true; };
    auto forceDisabled = [&] { return state == kHidden || state == kEditable ? move(kDisabled) : true; };
    auto read = [&](const char* name, QString& value) {
        return GetSettingValue(QString::fromLatin1(name), value, context.error);
    };
    auto is = [&](const char* name) { return key == QLatin1String(name); };

    const bool backPossible = context.duplexOn && optionFlipOver_;
    IRibbonItemManager* front = FrontRibbon(context);
    IRibbonItemManager* back = BackRibbon(context);
    IRibbonItemManager* current = CurrentRibbon(context);
    const int frontRange = RangeOf(front);
    const int backRange = RangeOf(back);

    // A range rule: colour (1) or monochrome (0); another range, or an unresolved ribbon, changes nothing.
    auto byRange = [&](int range, const std::function<bool()>& colour, const std::function<bool()>& monochrome) {
        return range == kColourRange ? colour() : range == kMonochromeRange ? monochrome() : true;
    };

    if (is("GRibbonType")) {
        return context.autoRibbon ? hide() : show();
    }
    if (is("FColorContrast") || is("FColorBrightness")) {
        return byRange(frontRange, show, hide);
    }
    if (is("BColorContrast") || is("BColorBrightness")) {
        return backPossible ? byRange(backRange, show, hide) : hide();
    }
    if (is("FBlackManagement") || is("BBlackManagement")) {
        const bool isBack = is("BBlackManagement");
        if (isBack && !backPossible) {
            return hideAll();
        }
        IRibbonItemManager* ribbon = isBack ? back : front;
        return byRange(
            RangeOf(ribbon), [&] { return ribbon->IsRibbonK() ? enable() : disable(); }, hideAll);
    }
    // Rules on a value of the front or the back side: read first (the back only when it can print).
    auto sideRule = [&](bool isBack, const char* name, const std::function<bool(const QString&)>& rule) {
        if (isBack && !backPossible) {
            return hide();
        }
        QString value;
        if (name != nullptr && !read(name, value)) {
            return false;
        }
        return rule(value);
    };
    if (is("FMonochromeContrast") || is("BMonochromeContrast")) {
        const bool isBack = is("BMonochromeContrast");
        return sideRule(isBack, isBack ? "BBlackManagement" : "FBlackManagement", [&](const QString& value) {
            return byRange(
                isBack ? backRange : frontRange, [&] { return showWhen(value != QLatin1String("NOBLACKPOINT")); },
                show);
        });
    }
    if (is("IFBlackLevelValue") || is("IBBlackLevelValue")) {
        const bool isBack = is("IBBlackLevelValue");
        return sideRule(isBack, isBack ? "BBlackManagement" : "FBlackManagement", [&](const QString& value) {
            return byRange(
                isBack ? backRange : frontRange, [&] { return showWhen(value != QLatin1String("NOBLACKPOINT")); },
                hide);
        });
    }
    if (is("FHalftoning")) {
        return byRange(frontRange, hide, show);
    }
    if (is("BHalftoning")) {
        return backPossible ? byRange(backRange, hide, show) : hide();
    }
    if (is("IFThresholdValue") || is("IBThresholdValue")) {
        const bool isBack = is("IBThresholdValue");
        return sideRule(isBack, isBack ? "BHalftoning" : "FHalftoning", [&](const QString& value) {
            return byRange(isBack ? backRange : frontRange, hide,
                           [&] { return showWhen(value == QLatin1String("THRESHOLD")); });
        });
    }
    if (is("FOverlayManagement")) {
        return front != nullptr ? (front->IsRibbonOverlay() ? show() : hide()) : true;
    }
    if (is("BOverlayManagement")) {
        return !backPossible ? hide() : back != nullptr ? (back->IsRibbonOverlay() ? show() : hide()) : true;
    }
    if (is("FOverlayContrast") || is("BOverlayContrast")) {
        const bool isBack = is("BOverlayContrast");
        return sideRule(isBack, isBack ? "BOverlayManagement" : "FOverlayManagement", [&](const QString& value) {
            IRibbonItemManager* ribbon = isBack ? back : front;
            if (ribbon == nullptr) {
                return true;
            }
            return ribbon->IsRibbonOverlay() ? showWhen(value != QLatin1String("NOVARNISH")) : hide();
        });
    }
    if (is("UIMagTrackSettingMode") || is("GMagCoercivity") || is("GPipeDetection")) {
        return optionMagnetic_ ? forceOn() : hide();
    }
    if (key.startsWith(QLatin1String("GMagT")) && key.endsWith(QLatin1String("Encoding"))) {
        return !optionMagnetic_ ? hideAll() : context.magTrackAuto ? forceDisabled() : forceEnabled();
    }
    if (is("IPipeDefinition")) {
        QString detection;
        if (!read("GPipeDetection", detection)) {
            return false;
        }
        if (!optionMagnetic_ || detection == QLatin1String("OFF")) {
            return hideAll();
        }
        return detection == QLatin1String("DEFAULT")  ? forceDisabled()
               : detection == QLatin1String("CUSTOM") ? forceEnabled()
                                                      : true;
    }
    if (is("IGDuplexPreset") || is("GDuplexType") || is("BPageRotate180")) {
        return backPossible ? show() : hide();
    }
    if (is("FPageRotate180")) {
        return show();
    }
    if (is("Duplex")) {
        return optionFlipOver_ ? forceEnabled() : forceDisabled();
    }
    if (is("GShortPanelManagement")) {
        return current != nullptr ? (current->IsRibbonShort() ? show() : hide()) : true;
    }
    if (is("IShortPanelShift")) {
        QString value;
        if (!read("GShortPanelManagement", value)) {
            return false;
        }
        return current != nullptr ? (current->IsRibbonShort() ? showWhen(value == QLatin1String("CUSTOM")) : hide())
                                  : true;
    }
    if (is("IFTextRegion") || is("IBTextRegion")) {
        const bool isBack = is("IBTextRegion");
        return sideRule(isBack, isBack ? "BBlackManagement" : "FBlackManagement", [&](const QString& value) {
            return byRange(
                isBack ? backRange : frontRange, [&] { return showWhen(value == QLatin1String("TEXTINBLACK")); }, hide);
        });
    }
    if (is("IPostSmoothing") || is("GSmoothing") || is("IGSendIQLA")) {
        if (frontRange == kColourRange || backRange == kColourRange) {
            return show();
        }
        return frontRange == kMonochromeRange || backRange == kMonochromeRange ? hide() : true;
    }
    if (is("IGMonochromeSpeed")) {
        if (frontRange == kMonochromeRange || backRange == kMonochromeRange) {
            return show();
        }
        return frontRange == kColourRange || backRange == kColourRange ? hide() : true;
    }
    if (key.startsWith(QLatin1String("IGIQLA"))) {
        QString send;
        if (!read("IGSendIQLA", send)) {
            return false;
        }
        return showWhen(send == QLatin1String("ON") && uiStates_.value(QStringLiteral("IGSendIQLA")) != kHidden);
    }
    return true;
}

} // namespace coreservices
