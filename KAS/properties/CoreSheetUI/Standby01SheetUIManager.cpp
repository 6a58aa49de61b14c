#include "Standby01SheetUIManager.h"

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

constexpr const char16_t* kClass = u"Standby01SheetUIManager";

// Request keys and separators of the standby sheet.
const QString kPrinterName = QStringLiteral("printerName");
const QString kIsAtStart = QStringLiteral("isAtStart");
const QString kSleepModeDefaultState = QStringLiteral("sleepModeDefaultState");
const QString kSleepModeDefaultValue = QStringLiteral("sleepModeDefaultValue");
const QString kStandbyDefaultState = QStringLiteral("standbyDefaultState");
const QString kStandbyDefaultValue = QStringLiteral("standbyDefaultValue");
constexpr int kRefresh = 4000;
constexpr int kApply = 4001;

QString Flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Decimal seconds to whole minutes, truncating; 0 for a text that is no number.
int Minutes(const QString& seconds) {
    return seconds.toInt(nullptr, 10) / 60;
}

QString LabelStyle(const QString& colour) {
    return colour.isEmpty() ? QString() : QStringLiteral(" QLabel { color: ") + colour + QStringLiteral("}");
}

} // namespace

Standby01SheetUIManager::Standby01SheetUIManager(ITransversalServicesProvider* context, QStringList* names,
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
    for (int i = 0; i < 16; ++i) {
        textIDs_[i] = parameters.Text(QStringLiteral("textID%1").arg(i + 1).toLatin1().constData());
    }
    internalLeftSpacing_ = parameters.Int("internalLeftSpacing");
    internalBottomSpacing1_ = parameters.Int("internalBottomSpacing1");
    internalBottomSpacing2_ = parameters.Int("internalBottomSpacing2");
    itemMinWidth_ = parameters.Int("itemMinWidth");
    for (int i = 0; i < 6; ++i) {
        textMinWidth_[i] = parameters.Int(QStringLiteral("textMinWidth%1").arg(i + 1).toLatin1().constData());
    }
    buttonMinWidth_ = parameters.Int("buttonMinWidth");
    textMinHeight_ = parameters.Int("textMinHeight");
    minSleepMode_ = parameters.Int("minSleepMode");
    maxSleepMode_ = parameters.Int("maxSleepMode");
    minStandby_ = parameters.Int("minStandby");
    maxStandby_ = parameters.Int("maxStandby");
    sleepModeDefaultState_ = parameters.Bool("sleepModeDefaultState");
    sleepModeDefaultValue_ = parameters.Text("sleepModeDefaultValue");
    standbyDefaultState_ = parameters.Bool("standbyDefaultState");
    standbyDefaultValue_ = parameters.Text("standbyDefaultValue");
    if (parameters.Has("minUserRight")) {
        minUserRight_ = static_cast<uint32_t>(parameters.Text("minUserRight").toULong(nullptr, 10));
    }
    auto* item = sheetui::PrinterItem(context_);
    uiEnabled_ = item == nullptr || !item->HasDeviceError();
}

Standby01SheetUIManager::~Standby01SheetUIManager() {
    LogDestructing();
    delete rootWidget_;
}

bool Standby01SheetUIManager::Initialize() {
    Log(sheetui::kLevelInfo, u"Initialize", u"Initialize");
    if (initialised_) {
        return true;
    }
    bool valid = minSleepMode_ != 0 && minSleepMode_ < maxSleepMode_ && minStandby_ != 0 && minStandby_ < maxStandby_ &&
                 !sleepModeDefaultValue_.isEmpty() && !standbyDefaultValue_.isEmpty();
    for (const QString& id : textIDs_) {
        valid = valid && !id.isEmpty();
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

void Standby01SheetUIManager::CreateUI() {
    rootWidget_ = sheetui::MakeTopWidget(minWidth_, hasFixedSize_);

    mainGroupBox_ = new QGroupBox();
    mainGroupBox_->setMinimumHeight(0);
    mainGroupBox_->setFixedWidth(itemMinWidth_);
    mainGroupBox_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::MinimumExpanding);
    mainGroupBox_->setStyleSheet(QStringLiteral(" QGroupBox::title {color: ") +
                                 (defaultTextColor_.isEmpty() ? QStringLiteral("black") : defaultTextColor_) +
                                 QStringLiteral("}"));

    const QString checkStyle = defaultTextColor_.isEmpty()
                                   ? QString()
                                   : QStringLiteral(" QCheckBox { color: ") + defaultTextColor_ + QStringLiteral("}");
    auto makeCheckBox = [&](const char* name, int minWidth, QSizePolicy::Policy horizontal) {
        auto* box = new QCheckBox();
        box->setObjectName(QLatin1String(name));
        box->setMaximumHeight(17);
        box->setMinimumWidth(minWidth);
        box->setSizePolicy(horizontal, QSizePolicy::Fixed);
        box->setStyleSheet(checkStyle);
        return box;
    };
    checkBox1_ = makeCheckBox("CheckBox1", textMinWidth_[0], QSizePolicy::MinimumExpanding);
    checkBox2_ = makeCheckBox("CheckBox2", textMinWidth_[1], QSizePolicy::Minimum);
    checkBox3_ = makeCheckBox("CheckBox3", textMinWidth_[1], QSizePolicy::Minimum);

    auto makeLabel = [&](const char* name, int minWidth, int minHeight, QSizePolicy::Policy horizontal,
                         QSizePolicy::Policy vertical) {
        auto* label = new QLabel();
        label->setObjectName(QLatin1String(name));
        label->setMinimumWidth(minWidth);
        label->setMinimumHeight(minHeight);
        label->setSizePolicy(horizontal, vertical);
        label->setStyleSheet(LabelStyle(defaultTextColor_));
        return label;
    };
    QFont bold;
    bold.setBold(true);
    standbyTitleLabel_ =
        makeLabel("StandbyTitleLabel", textMinWidth_[2], 16, QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    sleepTitleLabel_ =
        makeLabel("SleepTitleLabel", textMinWidth_[2], 16, QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    standbyTitleLabel_->setFont(bold);
    sleepTitleLabel_->setFont(bold);
    standbyDelayLabel_ = makeLabel("StandbyDelayLabel", textMinWidth_[3], 16, QSizePolicy::Minimum, QSizePolicy::Fixed);
    sleepDelayLabel_ = makeLabel("SleepDelayLabel", textMinWidth_[3], 16, QSizePolicy::Minimum, QSizePolicy::Fixed);
    standbyNoteLabel_ = makeLabel("StandbyNoteLabel", textMinWidth_[4], textMinHeight_, QSizePolicy::MinimumExpanding,
                                  QSizePolicy::Minimum);
    sleepNoteLabel_ = makeLabel("SleepNoteLabel", textMinWidth_[4], textMinHeight_, QSizePolicy::MinimumExpanding,
                                QSizePolicy::Minimum);
    standbyNoteLabel_->setWordWrap(true);
    sleepNoteLabel_->setWordWrap(true);

    auto makeSpinBox = [&](const char* name, int minimum, int maximum) {
        auto* spin = new QSpinBox();
        spin->setObjectName(QLatin1String(name));
        spin->setMinimumWidth(textMinWidth_[5]);
        spin->setMinimumHeight(22);
        spin->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        spin->setRange(minimum, maximum);
        spin->setStyleSheet(QString());
        return spin;
    };
    standbySpinBox_ = makeSpinBox("StandbySpinBox", minStandby_, maxStandby_);
    sleepSpinBox_ = makeSpinBox("SleepSpinBox", minSleepMode_, maxSleepMode_);

    auto makeButton = [&](const char* name) {
        auto* button = new QPushButton();
        button->setObjectName(QLatin1String(name));
        button->setMaximumHeight(23);
        button->setMinimumWidth(buttonMinWidth_);
        button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        button->setAutoDefault(false);
        button->setStyleSheet(QString());
        return button;
    };
    button1_ = makeButton("Button1");
    button2_ = makeButton("Button2");
    button3_ = makeButton("Button3");

    connect(checkBox1_, &QCheckBox::toggled, this, &Standby01SheetUIManager::ManageCheckBox1Toggled);
    connect(checkBox2_, &QCheckBox::toggled, this, &Standby01SheetUIManager::ManageCheckBox2Toggled);
    connect(checkBox3_, &QCheckBox::toggled, this, &Standby01SheetUIManager::ManageCheckBox3Toggled);
    connect(standbySpinBox_, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &Standby01SheetUIManager::ManageSpinBoxValueChange);
    connect(sleepSpinBox_, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &Standby01SheetUIManager::ManageSpinBoxValueChange);
    connect(button1_, &QPushButton::clicked, this, &Standby01SheetUIManager::Button1Clicked);
    connect(button2_, &QPushButton::clicked, this, &Standby01SheetUIManager::Button2Clicked);
    connect(button3_, &QPushButton::clicked, this, &Standby01SheetUIManager::Button3Clicked);

    auto makeRow = [](QCheckBox* box, QLabel* label, QSpinBox* spin) {
        auto* row = new QHBoxLayout();
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(box);
        row->addSpacing(2);
        row->addWidget(label);
        row->addSpacing(4);
        row->addWidget(spin);
        row->addStretch();
        return row;
    };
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
    const int titleColumn = internalLeftSpacing_ == 0 ? 1 : 0;
    const int titleSpan = internalLeftSpacing_ == 0 ? 1 : 2;
    grid->addWidget(checkBox1_, 0, 1);
    grid->setRowMinimumHeight(1, internalBottomSpacing2_);
    grid->addWidget(standbyTitleLabel_, 2, titleColumn, 1, titleSpan);
    grid->setRowMinimumHeight(3, internalBottomSpacing1_);
    grid->addLayout(makeRow(checkBox2_, standbyDelayLabel_, standbySpinBox_), 4, 1);
    grid->setRowMinimumHeight(5, internalBottomSpacing1_);
    grid->addWidget(standbyNoteLabel_, 6, 1);
    grid->setRowMinimumHeight(7, internalBottomSpacing2_);
    grid->addWidget(sleepTitleLabel_, 8, titleColumn, 1, titleSpan);
    grid->setRowMinimumHeight(9, internalBottomSpacing1_);
    grid->addLayout(makeRow(checkBox3_, sleepDelayLabel_, sleepSpinBox_), 10, 1);
    grid->setRowMinimumHeight(11, internalBottomSpacing1_);
    grid->addWidget(sleepNoteLabel_, 12, 1);
    grid->setRowMinimumHeight(13, 3 * internalBottomSpacing2_);
    grid->addLayout(buttonRow, 14, 1);
    grid->setColumnMinimumWidth(0, internalLeftSpacing_);
    mainGroupBox_->setLayout(grid);

    rootLayout_ = new QGridLayout();
    rootLayout_->setSpacing(0);
    rootLayout_->addWidget(mainGroupBox_, 0, 0);
    rootWidget_->setLayout(rootLayout_);
    SetMargins();
    button3_->setVisible(false);
}

void Standby01SheetUIManager::SetMargins() {
    sheetui::SetMargins(rootLayout_, sheetui::IsRightToLeft(context_), leftSpacing_, topSpacing_, rightSpacing_,
                        bottomSpacing_);
}

QWidget* Standby01SheetUIManager::GetWidget() {
    return rootWidget_;
}

bool Standby01SheetUIManager::Permitted() {
    if (!uiEnabled_) {
        return false;
    }
    auto* rights = context_ != nullptr ? static_cast<IPrinterUserRightHelperManager*>(
                                             context_->GetHelper(QStringLiteral("PrinterUserRightHelper")))
                                       : nullptr;
    return rights != nullptr && rights->HasUserRight(minUserRight_);
}

QString Standby01SheetUIManager::PrinterName() {
    auto* item = sheetui::PrinterItem(context_);
    return item != nullptr ? item->GetPrinterName() : QString();
}

void Standby01SheetUIManager::OnTranslateUI() {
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
    sleepTitleLabel_->setText(text(7));
    sleepDelayLabel_->setText(text(8));
    sleepNoteLabel_->setText(text(9));
    checkBox1_->setText(text(10));
    checkBox2_->setText(text(11));
    checkBox3_->setText(text(12));
    SetMargins();
    const bool rightToLeft = sheetui::IsRightToLeft(context_);
    // Base alignment unless the language is right to left and the label's own text is not.
    auto align = [rightToLeft](QLabel* label, Qt::Alignment base, Qt::Alignment mirrored) {
        label->setAlignment(!rightToLeft || label->text().isRightToLeft() ? base : mirrored);
    };
    for (QLabel* label : {standbyTitleLabel_, sleepTitleLabel_}) {
        align(label, Qt::AlignLeft, Qt::AlignRight);
    }
    for (QLabel* label : {standbyDelayLabel_, sleepDelayLabel_}) {
        align(label, Qt::AlignRight | Qt::AlignVCenter, Qt::AlignLeft | Qt::AlignVCenter);
    }
    for (QLabel* label : {standbyNoteLabel_, sleepNoteLabel_}) {
        align(label, Qt::AlignLeft | Qt::AlignTop, Qt::AlignRight | Qt::AlignTop);
    }
}

bool Standby01SheetUIManager::ReadStandbySettings(bool isAtStart) {
    QString answer;
    const bool answered = sheetfunction::Request(this, lastReply_, kRefresh,
                                                 {{kPrinterName, PrinterName()},
                                                  {kIsAtStart, Flag(isAtStart)},
                                                  {kSleepModeDefaultState, Flag(sleepModeDefaultState_)},
                                                  {kSleepModeDefaultValue, sleepModeDefaultValue_},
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
    sleepSpinBox_->setValue(Minutes(values[1]));
    const bool permitted = Permitted();
    checkBox1_->setEnabled(permitted);
    checkBox1_->setChecked(values[4] == QLatin1String("1"));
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
    return sheetfunction::Request(this, lastReply_, kApply,
                                  {{kPrinterName, PrinterName()},
                                   {QStringLiteral("1"), Flag(checkBox2_->isChecked())},
                                   {QStringLiteral("2"), QString::number(standbySpinBox_->value() * 60)},
                                   {QStringLiteral("3"), Flag(checkBox3_->isChecked())},
                                   {QStringLiteral("4"), QString::number(sleepSpinBox_->value() * 60)},
                                   {QStringLiteral("5"), Flag(checkBox1_->isChecked())}},
                                  sheetfunction::Expect::AnyText, nullptr);
}

bool Standby01SheetUIManager::RunFramed(bool (Standby01SheetUIManager::*operation)()) {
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

void Standby01SheetUIManager::OnRefreshSheet(bool, QString, int, QStringList) {
    LogDebug(u"OnRefreshSheet");
    if (rootWidget_ == nullptr) {
        return;
    }
    refreshInProgress_ = true;
    const bool permitted = Permitted();
    for (QWidget* widget : {static_cast<QWidget*>(standbyDelayLabel_), static_cast<QWidget*>(standbyNoteLabel_),
                            static_cast<QWidget*>(sleepDelayLabel_), static_cast<QWidget*>(sleepNoteLabel_),
                            static_cast<QWidget*>(button1_)}) {
        widget->setEnabled(permitted);
    }
    button2_->setEnabled(false);
    button3_->setEnabled(permitted);
    if (!ReadStandbySettings(true)) {
        button3_->setEnabled(false);
        checkBox1_->setChecked(true);
        checkBox1_->setEnabled(false);
        checkBox2_->setChecked(false);
        checkBox3_->setChecked(false);
        checkBox2_->setEnabled(false);
        checkBox3_->setEnabled(false);
        standbySpinBox_->clear();
        sleepSpinBox_->clear();
        standbySpinBox_->setEnabled(false);
        sleepSpinBox_->setEnabled(false);
    }
    refreshInProgress_ = false;
}

void Standby01SheetUIManager::Button1Clicked() {
    if (refreshInProgress_) {
        return;
    }
    if (RunFramed(&Standby01SheetUIManager::ReadFromButton)) {
        button2_->setEnabled(false);
    }
}

void Standby01SheetUIManager::Button2Clicked() {
    if (refreshInProgress_) {
        return;
    }
    if (RunFramed(&Standby01SheetUIManager::WriteStandbySettings)) {
        button2_->setEnabled(false);
    }
}

void Standby01SheetUIManager::Button3Clicked() {
    if (refreshInProgress_) {
        return;
    }
    standbySpinBox_->setValue(Minutes(standbyDefaultValue_));
    sleepSpinBox_->setValue(Minutes(sleepModeDefaultValue_));
    checkBox1_->setEnabled(uiEnabled_);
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
    button2_->setEnabled(true);
}

void Standby01SheetUIManager::ManageCheckBox1Toggled(bool checked) {
    if (refreshInProgress_) {
        return;
    }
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
    sleepSpinBox_->setEnabled(checked);
    button2_->setEnabled(true);
}

void Standby01SheetUIManager::ManageSpinBoxValueChange(int) {
    if (refreshInProgress_) {
        return;
    }
    button2_->setEnabled(true);
}

void Standby01SheetUIManager::OnChangeMainUIState(bool state) {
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
    for (QWidget* widget :
         {static_cast<QWidget*>(standbyDelayLabel_), static_cast<QWidget*>(standbyNoteLabel_),
          static_cast<QWidget*>(sleepDelayLabel_), static_cast<QWidget*>(sleepNoteLabel_),
          static_cast<QWidget*>(button1_), static_cast<QWidget*>(button3_), static_cast<QWidget*>(checkBox1_)}) {
        widget->setEnabled(permitted);
    }
    button2_->setEnabled(uiEnabled_ && applyWasEnabled_);
    ApplyCheckBoxRule(permitted);
}

void Standby01SheetUIManager::OnSetValue(QString value) {
    LogDebug(u"OnSetValue");
    lastReply_ = value;
}
