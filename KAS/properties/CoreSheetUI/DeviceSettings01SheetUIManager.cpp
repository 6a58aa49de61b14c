/*
 * Shows one printer setting as a check box and carries it to and from the printer with text
 * commands. A refresh checks options and user rights and then reads the printer; the two buttons
 * read or write on request, under a wait dialog, and end in a warning box on failure. functionID_
 * picks the command and the spelling of on and off. The write button marks an unsent change: a
 * toggle enables it, a read or a successful write disables it. While refreshing_ is set, toggles
 * and clicks have no effect.
 */
#include "DeviceSettings01SheetUIManager.h"

#include "DeviceActionSupport.h"
#include "SheetFunctionRequest.h"
#include "SheetUIParameterNames.h"
#include "SheetUIParameters.h"
#include "SheetUIControls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace {

constexpr const char16_t* kClass = u"DeviceSettings01SheetUIManager";
using sheetfunction::Expect;
using sheetfunction::Parameter;

// Sent as text in the "timeout" parameter of the read and write commands alike.
const char kTimeout[] = "5000";

// True when the text reads right to left by its own characters.
bool TextIsRightToLeft(const QString& text) {
    // Qt decides by the direction of the characters, so empty text or plain digits count as left
    // to right.
    return text.isRightToLeft();
}

} // namespace

DeviceSettings01SheetUIManager::DeviceSettings01SheetUIManager(ITransversalServicesProvider* context,
                                                               QStringList* names, QStringList* values)
    : DeviceActionSheetBase(context, kClass, sheetui::SheetUIParameters(names, values)) {
    // The base class was given a temporary reader that is gone by now, so the sheet's own fields
    // need a second one over the same lists.
    const sheetui::SheetUIParameters parameters(names, values);
    internalLeftSpacing_ = parameters.Int(sheetui::layout::kInternalLeftSpacing);
    internalBottomSpacing1_ = parameters.NumberedInt(sheetui::layout::kInternalBottomSpacing, 1);
    internalBottomSpacing2_ = parameters.NumberedInt(sheetui::layout::kInternalBottomSpacing, 2);
    // The default "0" is neither of the two known functions, so a missing ID makes
    // HasCompleteParameters fail.
    functionID_ = parameters.Text(sheetui::info::kFunctionID, QStringLiteral("0"));
    itemMinWidth_ = parameters.Int(sheetui::layout::kItemMinWidth);
    hasTitle_ = parameters.Bool(sheetui::text::kHasTitle);
    titleTextID_ = parameters.Text(sheetui::text::kTitleTextID);
    titleMinWidth_ = parameters.Int(sheetui::text::kTitleMinWidth);
    textID8_ = parameters.NumberedText(sheetui::text::kTextID, 8);
    textMinWidth1_ = parameters.NumberedInt(sheetui::text::kTextMinWidth, 1);
    areas_.Read(parameters);
    buttonMinWidth_ = parameters.Int(sheetui::control::kButtonMinWidth);
    // Starting at index 1 keeps the array indexes equal to the text numbers 1 to 7. The array ends
    // at index 7, so text 8, the check box label, has a field of its own.
    parameters.Texts(sheetui::text::kTextID, textID_ + 1, 7);
    hasOptionChecking_ = parameters.Bool(sheetui::info::kHasOptionChecking);
    optionCheckingInfoKeyIDList_ = parameters.Text(sheetui::info::kOptionCheckingInfoKeyIDList);
}

// Deleting the root widget also deletes the box, labels, buttons and layouts below it, because Qt
// parents own their children. The member pointers to them must not be deleted separately.
DeviceSettings01SheetUIManager::~DeviceSettings01SheetUIManager() {
    LogDestructing();
    delete rootWidget_;
}

// The title, text area and image area need an ID only when they are switched on; the check box
// label and texts 1 to 7 are needed in any case.
bool DeviceSettings01SheetUIManager::HasCompleteParameters() const {
    if (functionID_ != QLatin1String("1") && functionID_ != QLatin1String("2")) {
        return false;
    }
    if ((hasTitle_ && titleTextID_.isEmpty()) || (areas_.hasTextArea && areas_.textAreaID.isEmpty()) ||
        (areas_.hasImageArea && areas_.imageAreaID.isEmpty()) || textID8_.isEmpty()) {
        return false;
    }
    for (int i = 1; i <= 7; ++i) {
        if (textID_[i].isEmpty()) {
            return false;
        }
    }
    // Option checking needs a key list, otherwise there is nothing to look up.
    return !hasOptionChecking_ || !optionCheckingInfoKeyIDList_.isEmpty();
}

// Needs rootWidget_ to exist. The widgets made here with new get their parent when the layouts are
// set on groupBox_ and rootWidget_. The visibility calls therefore come last: a widget shown
// without a parent would open as a window of its own.
void DeviceSettings01SheetUIManager::BuildWidgets() {
    groupBox_ = new QGroupBox();
    groupBox_->setMinimumHeight(0);
    groupBox_->setFixedWidth(itemMinWidth_);
    groupBox_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::MinimumExpanding);
    groupBox_->setStyleSheet(QStringLiteral(" QGroupBox::title {color: ") +
                             (defaultTextColor_.isEmpty() ? QStringLiteral("black") : defaultTextColor_) +
                             QStringLiteral("}"));

    titleLabel_ = new QLabel();
    QFont bold = titleLabel_->font();
    bold.setBold(true);
    titleLabel_->setFont(bold);
    titleLabel_->setMinimumWidth(titleMinWidth_);
    titleLabel_->setMinimumHeight(16);
    titleLabel_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);

    checkBox_ = new QCheckBox();
    checkBox_->setMaximumHeight(17);
    checkBox_->setMinimumWidth(textMinWidth1_);
    checkBox_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    connect(checkBox_, &QCheckBox::toggled, this, &DeviceSettings01SheetUIManager::ManageCheckBox1Toggled);

    textLabel_ = new QLabel();
    textLabel_->setMinimumHeight(areas_.textAreaMinHeight);
    textLabel_->setMinimumWidth(areas_.textAreaMinWidth);
    textLabel_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
    textLabel_->setAlignment(Qt::AlignCenter);
    textLabel_->setWordWrap(true);

    imageLabel_ = areas_.MakeImageArea(context_);

    readButton_ = MakeButton(buttonMinWidth_, &DeviceSettings01SheetUIManager::Button1Clicked, QSizePolicy::Minimum);
    writeButton_ = MakeButton(buttonMinWidth_, &DeviceSettings01SheetUIManager::Button2Clicked, QSizePolicy::Minimum);
    thirdButton_ = MakeButton(buttonMinWidth_, &DeviceSettings01SheetUIManager::Button3Clicked, QSizePolicy::Minimum);

    if (!defaultTextColor_.isEmpty()) {
        const QString label = QStringLiteral(" QLabel { color: ") + defaultTextColor_ + QStringLiteral("}");
        titleLabel_->setStyleSheet(label);
        textLabel_->setStyleSheet(label);
        checkBox_->setStyleSheet(QStringLiteral(" QCheckBox { color: ") + defaultTextColor_ + QStringLiteral("}"));
    }
    imageLabel_->setStyleSheet(QString());

    // The equal stretches at both ends centre the visible buttons, with 8 pixels fixed between the
    // write button and the others.
    buttonRow_ = new QHBoxLayout();
    buttonRow_->setContentsMargins(0, 0, 0, 0);
    buttonRow_->setSpacing(0);
    buttonRow_->addStretch(1);
    buttonRow_->addWidget(writeButton_);
    buttonRow_->addStretch(0);
    buttonRow_->addSpacing(8);
    buttonRow_->addStretch(0);
    buttonRow_->addWidget(thirdButton_);
    buttonRow_->addWidget(readButton_);
    buttonRow_->addStretch(1);

    // Even rows hold title, check box, text, image and buttons; odd rows are only gaps, and column
    // 0 is the indent. With internalBottomSpacing2_ at 5, the gap under the title is 5 pixels and
    // the one above the buttons 3 * 5 = 15.
    innerLayout_ = new QGridLayout();
    innerLayout_->setContentsMargins(10, 6, 6, 6);
    innerLayout_->setSpacing(0);
    innerLayout_->setColumnMinimumWidth(0, internalLeftSpacing_);
    // With an indent the title spans both columns and so starts left of the indented rest; without
    // one it simply sits in column 1.
    if (internalLeftSpacing_ == 0) {
        innerLayout_->addWidget(titleLabel_, 0, 1);
    } else {
        innerLayout_->addWidget(titleLabel_, 0, 0, 1, 2);
    }
    innerLayout_->setRowMinimumHeight(1, internalBottomSpacing2_);
    innerLayout_->addWidget(checkBox_, 2, 1);
    innerLayout_->setRowMinimumHeight(3, internalBottomSpacing1_);
    innerLayout_->addWidget(textLabel_, 4, 1);
    innerLayout_->setRowMinimumHeight(5, internalBottomSpacing1_);
    innerLayout_->addWidget(imageLabel_, 6, 1);
    innerLayout_->setRowMinimumHeight(7, 3 * internalBottomSpacing2_);
    innerLayout_->addLayout(buttonRow_, 8, 1);
    groupBox_->setLayout(innerLayout_);

    outerLayout_ = new QGridLayout();
    ApplySpacing(outerLayout_);
    outerLayout_->setSpacing(0);
    outerLayout_->addWidget(groupBox_, 0, 0);
    rootWidget_->setLayout(outerLayout_);

    groupBox_->setVisible(true);
    checkBox_->setVisible(true);
    readButton_->setVisible(true);
    writeButton_->setVisible(true);
    thirdButton_->setVisible(false);
    titleLabel_->setVisible(hasTitle_);
    textLabel_->setVisible(areas_.hasTextArea);
    imageLabel_->setVisible(areas_.hasImageArea);
}

void DeviceSettings01SheetUIManager::OnTranslateUI() {
    LogDebug(u"OnTranslateUI");
    if (rootWidget_ == nullptr) {
        return;
    }
    readButton_->setText(Tr(textID_[1]));
    writeButton_->setText(Tr(textID_[2]));
    thirdButton_->setText(Tr(textID_[3]));
    titleLabel_->setText(Tr(titleTextID_));
    textLabel_->setText(Tr(areas_.textAreaID));
    checkBox_->setText(Tr(textID8_));
    ApplySpacing(outerLayout_);
    // QLabel mirrors left and right by the direction of its plain text, not by that of the sheet.
    // AlignLeft on right-to-left text and AlignRight on left-to-right text therefore both end up
    // at the right edge, so an untranslated title still lines up with translated ones.
    if (sheetui::IsRightToLeft(context_)) {
        titleLabel_->setAlignment(TextIsRightToLeft(titleLabel_->text()) ? Qt::AlignLeft : Qt::AlignRight);
        textLabel_->setAlignment(TextIsRightToLeft(textLabel_->text()) ? Qt::AlignTop | Qt::AlignLeft
                                                                       : Qt::AlignTop | Qt::AlignRight);
    } else {
        titleLabel_->setAlignment(Qt::AlignLeft);
        textLabel_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    }
}

// optionsPresent_ counts only when option checking is configured. It is false until a refresh has
// found the options, so such a sheet is not usable before that.
bool DeviceSettings01SheetUIManager::Usable() {
    return active_ && sheetui::HasUserRight(context_, minUserRight_) && (!hasOptionChecking_ || optionsPresent_);
}

// Leaves the write button alone, because its state also depends on whether there is an unsent
// change; callers set it themselves.
void DeviceSettings01SheetUIManager::ApplyUsable(bool usable) {
    checkBox_->setEnabled(usable);
    textLabel_->setEnabled(usable);
    imageLabel_->setEnabled(usable);
    readButton_->setEnabled(usable);
    thirdButton_->setEnabled(usable);
}

void DeviceSettings01SheetUIManager::OnRefreshSheet(bool, QString, int, QStringList) {
    LogDebug(u"OnRefreshSheet");
    if (rootWidget_ == nullptr) {
        return;
    }
    shownRefresh_.Run(rootWidget_, [this] { RefreshFromPrinter(); });
}

void DeviceSettings01SheetUIManager::RefreshFromPrinter() {
    // Set before the first request: requests can run a local event loop in which clicks arrive,
    // and the read below may change the check box.
    refreshing_ = true;
    // Cleared first so that the result of an earlier refresh does not make the sheet usable while
    // the check is still running.
    optionsPresent_ = false;
    if (hasOptionChecking_) {
        optionsPresent_ =
            AllPresent(optionCheckingInfoKeyIDList_, [this](const QString& key) { return CheckOption(key); });
    }
    // Shows the current usability before the read, which has to wait for the printer's answer.
    ApplyUsable(Usable());
    writeButton_->setEnabled(false);
    ReadDeviceSetting(true);
    refreshing_ = false;
}

// The write button is sampled only if the sheet was active before the change. If it was enabled
// when the sheet went inactive, the call on return has wasActive false, keeps the remembered true
// and enables it again, so an unsent change can still be sent.
void DeviceSettings01SheetUIManager::MainUIStateChanged(bool wasActive) {
    if (wasActive && writeButton_ != nullptr) {
        writeButtonRemembered_ = writeButton_->isEnabled();
    }
    if (rootWidget_ == nullptr) {
        return;
    }
    ApplyUsable(Usable());
    writeButton_->setEnabled(writeButtonRemembered_);
}

// Both reading and writing go through this request. It accepts any text as an answer, so the
// callers must check the content before they take it as success.
bool DeviceSettings01SheetUIManager::SendPrinterCommand(const QString& command, const QString& timeout,
                                                        QString* answer) {
    return sheetfunction::Request(this, value_, 2100,
                                  {sheetui::PrinterNameParameter(context_), Parameter(QStringLiteral("cmd"), command),
                                   Parameter(QStringLiteral("timeout"), timeout)},
                                  Expect::AnyText, answer);
}

// Reads the setting into the check box and returns whether the answer was understood. A refresh
// sends nothing when the sheet is not usable, whereas a click on the read button goes straight to
// the printer.
bool DeviceSettings01SheetUIManager::ReadDeviceSetting(bool fromRefresh) {
    if (fromRefresh && !Usable()) {
        ApplyUsable(false);
        writeButton_->setEnabled(false);
        return false;
    }
    bool result = false;
    QString answer;
    if (functionID_ == QLatin1String("1")) {
        const bool answered = SendPrinterCommand(QStringLiteral("Rrm;s"), QLatin1String(kTimeout), &answer);
        // White space around the digit is tolerated here, so " 1 " reads as on. The answer of
        // function "2" is compared as it came and must be exactly "D" or "E".
        const QString trimmed = answer.trimmed();
        result = answered && (trimmed == QLatin1String("0") || trimmed == QLatin1String("1"));
        if (result) {
            checkBox_->setChecked(trimmed == QLatin1String("1"));
        }
    } else if (functionID_ == QLatin1String("2")) {
        const bool answered = SendPrinterCommand(QStringLiteral("Rkine;M"), QLatin1String(kTimeout), &answer);
        result = answered && (answer == QLatin1String("D") || answer == QLatin1String("E"));
        if (result) {
            checkBox_->setChecked(answer == QLatin1String("E"));
        }
    } else {
        return false;
    }
    // A failed refresh clears the box, so no old value is shown as the printer's; a failed read by
    // button leaves the value that was there. Either way the box is disabled below.
    if (!result && fromRefresh) {
        checkBox_->setChecked(false);
    }
    checkBox_->setEnabled(result);
    textLabel_->setEnabled(result);
    imageLabel_->setEnabled(result);
    // Stays enabled after a failure too, so that the user can try the read again.
    readButton_->setEnabled(true);
    thirdButton_->setEnabled(true);
    // Must come after setChecked: in a read by button refreshing_ is false, so a changed value
    // fires the toggle handler, which enables the write button although nothing is unsent.
    writeButton_->setEnabled(false);
    return result;
}

// Builds the command from the check box; with function "2" and the box checked it is "Pkine;M;E".
// It changes no widget, so the caller decides what success or failure means for the buttons.
bool DeviceSettings01SheetUIManager::WriteDeviceSetting() {
    QString command;
    if (functionID_ == QLatin1String("1")) {
        command = QStringLiteral("Prm;s;%1").arg(checkBox_->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    } else if (functionID_ == QLatin1String("2")) {
        command = QStringLiteral("Pkine;M;%1").arg(checkBox_->isChecked() ? QStringLiteral("E") : QStringLiteral("D"));
    } else {
        return false;
    }
    QString answer;
    // Only the exact answer "OK" counts as written; any other text is a failure, even if the
    // request itself succeeded.
    return SendPrinterCommand(command, QLatin1String(kTimeout), &answer) && answer == QLatin1String("OK");
}

// Sends a request of its own for each key. A failed request, a key that is not in the list and a
// value other than "1" all count as option not present.
bool DeviceSettings01SheetUIManager::CheckOption(const QString& key) {
    QString answer;
    if (!sheetfunction::Request(this, value_, 2150, {sheetui::PrinterNameParameter(context_)}, Expect::Entries,
                                &answer)) {
        return false;
    }
    QString option;
    return sheetfunction::ReadEntryList(answer).Find(key, &option) && option == QLatin1String("1");
}

// Shared by failed reads and writes. Text 4 is also the title of the wait dialog, so both windows
// carry the same heading.
void DeviceSettings01SheetUIManager::Warn() {
    sheetui::ShowWarning(context_, Tr(textID_[4]), Tr(textID_[6]), Tr(textID_[7]),
                         isMinResMode_ && isFixedMinResManaged_);
}

void DeviceSettings01SheetUIManager::Button1Clicked() {
    if (refreshing_) {
        return;
    }
    sheetui::ShowWait(context_, Tr(textID_[4]), Tr(textID_[5]));
    // The wait dialog is hidden right after the read, before a warning box can open.
    const bool ok = ReadDeviceSetting(false);
    sheetui::HideWait(context_);
    if (ok) {
        writeButton_->setEnabled(false);
    } else {
        Warn();
    }
}

// Sends the check box state to the printer. After a failure the write button stays enabled, so the
// same change can be sent again without another toggle.
void DeviceSettings01SheetUIManager::Button2Clicked() {
    if (refreshing_) {
        return;
    }
    sheetui::ShowWait(context_, Tr(textID_[4]), Tr(textID_[5]));
    const bool ok = WriteDeviceSetting();
    sheetui::HideWait(context_);
    if (ok) {
        writeButton_->setEnabled(false);
    } else {
        Warn();
    }
}

void DeviceSettings01SheetUIManager::Button3Clicked() {}

// Runs for changes by the user and by setChecked alike. Those made during a refresh are dropped
// here, since they only show what the printer already has.
void DeviceSettings01SheetUIManager::ManageCheckBox1Toggled(bool) {
    if (refreshing_) {
        return;
    }
    writeButton_->setEnabled(true);
}
