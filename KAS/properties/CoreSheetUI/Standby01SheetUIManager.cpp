/*
 * Builds and drives a sheet of two printer delays, each a check box with a spin box in minutes,
 * plus checkBox1_, which turns both off. CreateUI makes the widgets once the parameters pass the
 * checks in Initialize, ReadStandbySettings copies the printer's answer into them, and
 * WriteStandbySettings sends their state back. In between, the toggled handlers keep the three
 * boxes consistent and enable button2_ to show that there is something to apply. The handlers
 * return at once while refreshInProgress_ is set, so widget changes made under that flag do not
 * count as edits.
 */
#include "Standby01SheetUIManager.h"

#include "DeviceActionSupport.h"
#include "SheetFunctionRequest.h"
#include "SheetUIParameterNames.h"
#include "SheetUIParameters.h"

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {

constexpr const char16_t* kClass = u"Standby01SheetUIManager";

// The read and write functions of the standby sheet.
constexpr int kRefresh = 4000;
constexpr int kApply = 4001;

} // namespace

Standby01SheetUIManager::Standby01SheetUIManager(ITransversalServicesProvider* context, QStringList* names,
                                                 QStringList* values)
    : StandbySheetUIBase(context, kClass, sheetui::SheetUIParameters(names, values)) {
    const sheetui::SheetUIParameters parameters(names, values);
    minSleepMode_ = parameters.Int(sheetui::standby::kMinSleepMode);
    maxSleepMode_ = parameters.Int(sheetui::standby::kMaxSleepMode);
    sleepModeDefaultState_ = parameters.Bool(sheetui::standby::kSleepModeDefaultState);
    sleepModeDefaultValue_ = parameters.Text(sheetui::standby::kSleepModeDefaultValue);
}

Standby01SheetUIManager::~Standby01SheetUIManager() {
    LogDestructing();
    delete rootWidget_;
}

bool Standby01SheetUIManager::Initialize() {
    return InitializeOnce([this] {
        // Each minimum must be nonzero and strictly below its maximum: 1 to 60 passes, 5 to 5
        // fails. If a check fails, CreateUI is not called and the widget pointers declared in this
        // class stay null.
        bool valid = minSleepMode_ != 0 && minSleepMode_ < maxSleepMode_ && minStandby_ != 0 &&
                     minStandby_ < maxStandby_ && !sleepModeDefaultValue_.isEmpty() && !standbyDefaultValue_.isEmpty();
        for (const QString& id : textIDs_) {
            valid = valid && !id.isEmpty();
        }
        if (valid && rootWidget_ == nullptr) {
            CreateUI();
        }
        return valid;
    });
}

void Standby01SheetUIManager::CreateUI() {
    // Must come first: checkBox2_ and button3_ are connected below but not created in this method.
    CreateStandbyWidgets();
    checkBox1_ = MakeCheckBox("CheckBox1", textMinWidth_[0], QSizePolicy::MinimumExpanding);
    checkBox3_ = MakeCheckBox("CheckBox3", textMinWidth_[1], QSizePolicy::Minimum);
    QFont bold;
    bold.setBold(true);
    sleepTitleLabel_ =
        MakeLabel("SleepTitleLabel", textMinWidth_[2], 16, QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    sleepTitleLabel_->setFont(bold);
    sleepDelayLabel_ = MakeLabel("SleepDelayLabel", textMinWidth_[3], 16, QSizePolicy::Minimum, QSizePolicy::Fixed);
    sleepNoteLabel_ = MakeLabel("SleepNoteLabel", textMinWidth_[4], textMinHeight_, QSizePolicy::MinimumExpanding,
                                QSizePolicy::Minimum);
    sleepNoteLabel_->setWordWrap(true);
    sleepSpinBox_ = MakeSpinBox("SleepSpinBox", minSleepMode_, maxSleepMode_);

    connect(checkBox1_, &QCheckBox::toggled, this, &Standby01SheetUIManager::ManageCheckBox1Toggled);
    connect(checkBox2_, &QCheckBox::toggled, this, &Standby01SheetUIManager::ManageCheckBox2Toggled);
    connect(checkBox3_, &QCheckBox::toggled, this, &Standby01SheetUIManager::ManageCheckBox3Toggled);
    connect(sleepSpinBox_, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &Standby01SheetUIManager::ManageSpinBoxValueChange);
    sheetui::ConnectAction(button3_, &QPushButton::clicked, this, &Standby01SheetUIManager::Button3Clicked);

    // Content sits in the even rows, and the odd rows only hold a minimum height as spacing.
    // Inserting a row means renumbering those after it.
    QGridLayout* grid = MakeGrid();
    grid->addWidget(checkBox1_, 0, 1);
    grid->setRowMinimumHeight(1, internalBottomSpacing2_);
    AddTitle(grid, standbyTitleLabel_, 2);
    grid->setRowMinimumHeight(3, internalBottomSpacing1_);
    grid->addLayout(MakeDelayRow(checkBox2_, standbyDelayLabel_, standbySpinBox_), 4, 1);
    grid->setRowMinimumHeight(5, internalBottomSpacing1_);
    grid->addWidget(standbyNoteLabel_, 6, 1);
    grid->setRowMinimumHeight(7, internalBottomSpacing2_);
    AddTitle(grid, sleepTitleLabel_, 8);
    grid->setRowMinimumHeight(9, internalBottomSpacing1_);
    grid->addLayout(MakeDelayRow(checkBox3_, sleepDelayLabel_, sleepSpinBox_), 10, 1);
    grid->setRowMinimumHeight(11, internalBottomSpacing1_);
    grid->addWidget(sleepNoteLabel_, 12, 1);
    grid->setRowMinimumHeight(13, 3 * internalBottomSpacing2_);
    grid->addLayout(MakeButtonRow(), 14, 1);
    FinishUI(grid);
}

void Standby01SheetUIManager::TranslateMore() {
    // Text numbers count from 1 while textIDs_ counts from 0, so text(7) reads textIDs_[6].
    auto text = [&](int number) { return sheetui::Text(context_, textIDs_[number - 1]); };
    sleepTitleLabel_->setText(text(7));
    sleepDelayLabel_->setText(text(8));
    sleepNoteLabel_->setText(text(9));
    checkBox1_->setText(text(10));
    checkBox3_->setText(text(12));
    AlignLabels(sleepTitleLabel_, sleepDelayLabel_, sleepNoteLabel_);
}
bool Standby01SheetUIManager::ReadStandbySettings(bool isAtStart) {
    QString values[5];
    // The answer holds the sleep state and delay in values[0] and [1], the standby state and delay
    // in [2] and [3], and the state of checkBox1_ in [4]. On failure the method returns before it
    // touches a widget.
    if (!RequestSettings(kRefresh, isAtStart, Flag(sleepModeDefaultState_), sleepModeDefaultValue_, values)) {
        return false;
    }
    standbySpinBox_->setValue(Minutes(values[3]));
    sleepSpinBox_->setValue(Minutes(values[1]));
    const bool permitted = Permitted();
    checkBox1_->setEnabled(permitted);
    checkBox1_->setChecked(values[4] == QLatin1String("1"));
    // With checkBox1_ checked, the two on/off states in the answer are ignored and both boxes show
    // as off. Otherwise the enabled states are set here by hand, because the toggled handlers do
    // nothing during a refresh.
    if (checkBox1_->isChecked()) {
        ApplyCheckBoxRule(permitted);
    } else {
        checkBox2_->setEnabled(permitted);
        checkBox3_->setEnabled(permitted);
        checkBox2_->setChecked(values[2] == QLatin1String("1"));
        checkBox3_->setChecked(values[0] == QLatin1String("1"));
        standbySpinBox_->setEnabled(checkBox2_->isChecked() && permitted);
        sleepSpinBox_->setEnabled(checkBox3_->isChecked() && permitted);
    }
    return true;
}

// Derives the state of the two delay rows from checkBox1_. When it is checked, both rows are
// unchecked and disabled and permitted has no effect. When it is not, the check marks stay as they
// are, and a spin box is enabled only if its own box is checked and permitted is true.
void Standby01SheetUIManager::ApplyCheckBoxRule(bool permitted) {
    if (checkBox1_->isChecked()) {
        checkBox2_->setEnabled(false);
        checkBox3_->setEnabled(false);
        checkBox2_->setChecked(false);
        checkBox3_->setChecked(false);
        standbySpinBox_->setEnabled(false);
        sleepSpinBox_->setEnabled(false);
    } else {
        checkBox2_->setEnabled(permitted);
        checkBox3_->setEnabled(permitted);
        standbySpinBox_->setEnabled(checkBox2_->isChecked() && permitted);
        sleepSpinBox_->setEnabled(checkBox3_->isChecked() && permitted);
    }
}

bool Standby01SheetUIManager::WriteStandbySettings() {
    // The order differs from the one read: standby comes before sleep here. Minutes are multiplied
    // back into seconds, so 15 is sent as "900", and a delay is sent even when its box is off.
    return SendSettings(kApply, {Flag(checkBox2_->isChecked()), QString::number(standbySpinBox_->value() * 60),
                                 Flag(checkBox3_->isChecked()), QString::number(sleepSpinBox_->value() * 60),
                                 Flag(checkBox1_->isChecked())});
}

void Standby01SheetUIManager::SetLabelsEnabled(bool enabled) {
    StandbySheetUIBase::SetLabelsEnabled(enabled);
    sleepDelayLabel_->setEnabled(enabled);
    sleepNoteLabel_->setEnabled(enabled);
}

void Standby01SheetUIManager::ShowUnread() {
    // Shows the unread state as switched off and locked, with the sleep delay emptied so that no
    // earlier number stays visible.
    checkBox1_->setChecked(true);
    checkBox1_->setEnabled(false);
    StandbySheetUIBase::ShowUnread();
    checkBox3_->setChecked(false);
    checkBox3_->setEnabled(false);
    sleepSpinBox_->clear();
    sleepSpinBox_->setEnabled(false);
}
void Standby01SheetUIManager::Button3Clicked() {
    if (refreshInProgress_) {
        return;
    }
    // Only fills the widgets with the defaults; nothing is sent until the settings are applied.
    standbySpinBox_->setValue(Minutes(standbyDefaultValue_));
    sleepSpinBox_->setValue(Minutes(sleepModeDefaultValue_));
    checkBox1_->setEnabled(uiEnabled_);
    // A change here runs ManageCheckBox1Toggled, which sets both delay boxes alike. The separate
    // defaults must therefore be set afterwards, or a sleep default of off would be lost.
    checkBox1_->setChecked(!standbyDefaultState_);
    if (checkBox1_->isChecked()) {
        ApplyCheckBoxRule(false);
    } else {
        checkBox2_->setEnabled(uiEnabled_);
        checkBox3_->setEnabled(uiEnabled_);
        checkBox2_->setChecked(standbyDefaultState_);
        checkBox3_->setChecked(sleepModeDefaultState_);
        standbySpinBox_->setEnabled(standbyDefaultState_);
        sleepSpinBox_->setEnabled(sleepModeDefaultState_);
    }
    // Set explicitly because toggled is not emitted for a box that already has its default state.
    button2_->setEnabled(true);
}

void Standby01SheetUIManager::ManageCheckBox1Toggled(bool checked) {
    if (refreshInProgress_) {
        return;
    }
    // The box works in reverse: checking it turns both delays off, and unchecking it turns both
    // on, whatever they were before. The nested call from ManageCheckBox2Toggled ends by itself,
    // since checking an already checked box emits no signal.
    const bool on = !checked;
    checkBox2_->setChecked(on);
    checkBox2_->setEnabled(on);
    checkBox3_->setChecked(on);
    checkBox3_->setEnabled(on);
    standbySpinBox_->setEnabled(on);
    sleepSpinBox_->setEnabled(on);
    button2_->setEnabled(true);
}

void Standby01SheetUIManager::ManageCheckBox2Toggled(bool checked) {
    if (refreshInProgress_) {
        return;
    }
    // Sleep mode does not stay on without standby, so turning standby off also turns sleep off and
    // checks checkBox1_. That in turn disables both delay boxes, leaving checkBox1_ as the way to
    // turn them on again.
    if (!checked) {
        checkBox3_->setChecked(false);
        checkBox1_->setChecked(true);
        sleepSpinBox_->setEnabled(false);
    }
    standbySpinBox_->setEnabled(checked);
    button2_->setEnabled(true);
}

void Standby01SheetUIManager::ManageCheckBox3Toggled(bool checked) {
    if (refreshInProgress_) {
        return;
    }
    // Unlike standby, sleep mode can be turned off alone; the other two boxes keep their state.
    sleepSpinBox_->setEnabled(checked);
    button2_->setEnabled(true);
}

void Standby01SheetUIManager::FollowMainUIState(bool permitted) {
    // The casts give the list one element type, which the braced list needs because labels,
    // buttons and check boxes have different pointer types.
    for (QWidget* widget :
         {static_cast<QWidget*>(standbyDelayLabel_), static_cast<QWidget*>(standbyNoteLabel_),
          static_cast<QWidget*>(sleepDelayLabel_), static_cast<QWidget*>(sleepNoteLabel_),
          static_cast<QWidget*>(button1_), static_cast<QWidget*>(button3_), static_cast<QWidget*>(checkBox1_)}) {
        widget->setEnabled(permitted);
    }
    // The apply button returns to its remembered state instead of following permitted, so it is
    // not enabled when there was nothing to apply.
    button2_->setEnabled(uiEnabled_ && applyWasEnabled_);
    ApplyCheckBoxRule(permitted);
}
