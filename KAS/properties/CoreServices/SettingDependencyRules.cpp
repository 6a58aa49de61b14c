// The rules of the settings that depend on others: the value rules write dependent settings, the UI-state
// rules recompute how the dialog shows them. Both run in the rule cycle of SingleSettingRules01ServiceManager.
#include "IDuplexPresetItemManager.h"
#include "IRibbonItemListManager.h"
#include "IRibbonItemManager.h"
#include "SingleSettingRules01ServiceManager.h"

#include <functional>
#include <optional>

namespace coreservices {

namespace {

// UI states as held in uiStates_ and baseUIStates_. The moves in UIStateRun depend on telling
// hidden from disabled: several of them act on one and leave the other alone.
constexpr int kHidden = 0;
constexpr int kReadOnly = 1;
constexpr int kEditable = 2;
constexpr int kDisabled = 3;

constexpr int kColourRange = 1;
constexpr int kMonochromeRange = 0;

// Keys whose value rule runs only while their base state is editable. The ribbon and duplex keys
// are not listed here, because ApplyValueRules runs them first and whatever their base state.
const char* const kValueRuleKeys[] = {
    "GShortPanelManagement",    "FBlackManagement",         "BBlackManagement",        "FOverlayManagement",
    "BOverlayManagement",       "IFOverlayDefaultContent",  "IBOverlayDefaultContent", "IOverlayCustomContentAfnor",
    "IOverlayCustomContentMag", "IOverlayCustomContentIso", "IOverlayCustomContent1",  "IOverlayCustomContent2",
    "IOverlayCustomContent3",   "GMagT1Encoding",           "GMagT2Encoding",          "GMagT3Encoding",
    "IPipeDefinition",
};

// The order matters for IGSendIQLA: it must stay ahead of the IGIQLA keys, whose rule looks at the
// state just computed for it.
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

// Null when there is no ribbon list or the list gives no ribbon for the ID. Text that is not a
// number converts to 0 and is looked up as ID 0.
IRibbonItemManager* SingleSettingRules01ServiceManager::CurrentRibbon(const RuleContext& context) const {
    return ribbonList_ != nullptr ? ribbonList_->GetRibbonItem(context.ribbonID.toInt()) : nullptr;
}

IDuplexPresetItemManager* SingleSettingRules01ServiceManager::DefaultPreset(const RuleContext& context) const {
    IRibbonItemManager* current = CurrentRibbon(context);
    return current != nullptr ? current->GetDuplexPreset(current->GetDefaultUIDuplexPresetID()) : nullptr;
}

// The stored preset number counts only while the ribbon is unchanged and a preset is set;
// otherwise it may belong to another ribbon, and the current ribbon's default is used.
IDuplexPresetItemManager* SingleSettingRules01ServiceManager::ChosenPreset(const RuleContext& context) const {
    if (context.ribbonChanged || context.presetUnset) {
        return DefaultPreset(context);
    }
    IRibbonItemManager* current = CurrentRibbon(context);
    // The setting counts presets from 1 and the ribbon from 0, so "3" fetches preset 2.
    return current != nullptr ? current->GetDuplexPreset(context.duplexPreset.toInt() - 1) : nullptr;
}

// Printing on one side uses the current ribbon itself. In duplex the preset names a separate
// ribbon for the front, so the range and panels seen by the rules can differ from those of the
// current ribbon.
IRibbonItemManager* SingleSettingRules01ServiceManager::FrontRibbon(const RuleContext& context) const {
    if (!context.duplexOn) {
        return CurrentRibbon(context);
    }
    IDuplexPresetItemManager* preset = ChosenPreset(context);
    // ribbonList_ needs no null check here: a preset can only have come from a ribbon that
    // CurrentRibbon found in that list.
    return preset != nullptr ? ribbonList_->GetRibbonItem(preset->GetRectoVirtualPrinterRibbonID()) : nullptr;
}

// Does not look at duplexOn, so it can return a ribbon while duplex is off. Rules that must know
// whether the back can print test backPossible_ as well.
IRibbonItemManager* SingleSettingRules01ServiceManager::BackRibbon(const RuleContext& context) const {
    IDuplexPresetItemManager* preset = ChosenPreset(context);
    return preset != nullptr ? ribbonList_->GetRibbonItem(preset->GetVersoVirtualPrinterRibbonID()) : nullptr;
}

// The key is recorded before the write, so changedKeys also holds a key whose write or push
// failed. False stops the whole run of value rules, with context.error passed to the failing call.
bool SingleSettingRules01ServiceManager::WriteValue(const QString& key, const QString& value, RuleContext& context) {
    context.changedKeys.append(key);
    if (!SetSettingValue(key, value, context.error)) {
        return false;
    }
    return !context.push || PushSettingValue(key, context.error);
}

// Binds the setting again instead of writing a value. Nothing happens unless the cycle pushes
// values, and with readFirst a content that is not empty is kept.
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

// Finds the preset that fits the current GDuplexType, for the case where no preset is set. If none
// fits, it works the other way round and sets GDuplexType from the default preset.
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
        // From here on ChosenPreset uses the number found, and the rules that follow no longer
        // fall back to defaults on account of a missing preset.
        context.presetUnset = false;
        context.duplexPreset = QString::number(key + 1, 10);
        // A custom preset ends the search; otherwise a later match replaces an earlier one. If
        // presets 1, 2 and 3 all match and 2 is custom, the result is key 2, stored as "3"; if
        // none is custom, it is key 3, stored as "4".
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
    // presetUnset stays true on this path, so the IGDuplexPreset rule that runs next writes the
    // default preset's number to go with this type.
    return WriteValue(QStringLiteral("GDuplexType"), QString::fromUtf8(fallback->GetGpdDuplexModeCode()), context);
}

bool SingleSettingRules01ServiceManager::ApplyValueRules(RuleContext& context) {
    // These four run in this order because each can change what later rules see: Duplex may clear
    // duplexOn, and GDuplexType may find a preset and clear presetUnset before IGDuplexPreset
    // tests it. The panel rules then choose their ribbons from the settled context.
    for (const char* key : {"GRibbonType", "Duplex", "GDuplexType", "IGDuplexPreset"}) {
        if (!ApplyValueRule(QString::fromLatin1(key), context)) {
            return false;
        }
    }
    for (const char* key : kValueRuleKeys) {
        const QString name = QString::fromLatin1(key);
        // Tests the base state, not the current one, so a setting that a UI rule has hidden for
        // now still has its value corrected.
        if (baseUIStates_.value(name) == kEditable && !ApplyValueRule(name, context)) {
            return false;
        }
    }
    return true;
}

bool SingleSettingRules01ServiceManager::ApplyValueRule(const QString& key, RuleContext& context) {
    IRibbonItemManager* current = CurrentRibbon(context);
    // Computed anew for each key, so a preset found by the GDuplexType rule is already taken into
    // account. A ribbon change counts here only with automatic ribbon selection; after a manual
    // change a panel setting is kept if the new ribbon has the panel.
    const bool fallBack = (context.autoRibbon && context.ribbonChanged) || context.presetUnset;
    // A panel rule: off when the ribbon lacks the panel, the full setting when the ribbon or preset was reset.
    auto panelRule = [&](IRibbonItemManager* ribbon, bool (IRibbonItemManager::*has)() const, const char* off,
                         const char* on) {
        if (ribbon == nullptr) {
            return true; // a ribbon the list cannot resolve leaves the setting alone
        }
        // A missing panel forces the off value without comparing it with the current one, so the
        // key is reported as changed on each such run.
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
            // Cleared in the context too, so that FrontRibbon returns the current ribbon for the
            // rules that follow instead of the preset's front ribbon.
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
        // With the ribbon unchanged, a preset that is already set is left alone; the search runs
        // only when there is none.
        return !context.presetUnset || SearchDuplexPreset(context);
    }
    if (key == QLatin1String("IGDuplexPreset")) {
        if ((context.ribbonChanged || context.presetUnset) && current != nullptr &&
            current->GetDuplexPreset(current->GetDefaultUIDuplexPresetID()) != nullptr) {
            // Adds 1 for the setting's count from 1, the reverse of ChosenPreset: default ID 0 is
            // written as "1". The context's own number is not updated, which does no harm to later
            // lookups, as they use the default under this same condition.
            return WriteValue(key, QString::number(current->GetDefaultUIDuplexPresetID() + 1, 10), context);
        }
        return true;
    }
    if (key == QLatin1String("GShortPanelManagement")) {
        if (current == nullptr) {
            return true;
        }
        // Unlike the panel rules, a reset also leads to "OFF" here. Only a short ribbon that was
        // not reset keeps its setting.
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
        // These three contents are bound again on each pushing cycle, even when they hold
        // something. The other overlay contents are bound only when empty or unreadable.
        const bool always = key == QLatin1String("IOverlayCustomContentAfnor") ||
                            key == QLatin1String("IOverlayCustomContentMag") ||
                            key == QLatin1String("IOverlayCustomContentIso");
        return ResetContent(key, !always, context);
    }
    if (key.startsWith(QLatin1String("GMagT")) && key.endsWith(QLatin1String("Encoding"))) {
        if (!context.magTrackAuto) {
            return true;
        }
        // The digit at position 5 is the track: "GMagT2Encoding" gives 2, hence entry 1 of the
        // table, which is "ISO2", or "NONE" with the JIS2 option. The keys in kValueRuleKeys keep
        // the index between 0 and 2.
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
        // Only "DEFAULT" detection resets the definition; with another value the existing text
        // stays.
        return detection != QLatin1String("DEFAULT") || WriteValue(key, QStringLiteral("||"), context);
    }
    return true;
}

bool SingleSettingRules01ServiceManager::ApplyUIStateRules(RuleContext& context) {
    for (const char* key : kUIStateRuleKeys) {
        const QString name = QString::fromLatin1(key);
        const int base = baseUIStates_.value(name);
        // A key whose base state is hidden or disabled is skipped and keeps its current state, so
        // the rules cannot reveal it.
        if ((base == kReadOnly || base == kEditable) && !ApplyUIStateRule(name, context)) {
            return false;
        }
    }
    return true;
}

// The moves of one key's UI state (each true: a move never fails) and what its rules look at: whether the back
// can print, the ribbons of the faces and the current one and their ranges.
class SingleSettingRules01ServiceManager::UIStateRun {
public:
    // Takes the key's state and the ribbons once, at construction. An object therefore serves a
    // single key and a single move; the next key needs a new one to see the changes made before
    // it.
    UIStateRun(SingleSettingRules01ServiceManager& rules, const QString& key, RuleContext& context)
        : rules_(rules), key_(key), context_(context), editable_(rules.editableKeys_.value(key)),
          state_(rules.uiStates_.value(key)), backPossible_(context.duplexOn && rules.optionFlipOver_),
          front_(rules.FrontRibbon(context)), back_(rules.BackRibbon(context)), current_(rules.CurrentRibbon(context)),
          frontRange_(RangeOf(front_)), backRange_(RangeOf(back_)) {}

    bool Apply() {
        for (auto group : {&UIStateRun::RibbonAndColourRules, &UIStateRun::BlackPanelRules,
                           &UIStateRun::HalftoningRules, &UIStateRun::OverlayRules, &UIStateRun::MagneticRules,
                           &UIStateRun::DuplexAndPanelRules, &UIStateRun::RangeRules}) {
            // An empty result passes the key to the next group, while false is a real failure and
            // ends the search. Testing the bool without the optional would confuse the two.
            if (const std::optional<bool> result = (this->*group)()) {
                return *result;
            }
        }
        return true;
    }

private:
    using Rule = std::optional<bool>; // none: the key is not this group's

    // Records the key only when its state really changes, so changedKeys is not filled with keys
    // that merely had their rule run.
    bool Move(int to) {
        if (to != state_) {
            context_.changedKeys.append(key_);
            rules_.uiStates_[key_] = to;
        }
        return true;
    }
    // Acts on a hidden key only, so a disabled one stays disabled. The result depends on
    // editable_: hidden becomes editable (2) for an editable key and read-only (1) for another.
    bool Show() { return state_ == kHidden ? Move(editable_ ? kEditable : kReadOnly) : true; }
    // Leaves a disabled key visible; HideAll is the move that hides it too.
    bool Hide() { return state_ == kReadOnly || state_ == kEditable ? Move(kHidden) : true; }
    bool HideAll() { return state_ != kHidden ? Move(kHidden) : true; }
    bool ShowWhen(bool condition) { return condition ? Show() : Hide(); }
    bool Enable() { return state_ == kHidden || state_ == kDisabled ? Move(editable_ ? kEditable : kReadOnly) : true; }
    // A key that is not editable becomes read-only instead of disabled. If it is read-only
    // already, nothing moves.
    bool Disable() { return state_ == kHidden || state_ == kEditable ? Move(editable_ ? kDisabled : kReadOnly) : true; }
    // The Force moves ignore editable_, so a hidden key becomes editable or disabled even where
    // Show or Disable would make it read-only. A key that is already read-only is left as it is by
    // all three.
    bool ForceOn() { return state_ == kHidden ? Move(kEditable) : true; }
    bool ForceEnabled() { return state_ == kHidden || state_ == kDisabled ? Move(kEditable) : true; }
    bool ForceDisabled() { return state_ == kHidden || state_ == kEditable ? Move(kDisabled) : true; }
    bool Read(const char* name, QString& value) {
        return rules_.GetSettingValue(QString::fromLatin1(name), value, context_.error);
    }
    bool Is(const char* name) const { return key_ == QLatin1String(name); }
    // A range rule: colour (1) or monochrome (0); another range, or an unresolved ribbon, changes nothing.
    static bool ByRange(int range, const std::function<bool()>& colour, const std::function<bool()>& monochrome) {
        return range == kColourRange ? colour() : range == kMonochromeRange ? monochrome() : true;
    }
    // A rule on a value of the front or the back side: read first (the back only when it can print).
    bool SideRule(bool isBack, const char* name, const std::function<bool(const QString&)>& rule) {
        // Decided before the read, so an unreadable setting of the back side cannot fail the run
        // while the back cannot print.
        if (isBack && !backPossible_) {
            return Hide();
        }
        QString value;
        if (name != nullptr && !Read(name, value)) {
            return false;
        }
        return rule(value);
    }
    int RangeOfSide(bool isBack) const { return isBack ? backRange_ : frontRange_; }
    std::function<bool()> ShowFn() {
        return [this] { return Show(); };
    }
    std::function<bool()> HideFn() {
        return [this] { return Hide(); };
    }

    Rule RibbonAndColourRules() {
        if (Is("GRibbonType")) {
            return context_.autoRibbon ? Hide() : Show();
        }
        if (Is("FColorContrast") || Is("FColorBrightness")) {
            return ByRange(frontRange_, ShowFn(), HideFn());
        }
        if (Is("BColorContrast") || Is("BColorBrightness")) {
            return backPossible_ ? ByRange(backRange_, ShowFn(), HideFn()) : Hide();
        }
        return std::nullopt;
    }

    Rule BlackPanelRules() {
        if (Is("FBlackManagement") || Is("BBlackManagement")) {
            const bool isBack = Is("BBlackManagement");
            // Hides a disabled key as well, which matters here because the rule below disables
            // this key when the ribbon has no black panel.
            if (isBack && !backPossible_) {
                return HideAll();
            }
            IRibbonItemManager* ribbon = isBack ? back_ : front_;
            // The colour branch may use ribbon unchecked: a null ribbon has range -1, and then
            // neither branch runs.
            return ByRange(
                RangeOf(ribbon), [&] { return ribbon->IsRibbonK() ? Enable() : Disable(); },
                [this] { return HideAll(); });
        }
        const bool isBack = Is("BMonochromeContrast") || Is("IBBlackLevelValue") || Is("IBTextRegion");
        const char* management = isBack ? "BBlackManagement" : "FBlackManagement";
        if (Is("FMonochromeContrast") || Is("BMonochromeContrast")) {
            return SideRule(isBack, management, [&](const QString& value) {
                // With a colour ribbon the contrast depends on black being used at all; with a
                // monochrome ribbon it is shown whatever the management value, though that value
                // must still be readable.
                return ByRange(
                    RangeOfSide(isBack), [&] { return ShowWhen(value != QLatin1String("NOBLACKPOINT")); }, ShowFn());
            });
        }
        if (Is("IFBlackLevelValue") || Is("IBBlackLevelValue")) {
            return SideRule(isBack, management, [&](const QString& value) {
                // The same test as for the contrast, but a monochrome ribbon hides the level.
                return ByRange(
                    RangeOfSide(isBack), [&] { return ShowWhen(value != QLatin1String("NOBLACKPOINT")); }, HideFn());
            });
        }
        if (Is("IFTextRegion") || Is("IBTextRegion")) {
            return SideRule(isBack, management, [&](const QString& value) {
                return ByRange(
                    RangeOfSide(isBack), [&] { return ShowWhen(value == QLatin1String("TEXTINBLACK")); }, HideFn());
            });
        }
        return std::nullopt;
    }

    Rule HalftoningRules() {
        if (Is("FHalftoning")) {
            // The reverse of the colour settings: halftoning is hidden for colour and shown for
            // monochrome.
            return ByRange(frontRange_, HideFn(), ShowFn());
        }
        if (Is("BHalftoning")) {
            return backPossible_ ? ByRange(backRange_, HideFn(), ShowFn()) : Hide();
        }
        if (Is("IFThresholdValue") || Is("IBThresholdValue")) {
            const bool isBack = Is("IBThresholdValue");
            return SideRule(isBack, isBack ? "BHalftoning" : "FHalftoning", [&](const QString& value) {
                // The threshold follows the halftoning of its own side: shown only for a
                // monochrome ribbon with "THRESHOLD" chosen.
                return ByRange(RangeOfSide(isBack), HideFn(),
                               [&] { return ShowWhen(value == QLatin1String("THRESHOLD")); });
            });
        }
        return std::nullopt;
    }

    Rule OverlayRules() {
        if (Is("FOverlayManagement")) {
            // An unresolved ribbon says nothing about its panel, so the state is left alone
            // instead of being hidden.
            return front_ != nullptr ? (front_->IsRibbonOverlay() ? Show() : Hide()) : true;
        }
        if (Is("BOverlayManagement")) {
            return !backPossible_ ? Hide() : back_ != nullptr ? (back_->IsRibbonOverlay() ? Show() : Hide()) : true;
        }
        if (Is("FOverlayContrast") || Is("BOverlayContrast")) {
            const bool isBack = Is("BOverlayContrast");
            return SideRule(isBack, isBack ? "BOverlayManagement" : "FOverlayManagement", [&](const QString& value) {
                IRibbonItemManager* ribbon = isBack ? back_ : front_;
                if (ribbon == nullptr) {
                    return true;
                }
                // The ribbon is tested before the value, so a management value left over from
                // another ribbon cannot show the contrast when there is no overlay panel.
                return ribbon->IsRibbonOverlay() ? ShowWhen(value != QLatin1String("NOVARNISH")) : Hide();
            });
        }
        return std::nullopt;
    }

    Rule MagneticRules() {
        if (Is("UIMagTrackSettingMode") || Is("GMagCoercivity") || Is("GPipeDetection")) {
            return rules_.optionMagnetic_ ? ForceOn() : Hide();
        }
        if (key_.startsWith(QLatin1String("GMagT")) && key_.endsWith(QLatin1String("Encoding"))) {
            // In automatic mode the value rules write the encodings, so the fields are shown
            // disabled; otherwise they can be edited. HideAll is needed because automatic mode
            // leaves them disabled, a state Hide would not touch.
            return !rules_.optionMagnetic_ ? HideAll() : context_.magTrackAuto ? ForceDisabled() : ForceEnabled();
        }
        if (Is("IPipeDefinition")) {
            QString detection;
            if (!Read("GPipeDetection", detection)) {
                return false;
            }
            if (!rules_.optionMagnetic_ || detection == QLatin1String("OFF")) {
                return HideAll();
            }
            // "DEFAULT" shows the definition greyed out, matching the value rule that resets it to
            // "||"; "CUSTOM" opens it for editing. Another detection value keeps the present
            // state.
            return detection == QLatin1String("DEFAULT")  ? ForceDisabled()
                   : detection == QLatin1String("CUSTOM") ? ForceEnabled()
                                                          : true;
        }
        return std::nullopt;
    }

    Rule DuplexAndPanelRules() {
        if (Is("IGDuplexPreset") || Is("GDuplexType") || Is("BPageRotate180")) {
            return backPossible_ ? Show() : Hide();
        }
        if (Is("FPageRotate180")) {
            return Show();
        }
        if (Is("Duplex")) {
            // Without the flip-over option the setting is disabled instead of hidden, and the
            // value rule switches duplex to "NONE".
            return rules_.optionFlipOver_ ? ForceEnabled() : ForceDisabled();
        }
        if (Is("GShortPanelManagement")) {
            return current_ != nullptr ? (current_->IsRibbonShort() ? Show() : Hide()) : true;
        }
        if (Is("IShortPanelShift")) {
            QString value;
            if (!Read("GShortPanelManagement", value)) {
                return false;
            }
            // The shift needs both a short ribbon and the "CUSTOM" management value; a ribbon that
            // is not short hides it whatever the value.
            return current_ != nullptr
                       ? (current_->IsRibbonShort() ? ShowWhen(value == QLatin1String("CUSTOM")) : Hide())
                       : true;
        }
        return std::nullopt;
    }

    // Rules on the ranges of both faces, and the IQLA values under their switch.
    Rule RangeRules() {
        if (Is("IPostSmoothing") || Is("GSmoothing") || Is("IGSendIQLA")) {
            // One colour face is enough to show these. Hiding takes a monochrome face and no
            // colour one, and with both ranges unknown nothing changes. With a colour front and a
            // monochrome back, these and IGMonochromeSpeed are all shown.
            if (frontRange_ == kColourRange || backRange_ == kColourRange) {
                return Show();
            }
            return frontRange_ == kMonochromeRange || backRange_ == kMonochromeRange ? Hide() : true;
        }
        if (Is("IGMonochromeSpeed")) {
            if (frontRange_ == kMonochromeRange || backRange_ == kMonochromeRange) {
                return Show();
            }
            return frontRange_ == kColourRange || backRange_ == kColourRange ? Hide() : true;
        }
        if (key_.startsWith(QLatin1String("IGIQLA"))) {
            QString send;
            if (!Read("IGSendIQLA", send)) {
                return false;
            }
            // Reads the live map, not a snapshot, so it sees the state IGSendIQLA was given
            // earlier in this run. A switch that is "ON" but hidden does not show its values.
            return ShowWhen(send == QLatin1String("ON") &&
                            rules_.uiStates_.value(QStringLiteral("IGSendIQLA")) != kHidden);
        }
        return std::nullopt;
    }

    SingleSettingRules01ServiceManager& rules_;
    const QString& key_;
    RuleContext& context_;
    const bool editable_;
    // The state before the run; Move updates the map but not this copy.
    const int state_;
    const bool backPossible_;
    IRibbonItemManager* front_;
    IRibbonItemManager* back_;
    IRibbonItemManager* current_;
    const int frontRange_;
    const int backRange_;
};

bool SingleSettingRules01ServiceManager::ApplyUIStateRule(const QString& key, RuleContext& context) {
    // The object holds the key and the context by reference, so it must not outlive this call.
    return UIStateRun(*this, key, context).Apply();
}

} // namespace coreservices
