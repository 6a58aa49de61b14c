#include "Label02SheetUIManager.h"

#include "ISettingsTranslationHelperManager.h"
#include "SheetUIControls.h"
#include "SheetUIParameters.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {
constexpr const char16_t* kClass = u"Label02SheetUIManager";
}

Label02SheetUIManager::Label02SheetUIManager(ITransversalServicesProvider* context, QStringList* names,
                                             QStringList* values)
    : SheetUIManagerBase(context, kClass) {
    if (context_ != nullptr) {
        translationHelper_ = static_cast<ISettingsTranslationHelperManager*>(
            context_->GetHelper(QStringLiteral("SettingsTranslationHelper")));
    }
    const sheetui::SheetUIParameters parameters(names, values);
    ReadLayoutParameters(parameters);
    allowedValues_ = parameters.Text("AllowedValues");
    defaultValue_ = parameters.Text("DefaultValue");
    settingKey_ = parameters.Text("SettingKey");
    hasTitle_ = parameters.Bool("hasTitle");
    isTitleRightAligned_ = parameters.Bool("isTitleRightAligned");
    titleTextID_ = parameters.Text("titleTextID");
    titleMinWidth_ = parameters.Int("titleMinWidth");
    functionID_ = parameters.Text("FunctionID", QStringLiteral("0"));
    groupInfoKeyID_ = parameters.Text("groupInfoKeyID");
    infoKeyID_ = parameters.Text("infoKeyID");
    dataWidth_ = parameters.Int("dataWidth");
    hasEndText_ = parameters.Bool("hasEndText");
    endTextID_ = parameters.Text("endTextID");
    endTextMinWidth_ = parameters.Int("endTextMinWidth");
}

Label02SheetUIManager::~Label02SheetUIManager() {
    LogDestructing();
    delete topWidget_;
}

bool Label02SheetUIManager::IsSettingMode() const {
    return functionID_ == QLatin1String("1");
}

bool Label02SheetUIManager::CheckParameters() const {
    const bool settingMode =
        IsSettingMode() && !settingKey_.isEmpty() && sheetui::IsListValue(allowedValues_, defaultValue_);
    const bool informationMode =
        functionID_ == QLatin1String("3002") && !groupInfoKeyID_.isEmpty() && !infoKeyID_.isEmpty();
    return (settingMode || informationMode) && (!hasTitle_ || !titleTextID_.isEmpty()) &&
           (!hasEndText_ || !endTextID_.isEmpty());
}

bool Label02SheetUIManager::Initialize() {
    return InitializeOnce([this] { return CheckParameters() && CreateUI(); });
}

bool Label02SheetUIManager::CreateUI() {
    if (topWidget_ != nullptr) {
        return true;
    }
    topWidget_ = sheetui::MakeTopWidget(minWidth_, hasFixedSize_);
    const QString labelStyle = sheetui::ColorStyle("QLabel", defaultTextColor_);
    titleLabel_ = new QLabel();
    titleLabel_->setMinimumWidth(titleMinWidth_);
    titleLabel_->setMinimumHeight(16);
    titleLabel_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    titleLabel_->setStyleSheet(labelStyle);
    field_ = new QLineEdit();
    field_->setMaximumHeight(20);
    field_->setFixedWidth(dataWidth_);
    field_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    field_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    field_->setFocusPolicy(Qt::NoFocus);
    field_->setStyleSheet(QString());
    endLabel_ = new QLabel();
    endLabel_->setMinimumHeight(16);
    int width = endTextMinWidth_ - leftSpacing_ - rightSpacing_;
    if (hasTitle_) {
        width -= qMax(titleLabel_->width(), titleMinWidth_) + 5;
    }
    endLabel_->setMinimumWidth(qMax(0, width));
    endLabel_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    endLabel_->setWordWrap(true);
    endLabel_->setStyleSheet(labelStyle);
    layout_ = new QGridLayout();
    ApplySpacing(layout_);
    layout_->setSpacing(0);
    const Qt::Alignment leading = hasEndText_ ? Qt::Alignment() : (Qt::AlignLeft | Qt::AlignHCenter);
    layout_->addWidget(titleLabel_, 0, 0, hasTitle_ ? leading : Qt::Alignment());
    layout_->addWidget(field_, 0, 2, leading);
    layout_->addWidget(endLabel_, 0, 4);
    if (hasTitle_) {
        layout_->setColumnMinimumWidth(1, 5);
    }
    if (hasEndText_) {
        layout_->setColumnMinimumWidth(3, 5);
    }
    topWidget_->setLayout(layout_);
    titleLabel_->setVisible(hasTitle_);
    endLabel_->setVisible(hasEndText_);
    return true;
}

void Label02SheetUIManager::TranslateUI() {
    if (topWidget_ == nullptr) {
        return;
    }
    titleLabel_->setText(sheetui::Text(context_, titleTextID_) + QStringLiteral(" :"));
    if (IsSettingMode()) {
        const QString id =
            translationHelper_ != nullptr ? translationHelper_->GetTranslation(settingKey_, value_, 0) : QString();
        field_->setText(sheetui::Text(context_, id));
    }
    endLabel_->setText(sheetui::Text(context_, endTextID_));
    const bool mirrored = sheetui::IsRightToLeft(context_);
    sheetui::SetMargins(layout_, mirrored, leftSpacing_, topSpacing_, rightSpacing_, bottomSpacing_);
    for (QLabel* label : {titleLabel_, endLabel_}) {
        if (mirrored) {
            const bool rtl = label->text().isRightToLeft();
            const bool right = isTitleRightAligned_ ? rtl : !rtl;
            label->setAlignment(right ? Qt::AlignRight : Qt::AlignLeft);
        } else {
            label->setAlignment(isTitleRightAligned_ ? Qt::AlignRight : Qt::AlignLeft);
        }
    }
}

void Label02SheetUIManager::RefreshUI() {
    if (topWidget_ == nullptr) {
        return;
    }
    if (IsSettingMode()) {
        const bool enabled = uiState_ == 2;
        titleLabel_->setEnabled(enabled);
        field_->setEnabled(enabled);
        endLabel_->setEnabled(enabled);
        field_->clear();
        TranslateUI();
        return;
    }
    QString found;
    if (sheetui::GetInformationValue(this, value_, groupInfoKeyID_, infoKeyID_, &found)) {
        field_->setText(found);
    } else {
        field_->clear();
    }
}

QWidget* Label02SheetUIManager::GetWidget() {
    return topWidget_;
}

void Label02SheetUIManager::OnTranslateUI() {
    LogDebug(u"OnTranslateUI");
    TranslateUI();
}

void Label02SheetUIManager::OnRefreshSheet(bool, QString, int, QStringList) {
    LogDebug(u"OnRefreshSheet");
    RefreshUI();
}

void Label02SheetUIManager::OnChangeUIState(int state) {
    LogDebug(u"OnChangeUIState");
    if (IsSettingMode()) {
        uiState_ = state;
    }
}

void Label02SheetUIManager::OnSetValue(QString value) {
    LogDebug(u"OnSetValue");
    value_ = value;
}

void Label02SheetUIManager::OnSetAllowedValues(QString allowedValues) {
    LogDebug(u"OnSetAllowedValues");
    allowedValues_ = allowedValues;
}

void Label02SheetUIManager::OnSetDefaultValue(QString defaultValue) {
    LogDebug(u"OnSetDefaultValue");
    defaultValue_ = defaultValue;
}
