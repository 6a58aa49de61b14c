#include "Standby02SheetUIManager.h"

#include "DeviceActionSupport.h"
#include "IPrinterItemHelperManager.h"
#include "IPrinterUserRightHelperManager.h"
#include "IWaitDialogHelperManager.h"
#include "SheetFunctionRequest.h"
#include "SheetUIParameters.h"
#include "SheetUIMessageBoxes.h"
#include "SheetUIControls.h"

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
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

QString Flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

int Minutes(const QString& seconds) {
    return seconds.toInt(nullptr, 10) / 60;
}

} // namespace

Standby02SheetUIManager::Standby02SheetUIManager(ITransversalServicesProvider* context, QStringList* names,
                                                 QStringList* values)
    : SheetUIManagerBase(context, kClass) {
    const sheetui::SheetUIParameters parameters(names, values);
    topSpacing_ = parameters.Int("topSpacing");
    bottomSpacing_ = parameters.Int("bottomSpacing");
    leftSpacing_ = parameters.Int("leftSpacing");
    rightSpacing_ = parameters.Int("rightSpacing");
    minWidth_ = parameters.Int("minWidth");
    hasFixedSize_ = parameters.Bool("hasFixedSize", true);
    defaultTextColor_ = parameters.Text("defaultTextColor");
    isMinResMode_ = parameters.Bool("isMinResMode");
    isFixedMinResManaged_ = parameters.Bool("isFixedMinResManaged");
    for (int number : kShownTextIDs) {
        textIDs_[number - 1] = parameters.Text(QStringLiteral("textID%1").arg(number).toLatin1().constData());
    }
    internalLeftSpacing_ = parameters.Int("internalLeftSpacing");
    internalBottomSpacing1_ = parameters.Int("internalBottomSpacing1");
    internalBottomSpacing2_ = parameters.Int("internalBottomSpacing2");
    itemMinWidth_ = parameters.Int("itemMinWidth");
    for (int i = 1; i < 6; ++i) {
        textMinWidth_[i] = parameters.Int(QStringLiteral("textMinWidth%1").arg(i + 1).toLatin1().constData());
    }
    buttonMinWidth_ = parameters.Int("buttonMinWidth");
    textMinHeight_ = parameters.Int("textMinHeight");
    minStandby_ = parameters.Int("minStandby");
    maxStandby_ = parameters.Int("maxStandby");
    standbyDefaultState_ = parameters.Bool("standbyDefaultState");
    standbyDefaultValue_ = parameters.Text("standbyDefaultValue");
    if (parameters.Has("minUserRight")) {
        minUserRight_ = static_cast<uint32_t>(parameters.Text("minUserRight").toULong(nullptr, 10));
    }
    auto* item = sheetui::PrinterItem(context_);
    uiEnabled_ = item == nullptr || !item->HasDeviceError();
}

Standby02SheetUIManager::~Standby02SheetUIManager() {
    LogDestructing();
    delete rootWidget_;
}

bool Standby02SheetUIManager::Initialize() {
    Log(sheetui::kLevelInfo, u"Initialize", u"Initialize");
    if (initialised_) {
        return true;
    }
    bool valid = minStandby_ != 0 && minStandby_ < maxStandby_ && !standbyDefaultValue_.isEmpty();
    for (int number : kShownTextIDs) {
        valid = valid && !textIDs_[number - 1].isEmpty();
    }
    if (!valid) {
        Log(sheetui::kLevelError, u"Initialize] [fail", u"Initialize");
        return false;
    }
    if (rootWidget_ == nullptr) {
        CreateUI();
    }
    initialised_ = true;
    Log(sheetui::kLevelInfo, u"Initialize] [pass", u"Initialize");
    return true;
}

void Standby02SheetUIManager::CreateUI() {
    rootWidget_ = sheetui::MakeTopWidget(minWidth_, hasFixedSize_);

    mainGroupBox_ = new QGroupBox();
    mainGroupBox_->setMinimumHeight(0);
    mainGroupBox_->setFixedWidth(itemMinWidth_);
    mainGroupBox_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::MinimumExpanding);
    mainGroupBox_->setStyleSheet(QStringLiteral(" QGroupBox::title {color: ") +
                                 (defaultTextColor_.isEmpty() ? QStringLiteral("black") : defaultTextColor_) +
                                 QStringLiteral("}"));

    checkBox2_ = new QCheckBox();
    checkBox2_->setObjectName(QStringLiteral("CheckBox2"));
    checkBox2_->setMaximumHeight(17);
    checkBox2_->setMinimumWidth(textMinWidth_[1]);
    checkBox2_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    checkBox2_->setStyleSheet(defaultTextColor_.isEmpty()
                                  ? QString()
                                  : QStringLiteral(" QCheckBox { color: ") + defaultTextColor_ + QStringLiteral("}"));

    const QString labelStyle = defaultTextColor_.isEmpty()
                                   ? QString()
                                   : QStringLiteral(" QLabel { color: ") + defaultTextColor_ + QStringLiteral("}");
    auto makeLabel = [&](const char* name, int minWidth, int minHeight, QSizePolicy::Policy horizontal,
                         QSizePolicy::Policy vertical) {
        auto* label = new QLabel();
        label->setObjectName(QLatin1String(name));
        label->setMinimumWidth(minWidth);
        label->setMinimumHeight(minHeight);
        label->setSizePolicy(horizontal, vertical);
        label->setStyleSheet(labelStyle);
        return label;
    };
    standbyTitleLabel_ =
        makeLabel("StandbyTitleLabel", textMinWidth_[2], 16, QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    QFont bold;
    bold.setBold(true);
    standbyTitleLabel_->setFont(bold);
    standbyDelayLabel_ = makeLabel("StandbyDelayLabel", textMinWidth_[3], 16, QSizePolicy::Minimum, QSizePolicy::Fixed);
    standbyNoteLabel_ = makeLabel("StandbyNoteLabel", textMinWidth_[4], textMinHeight_, QSizePolicy::MinimumExpanding,
                                  QSizePolicy::Minimum);
    standbyNoteLabel_->setWordWrap(true);

    standbySpinBox_ = new QSpinBox();
    standbySpinBox_->setObjectName(QStringLiteral("StandbySpinBox"));
    standbySpinBox_->setMinimumWidth(textMinWidth_[5]);
    standbySpinBox_->setMinimumHeight(22);
    standbySpinBox_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    standbySpinBox_->setRange(minStandby_, maxStandby_);

    auto makeButton = [&](const char* name) {
        auto* button = new QPushButton();
        button->setObjectName(QLatin1String(name));
        button->setMaximumHeight(23);
        button->setMinimumWidth(buttonMinWidth_);
        button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        button->setAutoDefault(false);
        return button;
    };
    button1_ = makeButton("Button1");
    button2_ = makeButton("Button2");
    button3_ = makeButton("Button3");

    connect(checkBox2_, &QCheckBox::toggled, this, &Standby02SheetUIManager::ManageCheckBox2Toggled);
    connect(standbySpinBox_, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &Standby02SheetUIManager::ManageSpinBoxValueChange);
    connect(button1_, &QPushButton::clicked, this, &Standby02SheetUIManager::Button1Clicked);
    connect(button2_, &QPushButton::clicked, this, &Standby02SheetUIManager::Button2Clicked);
    connect(button3_, &QPushButton::clicked, this, &Standby02SheetUIManager::Button3Clicked);

    auto* standbyRow = new QHBoxLayout();
    standbyRow->setContentsMargins(0, 0, 0, 0);
    standbyRow->setSpacing(0);
    standbyRow->addWidget(checkBox2_);
    standbyRow->addSpacing(2);
    standbyRow->addWidget(standbyDelayLabel_);
    standbyRow->addSpacing(4);
    standbyRow->addWidget(standbySpinBox_);
    standbyRow->addStretch();
    auto* buttonRow = new QHBoxLayout();
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(0);
    buttonRow->addStretch(1);
    buttonRow->addWidget(button2_);
    buttonRow->addStretch(0);
    buttonRow->addSpacing(8);
    buttonRow->addStretch(0);
    buttonRow->addWidget(button3_);
    buttonRow->addWidget(button1_);
    buttonRow->addStretch(1);

    auto* grid = new QGridLayout();
    grid->setContentsMargins(10, 6, 10, 6);
    grid->setSpacing(0);
    if (internalLeftSpacing_ == 0) {
        grid->addWidget(standbyTitleLabel_, 0, 1);
    } else {
        grid->addWidget(standbyTitleLabel_, 0, 0, 1, 2);
    }
    grid->setRowMinimumHeight(1, internalBottomSpacing1_);
    grid->addLayout(standbyRow, 2, 1);
    grid->setRowMinimumHeight(3, internalBottomSpacing1_);
    grid->addWidget(standbyNoteLabel_, 4, 1);
    grid->setRowMinimumHeight(5, 3 * internalBottomSpacing2_);
    grid->addLayout(buttonRow, 6, 1);
    grid->setColumnMinimumWidth(0, internalLeftSpacing_);
    mainGroupBox_->setLayout(grid);

    rootLayout_ = new QGridLayout();
    rootLayout_->setSpacing(0);
    rootLayout_->addWidget(mainGroupBox_, 0, 0);
    rootWidget_->setLayout(rootLayout_);
    SetMargins();
    button3_->setVisible(false);
}

void Standby02SheetUIManager::SetMargins() {
    sheetui::SetMargins(rootLayout_, sheetui::IsRightToLeft(context_), leftSpacing_, topSpacing_, rightSpacing_,
                        bottomSpacing_);
}

QWidget* Standby02SheetUIManager::GetWidget() {
    return rootWidget_;
}

bool Standby02SheetUIManager::Permitted() {
    if (!uiEnabled_) {
        return false;
    }
    auto* rights = context_ != nullptr ? static_cast<IPrinterUserRightHelperManager*>(
                                             context_->GetHelper(QStringLiteral("PrinterUserRightHelper")))
                                       : nullptr;
    return rights != nullptr && rights->HasUserRight(minUserRight_);
}

QString Standby02SheetUIManager::PrinterName() {
    auto* item = sheetui::PrinterItem(context_);
    return item != nullptr ? item->GetPrinterName() : QString();
}

void Standby02SheetUIManager::OnTranslateUI() {
    LogDebug(u"OnTranslateUI");
    if (rootWidget_ == nullptr) {
        return;
    }
    auto text = [&](int number) { return sheetui::Text(context_, textIDs_[number - 1]); };
    button1_->setText(text(1));
    button2_->setText(text(2));
    button3_->setText(text(3));
    standbyTitleLabel_->setText(text(4));
    standbyDelayLabel_->setText(text(5));
    standbyNoteLabel_->setText(text(6));
    checkBox2_->setText(text(11));
    SetMargins();
    const bool rightToLeft = sheetui::IsRightToLeft(context_);
    auto align = [rightToLeft](QLabel* label, Qt::Alignment base, Qt::Alignment mirrored) {
        label->setAlignment(!rightToLeft || label->text().isRightToLeft() ? base : mirrored);
    };
    align(standbyTitleLabel_, Qt::AlignLeft, Qt::AlignRight);
    align(standbyDelayLabel_, Qt::AlignRight | Qt::AlignVCenter, Qt::AlignLeft | Qt::AlignVCenter);
    align(standbyNoteLabel_, Qt::AlignLeft | Qt::AlignTop, Qt::AlignRight | Qt::AlignTop);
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

bool Standby02SheetUIManager::RunFramed(bool (Standby02SheetUIManager::*operation)()) {
    const QString title = PrinterName() + QStringLiteral(" - ") + sheetui::Text(context_, textIDs_[12]);
    auto* wait = context_ != nullptr
                     ? static_cast<IWaitDialogHelperManager*>(context_->GetHelper(QStringLiteral("WaitDialogHelper")))
                     : nullptr;
    if (wait != nullptr) {
        wait->ResetShowDelay();
        wait->SetTitle(title);
        wait->SetText(sheetui::Text(context_, textIDs_[13]));
        wait->Show();
    }
    const bool done = (this->*operation)();
    if (wait != nullptr) {
        wait->Hide();
    }
    if (!done) {
        sheetui::ShowWarningBox(title, sheetui::Text(context_, textIDs_[14]), sheetui::Text(context_, textIDs_[15]),
                                isMinResMode_ && isFixedMinResManaged_);
    }
    return done;
}

void Standby02SheetUIManager::OnRefreshSheet(bool, QString, int, QStringList) {
    LogDebug(u"OnRefreshSheet");
    if (rootWidget_ == nullptr) {
        return;
    }
    refreshInProgress_ = true;
    const bool permitted = Permitted();
    standbyDelayLabel_->setEnabled(permitted);
    standbyNoteLabel_->setEnabled(permitted);
    button1_->setEnabled(permitted);
    button2_->setEnabled(false);
    button3_->setEnabled(permitted);
    if (!ReadStandbySettings(true)) {
        button3_->setEnabled(false);
        checkBox2_->setChecked(false);
        checkBox2_->setEnabled(false);
        standbySpinBox_->clear();
        standbySpinBox_->setEnabled(false);
    }
    refreshInProgress_ = false;
}

void Standby02SheetUIManager::Button1Clicked() {
    if (refreshInProgress_) {
        return;
    }
    if (RunFramed(&Standby02SheetUIManager::ReadFromButton)) {
        button2_->setEnabled(false);
    }
}

void Standby02SheetUIManager::Button2Clicked() {
    if (refreshInProgress_) {
        return;
    }
    if (RunFramed(&Standby02SheetUIManager::WriteStandbySettings)) {
        button2_->setEnabled(false);
    }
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

void Standby02SheetUIManager::ManageSpinBoxValueChange(int) {
    if (refreshInProgress_) {
        return;
    }
    button2_->setEnabled(true);
}

void Standby02SheetUIManager::OnChangeMainUIState(bool state) {
    LogDebug(u"OnChangeMainUIState");
    bool newState = state;
    if (newState) {
        auto* item = sheetui::PrinterItem(context_);
        newState = item == nullptr || !item->HasDeviceError();
    }
    if (newState == uiEnabled_) {
        return;
    }
    if (rootWidget_ == nullptr) {
        uiEnabled_ = newState;
        return;
    }
    if (uiEnabled_) {
        applyWasEnabled_ = button2_->isEnabled();
    }
    uiEnabled_ = newState;
    const bool permitted = Permitted();
    standbyDelayLabel_->setEnabled(permitted);
    standbyNoteLabel_->setEnabled(permitted);
    button1_->setEnabled(permitted);
    button2_->setEnabled(uiEnabled_ && applyWasEnabled_);
    button3_->setEnabled(permitted);
    checkBox2_->setEnabled(permitted);
    standbySpinBox_->setEnabled(checkBox2_->isChecked() && permitted);
}

void Standby02SheetUIManager::OnSetValue(QString value) {
    LogDebug(u"OnSetValue");
    lastReply_ = value;
}
