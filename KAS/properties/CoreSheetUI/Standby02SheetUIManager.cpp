/*
 * Builds and drives the smaller sheet with the standby delay alone: one check box, one spin box in
 * minutes and the button row. Initialize checks the parameters and has CreateUI build the widgets,
 * ReadStandbySettings fills them from the printer, and WriteStandbySettings sends them back. Edits
 * and the defaults from button3_ change only the widgets and enable button2_, so a write has to
 * follow. The click and toggle handlers here do nothing while refreshInProgress_ is set.
 */
#include "Standby02SheetUIManager.h"

#include "DeviceActionSupport.h"
#include "SheetFunctionRequest.h"
#include "SheetUIParameters.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {

constexpr const char16_t* kClass = u"Standby02SheetUIManager";

// The read and write functions of the standby-only sheet.
constexpr int kRefresh = 4002;
constexpr int kApply = 4004;
// The sleep mode this sheet does not show: fixed values sent with every read.
const QString kFixedSleepModeState = QStringLiteral("0");
const QString kFixedSleepModeValue = QStringLiteral("1");
// Numbers count from 1. The gaps, 7 to 10 and 12, are texts this sheet has no widgets for, so an
// empty ID there does not make Initialize fail.
constexpr int kShownTextIDs[] = {1, 2, 3, 4, 5, 6, 11, 13, 14, 15, 16};

} // namespace

Standby02SheetUIManager::Standby02SheetUIManager(ITransversalServicesProvider* context, QStringList* names,
                                                 QStringList* values)
    : StandbySheetUIBase(context, kClass, sheetui::SheetUIParameters(names, values)) {}

Standby02SheetUIManager::~Standby02SheetUIManager() {
    LogDestructing();
    delete rootWidget_;
}

bool Standby02SheetUIManager::Initialize() {
    return InitializeOnce([this] {
        bool valid = minStandby_ != 0 && minStandby_ < maxStandby_ && !standbyDefaultValue_.isEmpty();
        for (int number : kShownTextIDs) {
            valid = valid && !textIDs_[number - 1].isEmpty();
        }
        if (valid && rootWidget_ == nullptr) {
            CreateUI();
        }
        return valid;
    });
}

void Standby02SheetUIManager::CreateUI() {
    // Creates checkBox2_ and button3_, so it must run before the connections below.
    CreateStandbyWidgets();
    connect(checkBox2_, &QCheckBox::toggled, this, &Standby02SheetUIManager::ManageCheckBox2Toggled);
    sheetui::ConnectAction(button3_, &QPushButton::clicked, this, &Standby02SheetUIManager::Button3Clicked);

    QGridLayout* grid = MakeGrid();
    AddTitle(grid, standbyTitleLabel_, 0);
    grid->setRowMinimumHeight(1, internalBottomSpacing1_);
    grid->addLayout(MakeDelayRow(checkBox2_, standbyDelayLabel_, standbySpinBox_), 2, 1);
    grid->setRowMinimumHeight(3, internalBottomSpacing1_);
    grid->addWidget(standbyNoteLabel_, 4, 1);
    grid->setRowMinimumHeight(5, 3 * internalBottomSpacing2_);
    grid->addLayout(MakeButtonRow(), 6, 1);
    FinishUI(grid);
}

bool Standby02SheetUIManager::ReadStandbySettings(bool isAtStart) {
    QString values[5];
    // The answer has room for five values, but only [2], the standby state, and [3], its delay,
    // are used.
    if (!RequestSettings(kRefresh, isAtStart, kFixedSleepModeState, kFixedSleepModeValue, values)) {
        return false;
    }
    standbySpinBox_->setValue(Minutes(values[3]));
    const bool permitted = Permitted();
    checkBox2_->setEnabled(permitted);
    checkBox2_->setChecked(values[2] == QLatin1String("1"));
    // Must follow setChecked, since it reads the new state; the toggled handler does not do this
    // during a refresh.
    standbySpinBox_->setEnabled(checkBox2_->isChecked() && permitted);
    return true;
}

bool Standby02SheetUIManager::WriteStandbySettings() {
    // Sends two values, the state and then the delay in seconds: a checked box with 20 minutes
    // gives a delay of "1200".
    return SendSettings(kApply, {Flag(checkBox2_->isChecked()), QString::number(standbySpinBox_->value() * 60)});
}

void Standby02SheetUIManager::Button3Clicked() {
    if (refreshInProgress_) {
        return;
    }
    standbySpinBox_->setValue(Minutes(standbyDefaultValue_));
    checkBox2_->setEnabled(uiEnabled_);
    checkBox2_->setChecked(standbyDefaultState_);
    // The spin box and button2_ are set directly because setChecked emits no toggled signal when
    // the box already has its default state.
    standbySpinBox_->setEnabled(standbyDefaultState_);
    button2_->setEnabled(true);
}

void Standby02SheetUIManager::ManageCheckBox2Toggled(bool checked) {
    if (refreshInProgress_) {
        return;
    }
    standbySpinBox_->setEnabled(checked);
    button2_->setEnabled(true);
}

void Standby02SheetUIManager::FollowMainUIState(bool permitted) {
    standbyDelayLabel_->setEnabled(permitted);
    standbyNoteLabel_->setEnabled(permitted);
    button1_->setEnabled(permitted);
    // Follows the remembered state of the apply button, not permitted, so that a pending edit can
    // still be applied once the sheet is enabled again.
    button2_->setEnabled(uiEnabled_ && applyWasEnabled_);
    button3_->setEnabled(permitted);
    checkBox2_->setEnabled(permitted);
    // Permission alone does not open the delay for editing; its box must be checked too.
    standbySpinBox_->setEnabled(checkBox2_->isChecked() && permitted);
}
