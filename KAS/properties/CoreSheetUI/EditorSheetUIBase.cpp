/*
 * Keeps the state a value sheet is given and builds the widgets such sheets share. The setter
 * slots log and store without touching the screen; what they stored shows once OnRefreshSheet or
 * OnTranslateUI calls RefreshUI or TranslateUI, which do nothing unless a sheet overrides them. In
 * the other direction, a toggled bind check box goes through ManageBindCheckBoxToggled, where
 * updating_ decides whether the change is sent out.
 */
#include "EditorSheetUIBase.h"

#include "SheetUIControls.h"
#include "SheetUIParameterNames.h"
#include "SheetUIParameters.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace sheetui {

EditorSheetUIBase::~EditorSheetUIBase() = default;

QWidget* EditorSheetUIBase::GetWidget() {
    return topWidget_;
}

void EditorSheetUIBase::ReadValueParameters(const SheetUIParameters& parameters) {
    ReadLayoutParameters(parameters);
    showBindState_ = parameters.Bool(setting::kShowBindState);
    allowedValues_ = parameters.Text(setting::kAllowedValues);
    defaultValue_ = parameters.Text(setting::kDefaultValue);
    bindTextID_ = parameters.Text(setting::kBindTextID);
}

void EditorSheetUIBase::CreateBindCheckBox() {
    bindCheckBox_ = MakeBindCheckBox();
    connect(bindCheckBox_, &QCheckBox::toggled, this, &EditorSheetUIBase::ManageBindCheckBoxToggled);
}

QLabel* EditorSheetUIBase::MakeRowLabel() const {
    auto* label = new QLabel();
    label->setMaximumHeight(16);
    label->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    label->setStyleSheet(ColorStyle("QLabel", defaultTextColor_));
    return label;
}

QLineEdit* EditorSheetUIBase::MakeField(int width, const QString& inputMask) const {
    auto* field = new QLineEdit();
    field->setMaximumHeight(20);
    field->setFixedWidth(width);
    field->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    field->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    field->setInputMask(inputMask);
    field->setStyleSheet(QString());
    return field;
}

// The caller's layout and label pointers are filled in directly. configure runs after the object
// name and empty style are set, so it can replace either. Until setLayout the label has no parent;
// from then on topWidget_ owns label and grid, and deleting it frees both.
void EditorSheetUIBase::BuildLabelUI(const char* objectName, Qt::Alignment alignment,
                                     const std::function<void(QLabel*)>& configure, QGridLayout*& layout,
                                     QLabel*& label) {
    topWidget_ = MakeTopWidget(minWidth_, hasFixedSize_);
    layout = new QGridLayout();
    layout->setSpacing(0);
    ApplySpacing(layout);
    label = new QLabel();
    label->setStyleSheet(QString());
    label->setObjectName(QLatin1String(objectName));
    configure(label);
    layout->addWidget(label, 0, 0, alignment);
    topWidget_->setLayout(layout);
    label->setVisible(true);
}

// The new state is stored in both cases; only the signal is held back. If a sheet ticks the box
// while updating_ is true, bindState_ becomes true and nothing is sent.
void EditorSheetUIBase::ManageBindCheckBoxToggled(bool checked) {
    bindState_ = checked;
    if (!updating_) {
        emit SignalBindChange(checked);
    }
}

void EditorSheetUIBase::OnTranslateUI() {
    LogDebug(u"OnTranslateUI");
    TranslateUI();
}

// The arguments are ignored, so a partial refresh redraws as much as a full one.
void EditorSheetUIBase::OnRefreshSheet(bool, QString, int, QStringList) {
    LogDebug(u"OnRefreshSheet");
    RefreshUI();
}

void EditorSheetUIBase::OnChangeUIState(int state) {
    LogDebug(u"OnChangeUIState");
    uiState_ = state;
}

void EditorSheetUIBase::OnSetValue(QString value) {
    LogDebug(u"OnSetValue");
    value_ = value;
}

void EditorSheetUIBase::OnSetAllowedValues(QString allowedValues) {
    LogDebug(u"OnSetAllowedValues");
    allowedValues_ = allowedValues;
}

void EditorSheetUIBase::OnSetDefaultValue(QString defaultValue) {
    LogDebug(u"OnSetDefaultValue");
    defaultValue_ = defaultValue;
}

void EditorSheetUIBase::OnSetBindState(bool state) {
    LogDebug(u"OnSetBindState");
    bindState_ = state;
}

} // namespace sheetui
