/*
 * Edits a two-valued setting through a pair of radio buttons. Initialize checks the parameters and
 * then builds the widgets; after that RefreshUI carries value_, bindState_ and uiState_ to the
 * screen, and RadioButtonClicked carries a choice back into value_ and out through SignalSetValue.
 * Button ids 0 and 1 double as positions in the allowed value list, which ties captions, selection
 * and clicks together. The updating_ flag holds back the signal during a refresh.
 */
#include "Radio01SheetUIManager.h"

#include "DeviceActionSupport.h"
#include "ISettingsTranslationHelperManager.h"
#include "SheetUIControls.h"
#include "SheetUIParameterNames.h"
#include "SheetUIParameters.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QRadioButton>

namespace {
constexpr const char16_t* kClass = u"Radio01SheetUIManager";
}

Radio01SheetUIManager::Radio01SheetUIManager(ITransversalServicesProvider* context, QStringList* names,
                                             QStringList* values)
    : EditorSheetUIBase(context, kClass) {
    translationHelper_ = sheetui::SettingsTranslation(context_);
    const sheetui::SheetUIParameters parameters(names, values);
    ReadValueParameters(parameters);
    settingKey_ = parameters.Text(sheetui::setting::kSettingKey);
}

Radio01SheetUIManager::~Radio01SheetUIManager() {
    LogDestructing();
    // The group is a child of this widget, and the layout and buttons become its children through
    // setLayout, so this one delete frees them all. It does nothing if the widget was never built.
    delete topWidget_;
}

bool Radio01SheetUIManager::IsListValid() const {
    return sheetui::IsListForm(allowedValues_) && sheetui::ListItems(allowedValues_).size() == 2;
}

QString Radio01SheetUIManager::GetAllowedValueAt(int index) const {
    return IsListValid() ? sheetui::ListItemAt(allowedValues_, index) : QString();
}

bool Radio01SheetUIManager::CheckParameters() const {
    // The default must be one of the two entries: a list of A and B with default C is rejected.
    // The bind text is needed only when the bind box is shown.
    return !settingKey_.isEmpty() && IsListValid() &&
           (defaultValue_ == GetAllowedValueAt(0) || defaultValue_ == GetAllowedValueAt(1)) &&
           (!showBindState_ || !bindTextID_.isEmpty());
}

bool Radio01SheetUIManager::Initialize() {
    // The && stops before CreateUI when the parameters are bad, so no widgets are made for an
    // unusable sheet.
    return InitializeOnce([this] { return CheckParameters() && CreateUI(); });
}

bool Radio01SheetUIManager::CreateUI() {
    if (topWidget_ != nullptr) {
        return true;
    }
    topWidget_ = sheetui::MakeTopWidget(minWidth_, hasFixedSize_);
    CreateBindCheckBox();
    int buttonWidth = minWidth_ - leftSpacing_ - rightSpacing_;
    if (showBindState_) {
        // The 4 matches the gap column set below. A width of 200 with spacings of 5 and 5 and a
        // box of 16 leaves 190 - 20 = 170 for each button; qMax keeps a narrow sheet from giving a
        // negative width.
        buttonWidth -= bindCheckBox_->minimumWidth() + 4;
    }
    auto makeButton = [&]() {
        auto* button = new QRadioButton();
        button->setMinimumWidth(qMax(0, buttonWidth));
        button->setMaximumHeight(17);
        button->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
        button->setStyleSheet(sheetui::ColorStyle("QRadioButton", defaultTextColor_));
        return button;
    };
    firstButton_ = makeButton();
    secondButton_ = makeButton();
    group_ = new QButtonGroup(topWidget_);
    // These ids must stay equal to the list positions, because RadioButtonClicked passes the id
    // straight to GetAllowedValueAt.
    group_->addButton(firstButton_, 0);
    group_->addButton(secondButton_, 1);
    connect(group_, &QButtonGroup::idClicked, this, &Radio01SheetUIManager::RadioButtonClicked);
    layout_ = new QGridLayout();
    ApplySpacing(layout_);
    layout_->setSpacing(0);
    layout_->addWidget(bindCheckBox_, 0, 0, Qt::AlignVCenter);
    layout_->addWidget(firstButton_, 0, 2, Qt::AlignVCenter);
    layout_->addWidget(secondButton_, 2, 2, Qt::AlignVCenter);
    if (showBindState_) {
        layout_->setColumnMinimumWidth(1, 4);
    }
    layout_->setRowMinimumHeight(1, 4);
    topWidget_->setLayout(layout_);
    bindCheckBox_->setVisible(showBindState_);
    return true;
}

void Radio01SheetUIManager::TranslateUI() {
    if (topWidget_ == nullptr) {
        return;
    }
    bindCheckBox_->setToolTip(sheetui::Text(context_, bindTextID_));
    int index = 0;
    for (QRadioButton* button : {firstButton_, secondButton_}) {
        const QString id = translationHelper_ != nullptr
                               ? translationHelper_->GetTranslation(settingKey_, GetAllowedValueAt(index), 0)
                               : QString();
        button->setText(sheetui::Text(context_, id));
        ++index;
    }
    ApplySpacing(layout_);
}

void Radio01SheetUIManager::SetButtons(bool exclusive, int checkedId, bool enabled) {
    // Exclusivity has to be set first, because an exclusive group refuses to uncheck its checked
    // button. With it off, id -1 clears both buttons; with it on, checking the second button
    // unchecks the first.
    group_->setExclusive(exclusive);
    firstButton_->setChecked(checkedId == 0);
    secondButton_->setChecked(checkedId == 1);
    firstButton_->setEnabled(enabled);
    secondButton_->setEnabled(enabled);
}

void Radio01SheetUIManager::RefreshUI() {
    if (topWidget_ == nullptr) {
        return;
    }
    updating_ = true;
    // States 1 to 3 display the bind state and value, but only state 2 lets the user change them;
    // other states show everything cleared and disabled.
    if (uiState_ >= 1 && uiState_ <= 3) {
        bindCheckBox_->setEnabled(uiState_ == 2);
        bindCheckBox_->setChecked(bindState_);
        if (bindState_) {
            SetButtons(true, value_ == GetAllowedValueAt(0) ? 0 : 1, uiState_ == 2);
        } else {
            SetButtons(false, -1, false);
        }
    } else {
        SetButtons(false, -1, false);
        bindCheckBox_->setChecked(false);
        bindCheckBox_->setEnabled(false);
    }
    updating_ = false;
}

void Radio01SheetUIManager::RadioButtonClicked(int id) {
    value_ = GetAllowedValueAt(id);
    if (!updating_) {
        emit SignalSetValue(value_);
    }
}
