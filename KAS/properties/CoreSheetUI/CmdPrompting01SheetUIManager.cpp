/*
 * Lets the user type a printer command and send it, either as a request whose reply is displayed
 * or as a raw job that brings none back. The base class receives the parameters first;
 * BuildWidgets then fills a root widget that must already exist, and RefreshControls enables the
 * controls from active_ and the user right. Button1Clicked reads the check box to choose the path,
 * and Button2Clicked sends a request of its own without using the typed text. Both put up a wait
 * notice and must take it down again on each path they follow.
 */
#include "CmdPrompting01SheetUIManager.h"

#include "DeviceActionSupport.h"
#include "RawSpoolJob.h"
#include "SheetFunctionRequest.h"
#include "SheetUIParameterNames.h"
#include "SheetUIParameters.h"
#include "SheetUIControls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr const char16_t* kClass = u"CmdPrompting01SheetUIManager";
using sheetfunction::Expect;
using sheetfunction::Parameter;

constexpr int kMaxCommandLength = 1028;

// Chooses by the direction of the text itself and not of the interface, so a Latin command or
// reply keeps its usual side under a right-to-left language.
Qt::Alignment OwnDirection(const QString& text, Qt::Alignment usual, Qt::Alignment reversed) {
    return (text.isRightToLeft() ? reversed : usual) | Qt::AlignVCenter;
}

} // namespace

CmdPrompting01SheetUIManager::CmdPrompting01SheetUIManager(ITransversalServicesProvider* context, QStringList* names,
                                                           QStringList* values)
    : DeviceActionSheetBase(context, kClass, sheetui::SheetUIParameters(names, values)) {
    const sheetui::SheetUIParameters parameters(names, values);
    hasDirectCommunication_ = parameters.Bool(sheetui::action::kHasDirectCommunication, true);
    // Texts go into slots 1 to 9, so the index matches the number of the text ID; slot 0 stays
    // unused.
    parameters.Texts(sheetui::text::kTextID, textID_ + 1, 9);
    // The widths from the class declaration are passed in as second arguments. They are already
    // set here, because default member initialisers run before the constructor body.
    labelMinWidth_ = parameters.Int(sheetui::text::kLabelMinWidth, labelMinWidth_);
    lineEditMinWidth_ = parameters.Int(sheetui::control::kLineEditMinWidth, lineEditMinWidth_);
    button1MinWidth_ = parameters.Int(sheetui::control::kButton1MinWidth, button1MinWidth_);
    button2MinWidth_ = parameters.Int(sheetui::control::kButton2MinWidth, button2MinWidth_);
}

CmdPrompting01SheetUIManager::~CmdPrompting01SheetUIManager() {
    LogDestructing();
    delete rootWidget_;
}

bool CmdPrompting01SheetUIManager::HasCompleteParameters() const {
    // Starts at 1 because slot 0 is never filled and would make the check fail for every sheet.
    for (int i = 1; i <= 9; ++i) {
        if (textID_[i].isEmpty()) {
            return false;
        }
    }
    return true;
}

void CmdPrompting01SheetUIManager::BuildWidgets() {
    const auto makeLabel = [this] {
        auto* label = new QLabel();
        label->setMinimumHeight(16);
        label->setMinimumWidth(labelMinWidth_);
        label->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
        if (!defaultTextColor_.isEmpty()) {
            label->setStyleSheet(QStringLiteral(" QLabel { color: ") + defaultTextColor_ + QStringLiteral("}"));
        }
        return label;
    };
    const auto makeField = [this] {
        auto* field = new QLineEdit();
        field->setMaximumHeight(20);
        field->setMinimumWidth(lineEditMinWidth_);
        field->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
        // The limit holds for both fields. QLineEdit also applies it to setText, so a longer reply
        // is cut to 1028 characters.
        field->setMaxLength(kMaxCommandLength);
        return field;
    };
    commandLabel_ = makeLabel();
    replyLabel_ = makeLabel();
    commandField_ = makeField();
    // Return in the command field runs the same slot as the send button, so both ways share its
    // checks for refreshing and for an empty command.
    ConnectAction(commandField_, &QLineEdit::returnPressed, &CmdPrompting01SheetUIManager::Button1Clicked);
    replyField_ = makeField();
    // The reply field is output only: it takes no keyboard focus and no typing, but its text can
    // still be set from code.
    replyField_->setFocusPolicy(Qt::NoFocus);
    replyField_->setReadOnly(true);
    sendButton_ = MakeButton(button1MinWidth_, &CmdPrompting01SheetUIManager::Button1Clicked);
    secondButton_ = MakeButton(button2MinWidth_, &CmdPrompting01SheetUIManager::Button2Clicked);
    checkBox_ = new QCheckBox();
    checkBox_->setMaximumHeight(17);
    checkBox_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    // Set before the connection below, so that building the sheet does not run the toggle handler.
    // It also makes the path with a reply the initial one.
    checkBox_->setChecked(true);
    connect(checkBox_, &QCheckBox::toggled, this, &CmdPrompting01SheetUIManager::ManageCheckBoxToggled);
    if (!defaultTextColor_.isEmpty()) {
        checkBox_->setStyleSheet(QStringLiteral(" QCheckBox { color: ") + defaultTextColor_ + QStringLiteral("}"));
    }

    layout_ = new QGridLayout();
    ApplySpacing(layout_);
    // Spacing is zero because the gaps are real grid tracks: columns 1 and 3 and rows 1 and 3 hold
    // no widget and get their size from the minimums below. The fields span columns 2 to 4, above
    // the check box and the second button.
    layout_->setSpacing(0);
    layout_->addWidget(commandLabel_, 0, 0);
    layout_->addWidget(commandField_, 0, 2, 1, 3);
    layout_->addWidget(replyLabel_, 2, 0);
    layout_->addWidget(replyField_, 2, 2, 1, 3);
    layout_->addWidget(sendButton_, 4, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout_->addWidget(checkBox_, 4, 2, Qt::AlignLeft | Qt::AlignVCenter);
    layout_->addWidget(secondButton_, 4, 4, Qt::AlignRight | Qt::AlignVCenter);
    layout_->setColumnMinimumWidth(1, 3);
    layout_->setColumnMinimumWidth(3, 3);
    layout_->setRowMinimumHeight(1, 4);
    layout_->setRowMinimumHeight(3, 6);
    layout_->setColumnStretch(2, 1);
    layout_->setColumnStretch(3, 2);
    layout_->setColumnStretch(4, 3);
    rootWidget_->setLayout(layout_);
    // When hidden the box keeps its mark, so the user has no way to leave the path with a reply,
    // and Button1Clicked goes on using request 2100.
    checkBox_->setVisible(hasDirectCommunication_);
}

void CmdPrompting01SheetUIManager::OnTranslateUI() {
    LogDebug(u"OnTranslateUI");
    if (rootWidget_ == nullptr) {
        return;
    }
    commandLabel_->setText(Tr(textID_[1]) + QStringLiteral(" :"));
    replyLabel_->setText(Tr(textID_[2]) + QStringLiteral(" :"));
    sendButton_->setText(Tr(textID_[3]));
    secondButton_->setText(Tr(textID_[4]));
    checkBox_->setText(Tr(textID_[5]));
    for (QLineEdit* field : {commandField_, replyField_}) {
        field->setAlignment(OwnDirection(field->text(), Qt::AlignLeft, Qt::AlignRight));
    }
    ApplySpacing(layout_);
    const bool rightToLeft = sheetui::IsRightToLeft(context_);
    // Runs after the label texts are set, since the alignment depends on them. Under a
    // right-to-left language a label with right-to-left text gets AlignLeft and one with
    // left-to-right text AlignRight; otherwise both are AlignLeft.
    for (QLabel* label : {commandLabel_, replyLabel_}) {
        label->setAlignment(rightToLeft ? OwnDirection(label->text(), Qt::AlignRight, Qt::AlignLeft)
                                        : Qt::AlignLeft | Qt::AlignVCenter);
    }
}

// Called on a sheet refresh and on a change of the main state. Both conditions count: an active
// sheet stays disabled if the user lacks the configured right.
void CmdPrompting01SheetUIManager::RefreshControls() {
    if (rootWidget_ == nullptr) {
        return;
    }
    refreshing_ = true;
    const bool usable = active_ && sheetui::HasUserRight(context_, minUserRight_);
    for (QWidget* control : std::initializer_list<QWidget*>{commandLabel_, replyLabel_, commandField_, sendButton_,
                                                            secondButton_, checkBox_}) {
        control->setEnabled(usable);
    }
    // Kept out of the loop because it has one more condition: without the reply option the field
    // has nothing to show.
    replyField_->setEnabled(usable && checkBox_->isChecked());
    refreshing_ = false;
}

// The arguments are ignored; any notification leads to the same full recalculation.
void CmdPrompting01SheetUIManager::OnRefreshSheet(bool, QString, int, QStringList) {
    LogDebug(u"OnRefreshSheet");
    RefreshControls();
}

void CmdPrompting01SheetUIManager::MainUIStateChanged(bool) {
    RefreshControls();
}

void CmdPrompting01SheetUIManager::ManageCheckBoxToggled(bool checked) {
    if (refreshing_) {
        return;
    }
    // An old reply would otherwise remain visible after the user has changed the way of sending.
    replyField_->clear();
    replyField_->setEnabled(checked);
}

void CmdPrompting01SheetUIManager::Button1Clicked() {
    if (refreshing_) {
        return;
    }
    const QString command = commandField_->text();
    // Tested before the wait notice appears, so an empty command has no visible effect and keeps
    // the last reply.
    if (command.isEmpty()) {
        return;
    }
    // Cleared before sending, so that while the notice is up the field does not pair the new
    // command with the previous reply.
    replyField_->clear();
    sheetui::ShowWait(context_, Tr(textID_[8]), Tr(textID_[9]));
    if (checkBox_->isChecked()) {
        QString reply;
        const bool answered = sheetfunction::Request(
            this, value_, 2100, {sheetui::PrinterNameParameter(context_), Parameter(QStringLiteral("cmd"), command)},
            Expect::AnyText, &reply);
        sheetui::HideWait(context_);
        // A failed request puts text 6 into the reply field in place of an answer. The alignment
        // is redone afterwards because the new text may run in the other direction.
        replyField_->setText(answered ? reply : Tr(textID_[6]));
        replyField_->setAlignment(OwnDirection(replyField_->text(), Qt::AlignLeft, Qt::AlignRight));
    } else {
        // The task gets the printer and document names from the GUI thread and touches no host object.
        const QString printerName = sheetui::PrinterName(context_);
        const QString documentName = Tr(textID_[7]);
        sheetui::RunLongOperation([printerName, documentName, command] {
            return rawjob::SendRawJob(printerName, documentName, rawjob::Command(command));
        });
        sheetui::HideWait(context_);
    }
}

void CmdPrompting01SheetUIManager::Button2Clicked() {
    if (refreshing_) {
        return;
    }
    sheetui::ShowWait(context_, Tr(textID_[8]), Tr(textID_[9]));
    // The null reply pointer means that nothing is read back; the reply field keeps what the last
    // command left there.
    sheetfunction::Request(this, value_, 2101, {sheetui::PrinterNameParameter(context_)}, Expect::AnyText, nullptr);
    sheetui::HideWait(context_);
}

bool CmdPrompting01SheetUIManager::SendRawSpoolJob(const QString& command) {
    // Passes the context and the ID of text 7, whereas Button1Clicked looks up the printer name
    // and the translated text itself before starting its task.
    return rawjob::SendRawSpoolJob(context_, rawjob::Command(command), textID_[7]);
}
