/*
 * Builds and runs the standby part that concrete sheets extend: it turns page parameters into
 * widgets, fills them from the printer and sends edits back. A sheet calls CreateStandbyWidgets,
 * places the widgets in a grid from MakeGrid, then hands that grid to FinishUI; translation,
 * refresh and state changes rely on all of this having happened. A refresh and Button1 both go
 * through the sheet's own ReadStandbySettings, Button2 through its WriteStandbySettings, and these
 * can use RequestSettings and SendSettings. refreshInProgress_ separates values set by a refresh
 * from edits by the user, and Button2 is enabled while there is something to apply.
 */
#include "StandbySheetUIBase.h"

#include "DeviceActionSupport.h"
#include "IPrinterItemHelperManager.h"
#include "SheetFunctionRequest.h"
#include "SheetUIControls.h"
#include "SheetUIMessageBoxes.h"
#include "SheetUIParameterNames.h"
#include "SheetUIParameters.h"

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace sheetui {

namespace {

// Request keys of the standby sheets; the defaults travel under their page parameters' names.
const QString kPrinterName = QLatin1String(request::kPrinterName);
const QString kIsAtStart = QStringLiteral("isAtStart");
const QString kSleepModeDefaultState = QLatin1String(standby::kSleepModeDefaultState);
const QString kSleepModeDefaultValue = QLatin1String(standby::kSleepModeDefaultValue);
const QString kStandbyDefaultState = QLatin1String(standby::kStandbyDefaultState);
const QString kStandbyDefaultValue = QLatin1String(standby::kStandbyDefaultValue);

// Without a printer item there is no device error to follow.
bool PrinterReady(ITransversalServicesProvider* context) {
    // No item counts as ready, so the sheet stays usable when there is nothing that could report
    // an error.
    auto* item = PrinterItem(context);
    return item == nullptr || !item->HasDeviceError();
}

} // namespace

StandbySheetUIBase::StandbySheetUIBase(ITransversalServicesProvider* context, const char16_t* className,
                                       const SheetUIParameters& parameters)
    : SheetUIManagerBase(context, className) {
    ReadLayoutParameters(parameters);
    isMinResMode_ = parameters.Bool(layout::kIsMinResMode);
    isFixedMinResManaged_ = parameters.Bool(layout::kIsFixedMinResManaged);
    // The array counts from 0 and the parameters from 1: textID13 is textIDs_[12].
    parameters.Texts(text::kTextID, textIDs_, 16);
    internalLeftSpacing_ = parameters.Int(layout::kInternalLeftSpacing);
    internalBottomSpacing1_ = parameters.NumberedInt(layout::kInternalBottomSpacing, 1);
    internalBottomSpacing2_ = parameters.NumberedInt(layout::kInternalBottomSpacing, 2);
    itemMinWidth_ = parameters.Int(layout::kItemMinWidth);
    parameters.Ints(text::kTextMinWidth, textMinWidth_, 6);
    buttonMinWidth_ = parameters.Int(control::kButtonMinWidth);
    textMinHeight_ = parameters.Int(text::kTextMinHeight);
    minStandby_ = parameters.Int(standby::kMinStandby);
    maxStandby_ = parameters.Int(standby::kMaxStandby);
    standbyDefaultState_ = parameters.Bool(standby::kStandbyDefaultState);
    standbyDefaultValue_ = parameters.Text(standby::kStandbyDefaultValue);
    // minUserRight_ keeps its initial value unless the page supplies one. A supplied text that is
    // no decimal number becomes 0, not the initial value.
    if (parameters.Has(setting::kMinUserRight)) {
        minUserRight_ = static_cast<uint32_t>(parameters.Text(setting::kMinUserRight).toULong(nullptr, 10));
    }
    // Sets the starting state from the printer, so Permitted() is meaningful before the first
    // OnChangeMainUIState.
    uiEnabled_ = PrinterReady(context_);
}

StandbySheetUIBase::~StandbySheetUIBase() = default;

// Null until CreateStandbyWidgets has run; the other entry points test rootWidget_ for the same
// reason.
QWidget* StandbySheetUIBase::GetWidget() {
    return rootWidget_;
}

void StandbySheetUIBase::OnTranslateUI() {
    LogDebug(u"OnTranslateUI");
    if (rootWidget_ == nullptr) {
        return;
    }
    // Takes the parameter's number, not the array index: text(11) reads textIDs_[10].
    auto text = [this](int number) { return Text(context_, textIDs_[number - 1]); };
    button1_->setText(text(1));
    button2_->setText(text(2));
    button3_->setText(text(3));
    standbyTitleLabel_->setText(text(4));
    standbyDelayLabel_->setText(text(5));
    standbyNoteLabel_->setText(text(6));
    checkBox2_->setText(text(11));
    ApplySpacing(rootLayout_);
    // Must follow the setText calls, because the alignment depends on the direction of the text
    // each label holds now.
    AlignLabels(standbyTitleLabel_, standbyDelayLabel_, standbyNoteLabel_);
    TranslateMore();
}

void StandbySheetUIBase::AlignLabels(QLabel* title, QLabel* delay, QLabel* note) const {
    const bool rightToLeft = IsRightToLeft(context_);
    auto align = [rightToLeft](QLabel* label, Qt::Alignment base, Qt::Alignment mirrored) {
        // In a left-to-right language the base alignment is used. In a right-to-left one, a label
        // with right-to-left text keeps the base too, and only a label whose text runs left to
        // right, such as an untranslated one, is mirrored.
        label->setAlignment(!rightToLeft || label->text().isRightToLeft() ? base : mirrored);
    };
    align(title, Qt::AlignLeft, Qt::AlignRight);
    // The base is right here, unlike for the other two labels, so that the text ends next to the
    // spin box that follows it in the row.
    align(delay, Qt::AlignRight | Qt::AlignVCenter, Qt::AlignLeft | Qt::AlignVCenter);
    align(note, Qt::AlignLeft | Qt::AlignTop, Qt::AlignRight | Qt::AlignTop);
}

// The arguments are ignored: whatever caused the refresh, the whole sheet is read again.
void StandbySheetUIBase::OnRefreshSheet(bool, QString, int, QStringList) {
    LogDebug(u"OnRefreshSheet");
    if (rootWidget_ == nullptr) {
        return;
    }
    shownRefresh_.Run(rootWidget_, [this] { RefreshFromPrinter(); });
}

void StandbySheetUIBase::RefreshFromPrinter() {
    // Setting the editors raises their change signals. With the flag set, ManageSpinBoxValueChange
    // returns at once, so filling in the printer's delay does not enable Button2; clicks on
    // Button1 and Button2 are dropped as well.
    refreshInProgress_ = true;
    const bool permitted = Permitted();
    SetLabelsEnabled(permitted);
    button1_->setEnabled(permitted);
    button2_->setEnabled(false);
    button3_->setEnabled(permitted);
    // A failed read at a refresh shows no message box, since RunFramed is not used here. Button1
    // keeps the state set above, so a permitted user can try again with it.
    if (!ReadStandbySettings(true)) {
        button3_->setEnabled(false);
        ShowUnread();
    }
    // Cleared only after ShowUnread, so that changes made while emptying the editors are not taken
    // for edits either.
    refreshInProgress_ = false;
}

void StandbySheetUIBase::SetLabelsEnabled(bool enabled) {
    standbyDelayLabel_->setEnabled(enabled);
    standbyNoteLabel_->setEnabled(enabled);
}

void StandbySheetUIBase::ShowUnread() {
    checkBox2_->setChecked(false);
    checkBox2_->setEnabled(false);
    // Emptied rather than set to a number, because even the minimum would look like a delay the
    // printer had reported.
    standbySpinBox_->clear();
    standbySpinBox_->setEnabled(false);
}

void StandbySheetUIBase::OnSetValue(QString value) {
    LogDebug(u"OnSetValue");
    // RequestSettings and SendSettings pass this same member to sheetfunction::Request.
    lastReply_ = value;
}

void StandbySheetUIBase::OnChangeMainUIState(bool state) {
    LogDebug(u"OnChangeMainUIState");
    // Both conditions must hold: a true state with a printer in error still counts as disabled.
    // Permitted() is asked afterwards because it depends on the updated uiEnabled_.
    if (TakeEnabledState(state && PrinterReady(context_), uiEnabled_, button2_, applyWasEnabled_)) {
        FollowMainUIState(Permitted());
    }
}

// The widgets are created without a parent. They get one, and with it an owner, when FinishUI
// installs the layouts, so a sheet has to place each of them in its grid.
void StandbySheetUIBase::CreateStandbyWidgets() {
    rootWidget_ = MakeTopWidget(minWidth_, hasFixedSize_);

    mainGroupBox_ = new QGroupBox();
    mainGroupBox_->setMinimumHeight(0);
    mainGroupBox_->setFixedWidth(itemMinWidth_);
    mainGroupBox_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::MinimumExpanding);
    mainGroupBox_->setStyleSheet(QStringLiteral(" QGroupBox::title {color: ") +
                                 (defaultTextColor_.isEmpty() ? QStringLiteral("black") : defaultTextColor_) +
                                 QStringLiteral("}"));

    // Only the spin box, Button1 and Button2 are connected in this method; the signals of this
    // check box and of Button3 are left to the sheet. Index 1 is the parameter textMinWidth2.
    checkBox2_ = MakeCheckBox("CheckBox2", textMinWidth_[1], QSizePolicy::Minimum);
    QFont bold;
    bold.setBold(true);
    standbyTitleLabel_ =
        MakeLabel("StandbyTitleLabel", textMinWidth_[2], 16, QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    standbyTitleLabel_->setFont(bold);
    standbyDelayLabel_ = MakeLabel("StandbyDelayLabel", textMinWidth_[3], 16, QSizePolicy::Minimum, QSizePolicy::Fixed);
    standbyNoteLabel_ = MakeLabel("StandbyNoteLabel", textMinWidth_[4], textMinHeight_, QSizePolicy::MinimumExpanding,
                                  QSizePolicy::Minimum);
    standbyNoteLabel_->setWordWrap(true);
    standbySpinBox_ = MakeSpinBox("StandbySpinBox", minStandby_, maxStandby_);

    auto makeButton = [this](const char* name) {
        auto* button = new QPushButton();
        button->setObjectName(QLatin1String(name));
        button->setMaximumHeight(23);
        button->setMinimumWidth(buttonMinWidth_);
        button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        // Keeps Enter, pressed in the spin box for instance, from triggering one of these buttons
        // in a dialog.
        button->setAutoDefault(false);
        button->setStyleSheet(QString());
        return button;
    };
    button1_ = makeButton("Button1");
    button2_ = makeButton("Button2");
    button3_ = makeButton("Button3");

    // Connected after MakeSpinBox has set the range: a minimum above 0 moves the initial value,
    // and the handler would take that for an edit and enable Button2.
    connect(standbySpinBox_, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &StandbySheetUIBase::ManageSpinBoxValueChange);
    sheetui::ConnectAction(button1_, &QPushButton::clicked, this, &StandbySheetUIBase::Button1Clicked);
    sheetui::ConnectAction(button2_, &QPushButton::clicked, this, &StandbySheetUIBase::Button2Clicked);
}

QLabel* StandbySheetUIBase::MakeLabel(const char* name, int minWidth, int minHeight, QSizePolicy::Policy horizontal,
                                      QSizePolicy::Policy vertical) const {
    auto* label = new QLabel();
    label->setObjectName(QLatin1String(name));
    label->setMinimumWidth(minWidth);
    label->setMinimumHeight(minHeight);
    label->setSizePolicy(horizontal, vertical);
    label->setStyleSheet(ColorStyle("QLabel", defaultTextColor_));
    return label;
}

QCheckBox* StandbySheetUIBase::MakeCheckBox(const char* name, int minWidth, QSizePolicy::Policy horizontal) const {
    auto* box = new QCheckBox();
    box->setObjectName(QLatin1String(name));
    box->setMaximumHeight(17);
    box->setMinimumWidth(minWidth);
    box->setSizePolicy(horizontal, QSizePolicy::Fixed);
    box->setStyleSheet(ColorStyle("QCheckBox", defaultTextColor_));
    return box;
}

QSpinBox* StandbySheetUIBase::MakeSpinBox(const char* name, int minimum, int maximum) const {
    auto* spin = new QSpinBox();
    spin->setObjectName(QLatin1String(name));
    spin->setMinimumWidth(textMinWidth_[5]);
    spin->setMinimumHeight(22);
    spin->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    // Qt keeps later values inside this range, so a delay beyond the maximum is shown as the
    // maximum. If the maximum is below the minimum, the minimum is the only value left.
    spin->setRange(minimum, maximum);
    spin->setStyleSheet(QString());
    return spin;
}

// The row has no parent yet; adding it to a grid passes on its ownership. The closing stretch
// takes the spare width and keeps the three widgets together.
QHBoxLayout* StandbySheetUIBase::MakeDelayRow(QCheckBox* box, QLabel* label, QSpinBox* spin) {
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
}

// The equal stretches at both ends centre the group. A hidden Button3 takes no room, which leaves
// Button2 and Button1 8 pixels apart.
QHBoxLayout* StandbySheetUIBase::MakeButtonRow() const {
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(1);
    row->addWidget(button2_);
    row->addStretch(0);
    row->addSpacing(8);
    row->addStretch(0);
    row->addWidget(button3_);
    row->addWidget(button1_);
    row->addStretch(1);
    return row;
}

QGridLayout* StandbySheetUIBase::MakeGrid() const {
    auto* grid = new QGridLayout();
    grid->setContentsMargins(10, 6, 10, 6);
    grid->setSpacing(0);
    return grid;
}

void StandbySheetUIBase::AddTitle(QGridLayout* grid, QLabel* title, int row) const {
    // With a left spacing, the title spans columns 0 and 1 and starts at the left edge, while
    // anything in column 1 is indented beneath it: a spacing of 12 indents by 12 pixels. Without
    // one, column 0 is not needed.
    if (internalLeftSpacing_ == 0) {
        grid->addWidget(title, row, 1);
    } else {
        grid->addWidget(title, row, 0, 1, 2);
    }
}

// Call it once the sheet has filled the grid; it also creates rootLayout_, which OnTranslateUI
// uses.
void StandbySheetUIBase::FinishUI(QGridLayout* grid) {
    grid->setColumnMinimumWidth(0, internalLeftSpacing_);
    mainGroupBox_->setLayout(grid);

    rootLayout_ = new QGridLayout();
    rootLayout_->setSpacing(0);
    rootLayout_->addWidget(mainGroupBox_, 0, 0);
    rootWidget_->setLayout(rootLayout_);
    ApplySpacing(rootLayout_);
    // A sheet that offers this button has to show it after this call.
    button3_->setVisible(false);
}

bool StandbySheetUIBase::Permitted() {
    // The user right is asked for only while the sheet is enabled.
    return uiEnabled_ && HasUserRight(context_, minUserRight_);
}

QString StandbySheetUIBase::PrinterName() {
    return sheetui::PrinterName(context_);
}

// The standby defaults come from the page parameters, the sleep mode ones from the caller. Use
// values only when the result is true, since a failure may leave the array partly filled.
bool StandbySheetUIBase::RequestSettings(int function, bool isAtStart, const QString& sleepModeState,
                                         const QString& sleepModeValue, QString (&values)[5]) {
    QString answer;
    const bool answered = sheetfunction::Request(this, lastReply_, function,
                                                 {{kPrinterName, PrinterName()},
                                                  {kIsAtStart, Flag(isAtStart)},
                                                  {kSleepModeDefaultState, sleepModeState},
                                                  {kSleepModeDefaultValue, sleepModeValue},
                                                  {kStandbyDefaultState, Flag(standbyDefaultState_)},
                                                  {kStandbyDefaultValue, standbyDefaultValue_}},
                                                 sheetfunction::Expect::Entries, &answer);
    if (!answered) {
        return false;
    }
    const sheetfunction::EntryList entries = sheetfunction::ReadEntryList(answer);
    // There must be exactly five entries, under the keys "1" to "5". With five entries but no "4",
    // the loop stops at i = 3 and the read fails.
    bool valid = entries.names.size() == 5;
    for (int i = 0; i < 5 && valid; ++i) {
        valid = entries.Find(QString::number(i + 1), &values[i]);
    }
    return valid;
}

// The position in the list decides the key: {"1", "900"} is sent as 1 = "1" and 2 = "900". The
// text of the answer is not examined here.
bool StandbySheetUIBase::SendSettings(int function, const QStringList& values) {
    QVector<sheetfunction::Parameter> parameters = {{kPrinterName, PrinterName()}};
    for (int i = 0; i < values.size(); ++i) {
        parameters.append({QString::number(i + 1), values.at(i)});
    }
    return sheetfunction::Request(this, lastReply_, function, parameters, sheetfunction::Expect::AnyText, nullptr);
}

bool StandbySheetUIBase::RunFramed(const std::function<bool()>& operation) {
    const QString title = Text(context_, textIDs_[12]);
    const QString boxTitle = PrinterName() + QStringLiteral(" - ") + title;
    ShowWait(context_, title, Text(context_, textIDs_[13]));
    const bool done = operation();
    // Closed on success and failure alike, and before the warning box, so the two do not stand on
    // screen together.
    HideWait(context_);
    if (!done) {
        ShowWarningBox(boxTitle, Text(context_, textIDs_[14]), Text(context_, textIDs_[15]),
                       isMinResMode_ && isFixedMinResManaged_);
    }
    return done;
}

void StandbySheetUIBase::Button1Clicked() {
    if (refreshInProgress_) {
        return;
    }
    // This method does not set refreshInProgress_, so a read that changes the spin box can enable
    // Button2 through ManageSpinBoxValueChange; disabling it afterwards undoes that. After a
    // failure Button2 is left as it is.
    if (RunFramed([this] { return ReadStandbySettings(false); })) {
        button2_->setEnabled(false);
    }
}

void StandbySheetUIBase::Button2Clicked() {
    if (refreshInProgress_) {
        return;
    }
    // After a failed write Button2 stays enabled, so the user can send the same values again.
    if (RunFramed([this] { return WriteStandbySettings(); })) {
        button2_->setEnabled(false);
    }
}

void StandbySheetUIBase::ManageSpinBoxValueChange(int) {
    if (refreshInProgress_) {
        return;
    }
    // The new value is not compared with the printer's: going from 10 to 11 and back to 10 still
    // leaves something to apply.
    button2_->setEnabled(true);
}

QString StandbySheetUIBase::Flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

int StandbySheetUIBase::Minutes(const QString& seconds) {
    // "600" gives 10, "90" gives 1 with the odd 30 seconds dropped, and "45" gives 0.
    return seconds.toInt(nullptr, 10) / 60;
}

} // namespace sheetui
