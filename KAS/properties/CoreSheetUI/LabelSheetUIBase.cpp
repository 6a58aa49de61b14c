/*
 * Holds what the label editors have in common: reading their parameters, checking them, and
 * receiving values from outside. The slots for value, allowed values, default and state just store
 * what they get; the display changes when OnRefreshSheet or OnTranslateUI calls the derived
 * class's RefreshUI or TranslateUI. A sender therefore sets the values first and asks for the
 * refresh afterwards.
 */
#include "LabelSheetUIBase.h"

#include "DeviceActionSupport.h"
#include "ISettingsTranslationHelperManager.h"
#include "SheetUIControls.h"
#include "SheetUIParameterNames.h"
#include "SheetUIParameters.h"

#include <QLabel>

namespace sheetui {

LabelSheetUIBase::LabelSheetUIBase(ITransversalServicesProvider* context, const char16_t* className,
                                   const SheetUIParameters& parameters)
    : SheetUIManagerBase(context, className) {
    translationHelper_ = sheetui::SettingsTranslation(context_);
    ReadLayoutParameters(parameters);
    allowedValues_ = parameters.Text(setting::kAllowedValues);
    defaultValue_ = parameters.Text(setting::kDefaultValue);
    settingKey_ = parameters.Text(setting::kSettingKey);
    hasTitle_ = parameters.Bool(text::kHasTitle);
    isTitleRightAligned_ = parameters.Bool(text::kIsTitleRightAligned);
    titleTextID_ = parameters.Text(text::kTitleTextID);
    titleMinWidth_ = parameters.Int(text::kTitleMinWidth);
    // The fallback "0" matches neither mode, so a label without a function ID fails
    // CheckParameters.
    functionID_ = parameters.Text(info::kFunctionID, QStringLiteral("0"));
    groupInfoKeyID_ = parameters.Text(info::kGroupInfoKeyID);
    infoKeyID_ = parameters.Text(info::kInfoKeyID);
}

LabelSheetUIBase::~LabelSheetUIBase() = default;

bool LabelSheetUIBase::IsSettingMode() const {
    return functionID_ == QLatin1String("1");
}

// Setting mode needs a key and a default found in the allowed values; information mode needs both
// the group key and the item key. In either mode a title that is switched on must have a text ID,
// so "3002" with both keys but hasTitle_ true and an empty titleTextID_ is refused.
bool LabelSheetUIBase::CheckParameters() const {
    const bool settingMode = IsSettingMode() && !settingKey_.isEmpty() && IsListValue(allowedValues_, defaultValue_);
    const bool informationMode =
        functionID_ == QLatin1String("3002") && !groupInfoKeyID_.isEmpty() && !infoKeyID_.isEmpty();
    return (settingMode || informationMode) && (!hasTitle_ || !titleTextID_.isEmpty());
}

// The label is returned without a parent or text; the caller has to put it into a layout, which
// gives it an owner, and TranslateUI fills in the text.
QLabel* LabelSheetUIBase::MakeTitleLabel() const {
    auto* label = new QLabel();
    label->setMinimumWidth(titleMinWidth_);
    label->setMinimumHeight(16);
    label->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    label->setStyleSheet(ColorStyle("QLabel", defaultTextColor_));
    return label;
}

QString LabelSheetUIBase::SettingText() const {
    // The helper maps key and value to a text ID, which Text then looks up in the current
    // language. Without a helper the ID is empty.
    const QString id =
        translationHelper_ != nullptr ? translationHelper_->GetTranslation(settingKey_, value_, 0) : QString();
    return Text(context_, id);
}

QWidget* LabelSheetUIBase::GetWidget() {
    return topWidget_;
}

void LabelSheetUIBase::OnTranslateUI() {
    LogDebug(u"OnTranslateUI");
    TranslateUI();
}

// The arguments are ignored: the refresh works from the members stored by the other slots.
void LabelSheetUIBase::OnRefreshSheet(bool, QString, int, QStringList) {
    LogDebug(u"OnRefreshSheet");
    RefreshUI();
}

void LabelSheetUIBase::OnChangeUIState(int state) {
    LogDebug(u"OnChangeUIState");
    // Information labels have no setting whose state could disable them, so uiState_ keeps its
    // initial value there.
    if (IsSettingMode()) {
        uiState_ = state;
    }
}

void LabelSheetUIBase::OnSetValue(QString value) {
    LogDebug(u"OnSetValue");
    value_ = value;
}

// The new list is not checked against the default; CheckParameters looks at the two together
// during Initialize.
void LabelSheetUIBase::OnSetAllowedValues(QString allowedValues) {
    LogDebug(u"OnSetAllowedValues");
    allowedValues_ = allowedValues;
}

void LabelSheetUIBase::OnSetDefaultValue(QString defaultValue) {
    LogDebug(u"OnSetDefaultValue");
    defaultValue_ = defaultValue;
}

} // namespace sheetui
