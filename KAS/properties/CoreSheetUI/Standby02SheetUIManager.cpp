#include "Standby02SheetUIManager.h"

#include "SheetFunctionRequest.h"
#include "SheetUIParameters.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {

constexpr const char16_t* kClass = u"Standby02SheetUIManager";

// Request keys and separators of the standby-only sheet.
const QString kPrinterName = QStringLiteral("printerName");
const QString kIsAtStart = QStringLiteral("isAtStart");
const QString kSleepModeDefaultState = QStringLiteral("sleepModeDefaultState");
const QString kSleepModeDefaultValue = QStringLiteral("sleepModeDefaultValue");
const QString kStandbyDefaultState = QStringLiteral("standbyDefaultState");
const QString kStandbyDefaultValue = QStringLiteral("standbyDefaultValue");
constexpr int kRefresh = 4002;
constexpr int kApply = 4004;
// The sleep mode this sheet does not show: fixed values sent with every read.
const QString kFixedSleepModeState = QStringLiteral("0");
const QString kFixedSleepModeValue = QStringLiteral("1");
constexpr int kShownTextIDs[] = {1, 2, 3, 4, 5, 6, 11, 13, 14, 15, 16};

} // namespace

Standby02SheetUIManager::Standby02SheetUIManager(ITransversalServicesProvider* context, QStringList* names,
                                                 QStringList* values)
    : StandbySheetUIBase(context, kClass, sheetui::SheetUIParameters(names, values)) {}

Standby02SheetUIManager::~Standby02SheetUIManager() {
    LogDestructing();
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
    CreateStandbyWidgets();
    connect(checkBox2_, &QCheckBox::toggled, this, &Standby02SheetUIManager::ManageCheckBox2Toggled);
    connect(button3_, &QPushButton::clicked, this, &Standby02SheetUIManager::Button3Clicked);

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
    QString answer;
    const bool answered = sheetfunction::Request(this, lastReply_, kRefresh,
                                                 {{kPrinterName, PrinterName()},
                                                  {kIsAtStart, Flag(isAtStart)},
                                                  {kSleepModeDefaultState, kFixedSleepModeState},
                                                  {kSleepModeDefaultValue, kFixedSleepModeValue},
                                                  {kStandbyDefaultState, Flag(standbyDefaultState_)},
                                                  {kStandbyDefaultValue, standbyDefaultValue_}},
                                                 sheetfunction::Expect::Entries, &answer);
    if (!answered) {
        return false;
    }
    const sheetfunction::EntryList entries = sheetfunction::ReadEntryList(answer);
    QString values[5];
    bool valid = entries.names.size() == 5;
    for (int i = 0; i < 5 && valid; ++i) {
        valid = entries.Find(QString::number(i + 1), &values[i]);
    }
    if (!valid) {
        return false;
    }
    standbySpinBox_->setValue(Minutes(values[3]));
    const bool permitted = Permitted();
    checkBox2_->setEnabled(permitted);
    checkBox2_->setChecked(values[2] == QLatin1String("1"));
    standbySpinBox_->setEnabled(checkBox2_->isChecked() && permitted);
    return true;
}

bool Standby02SheetUIManager::WriteStandbySettings() {
    return sheetfunction::Request(this, lastReply_, kApply,
                                  {{kPrinterName, PrinterName()},
                                   {QStringLiteral("1"), Flag(checkBox2_->isChecked())},
                                   {QStringLiteral("2"), QString::number(standbySpinBox_->value() * 60)}},
                                  sheetfunction::Expect::AnyText, nullptr);
}

void Standby02SheetUIManager::Button3Clicked() {
    if (refreshInProgress_) {
        return;
    }
    standbySpinBox_->setValue(Minutes(standbyDefaultValue_));
    checkBox2_->setEnabled(uiEnabled_);
    checkBox2_->setChecked(standbyDefaultState_);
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
    button2_->setEnabled(uiEnabled_ && applyWasEnabled_);
    button3_->setEnabled(permitted);
    checkBox2_->setEnabled(permitted);
    standbySpinBox_->setEnabled(checkBox2_->isChecked() && permitted);
}
