/*
 * Asks the user for one line of text in a modal dialog. Initialize must succeed first: it checks
 * the parameters, builds the widgets and sets state_ to 1, without which Show returns 0 and
 * GetInputValue an empty string. Show then fetches the texts, empties the field and blocks until
 * the dialog closes, after which GetInputValue reads the field. Callers get the dialog from
 * CreateInputTextDialogUIManager, which prefers a creator installed through
 * SetInputTextDialogCreator.
 */
#include "InputTextDialogUIManager.h"

#include "SheetUIParameterNames.h"
#include "SheetUIParameters.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExp>
#include <QRegExpValidator>
#include <QVBoxLayout>

#include <new>
#include <utility>

namespace {

constexpr const char16_t* kClass = u"InputTextDialogUIManager";

// The static is made at the first call and starts out empty. It is returned by reference so that
// SetInputTextDialogCreator can replace it in place.
InputTextDialogCreator& Creator() {
    static InputTextDialogCreator creator;
    return creator;
}

// A backslash starts an escape in a style sheet, so "C:\img\a.png" has to become "C:/img/a.png"
// before it goes into url().
QString ToStyleSheetPath(QString path) {
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

} // namespace

InputTextDialogUIManager::InputTextDialogUIManager(ITransversalServicesProvider* context, const QStringList& keys,
                                                   const QStringList& values)
    : QDialog(nullptr), context_(context) {
    sheetui::LogLine(context_, sheetui::kLevelInfo, kClass, u"Creating", u"InputTextDialogUIManager");
    const sheetui::SheetUIParameters parameters(&keys, &values);
    backgroundImageID_ = parameters.Text(sheetui::inputTextDialog::kBackgroundImageID, backgroundImageID_);
    backgroundImageIDRtL_ = parameters.Text(sheetui::inputTextDialog::kBackgroundImageIDRtL, backgroundImageIDRtL_);
    title_ = parameters.Text(sheetui::inputTextDialog::kTitle);
    promptTextID_ = parameters.Text(sheetui::inputTextDialog::kPromptTextID);
    okTextID_ = parameters.Text(sheetui::inputTextDialog::kOkTextID);
    cancelTextID_ = parameters.Text(sheetui::inputTextDialog::kCancelTextID);
    textColor_ = parameters.Text(sheetui::inputTextDialog::kTextColor);
    width_ = parameters.Int(sheetui::inputTextDialog::kWidth, width_);
    inputPattern_ = parameters.Text(sheetui::inputTextDialog::kValidator, inputPattern_);
    height_ = parameters.Int(sheetui::inputTextDialog::kHeight, height_);
    promptMinHeight_ = parameters.Int(sheetui::inputTextDialog::kPromptMinHeight, promptMinHeight_);
    isFixedMinResManaged_ = parameters.Bool(sheetui::layout::kIsFixedMinResManaged);
    isMinResMode_ = parameters.Bool(sheetui::layout::kIsMinResMode);
}

InputTextDialogUIManager::~InputTextDialogUIManager() {
    sheetui::LogLine(context_, sheetui::kLevelInfo, kClass, u"Destructing", u"~InputTextDialogUIManager");
    if (inputEdit_ != nullptr) {
        // The field is a child of the dialog and is destroyed after this body has run, so it is
        // detached from the validator before that is deleted.
        inputEdit_->setValidator(nullptr);
    }
    // The validator is also a child of the dialog; deleting it here removes it from the children,
    // so it is not deleted twice.
    delete validator_;
}

// A second call after a success returns at once. After a failure state_ is unchanged, so the
// checks run again at the next call.
bool InputTextDialogUIManager::Initialize() {
    sheetui::LogLine(context_, sheetui::kLevelInfo, kClass, u"Initialize", u"Initialize");
    if (state_ == 1) {
        return true;
    }
    // CreateUI stands last in the condition, so no widget is made while the background image ID is
    // "0" or one of the four texts is empty.
    if (backgroundImageID_ != QLatin1String("0") && !title_.isEmpty() && !promptTextID_.isEmpty() &&
        !okTextID_.isEmpty() && !cancelTextID_.isEmpty() && CreateUI()) {
        state_ = 1;
        sheetui::LogLine(context_, sheetui::kLevelInfo, kClass, u"Initialize] [pass", u"Initialize");
        return true;
    }
    sheetui::LogLine(context_, sheetui::kLevelError, kClass, u"Initialize] [fail", u"Initialize");
    return false;
}

bool InputTextDialogUIManager::CreateUI() {
    // mainLayout_ is assigned near the end of the building, so a value here means that the widgets
    // exist.
    if (mainLayout_ != nullptr) {
        return true;
    }
    setWindowTitle(title_);
    // Replaces the default flags with a bare title bar; the line below adds to these flags and so
    // has to come after.
    setWindowFlags(Qt::WindowTitleHint);
    if (isMinResMode_ && isFixedMinResManaged_) {
        setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    }
    setFixedSize(width_, height_);

    promptLabel_ = new QLabel();
    promptLabel_->setObjectName(QStringLiteral("PromptLabel"));
    promptLabel_->setMinimumHeight(promptMinHeight_);
    promptLabel_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    promptLabel_->setStyleSheet(
        textColor_.isEmpty() ? QString() : QStringLiteral(" QLabel { color: ") + textColor_ + QStringLiteral("}"));
    promptLabel_->setWordWrap(true);
    inputEdit_ = new QLineEdit();
    inputEdit_->setObjectName(QStringLiteral("InputEdit"));
    inputEdit_->setMaximumHeight(20);
    inputEdit_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    // The validator matches the pattern against the whole text and blocks keys that could not lead
    // to a match.
    validator_ = new QRegExpValidator(QRegExp(inputPattern_, Qt::CaseSensitive, QRegExp::RegExp), this);
    inputEdit_->setValidator(validator_);
    inputEdit_->setStyleSheet(QString());
    // Qt emits this on Enter or when the field loses the focus, and only if the validator accepts
    // the text.
    connect(inputEdit_, &QLineEdit::editingFinished, this, &InputTextDialogUIManager::ManageLineEditChange);
    okButton_ = new QPushButton();
    okButton_->setObjectName(QStringLiteral("OkButton"));
    okButton_->setMinimumSize(75, 23);
    okButton_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    // OK takes part in the choice of the default button and Cancel is excluded below, so Enter in
    // the field presses OK.
    okButton_->setAutoDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &InputTextDialogUIManager::OnOkPushButtonClicked);
    cancelButton_ = new QPushButton();
    cancelButton_->setObjectName(QStringLiteral("CancelButton"));
    cancelButton_->setMinimumSize(75, 23);
    cancelButton_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    cancelButton_->setAutoDefault(false);
    // Closing a QDialog rejects it, so exec returns Rejected and Show gives 0.
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::close);

    auto* labelRow = new QHBoxLayout();
    labelRow->setContentsMargins(0, 0, 0, 0);
    labelRow->setSpacing(0);
    labelRow->addWidget(promptLabel_);
    auto* editRow = new QHBoxLayout();
    editRow->setContentsMargins(0, 0, 0, 0);
    editRow->setSpacing(0);
    editRow->addWidget(inputEdit_);
    auto* textColumn = new QVBoxLayout();
    textColumn->setContentsMargins(10, 8, 10, 8);
    textColumn->setSpacing(0);
    textColumn->addLayout(labelRow);
    textColumn->addSpacing(4);
    textColumn->addLayout(editRow);
    contentRow_ = new QHBoxLayout();
    contentRow_->setContentsMargins(4, 0, 4, 0);
    contentRow_->setSpacing(0);
    contentRow_->addLayout(textColumn);
    buttonRow_ = new QHBoxLayout();
    buttonRow_->setContentsMargins(0, 0, 0, 0);
    buttonRow_->setSpacing(0);
    // This stretch and the one after Cancel share the spare width equally, which keeps the two
    // buttons centred.
    buttonRow_->addStretch();
    buttonRow_->addWidget(okButton_);
    buttonRow_->addSpacing(5);
    buttonRow_->addWidget(cancelButton_);
    buttonRow_->addStretch();
    mainLayout_ = new QVBoxLayout();
    mainLayout_->setContentsMargins(4, 4, 4, 4);
    mainLayout_->setSpacing(0);
    mainLayout_->addLayout(contentRow_);
    mainLayout_->addLayout(buttonRow_);
    mainLayout_->addStretch();
    mainLayout_->addSpacing(5);
    // Hands the nested rows and their widgets to the dialog, which from here on owns them.
    setLayout(mainLayout_);
    return true;
}

// Runs at each Show, so a language changed since the last one is picked up. It needs the widgets
// made by CreateUI.
void InputTextDialogUIManager::ApplyTexts() {
    IResourceManager* resources = context_ != nullptr ? context_->GetResourceManager() : nullptr;
    promptLabel_->setText(sheetui::Text(context_, promptTextID_));
    okButton_->setText(sheetui::Text(context_, okTextID_));
    cancelButton_->setText(sheetui::Text(context_, cancelTextID_));
    const bool rightToLeft = sheetui::IsRightToLeft(context_);
    const QString image =
        resources != nullptr
            ? resources->GetResource(IResourceManager::kImage, rightToLeft ? backgroundImageIDRtL_ : backgroundImageID_)
            : QString();
    // The background is anchored at the bottom, on the right for right-to-left languages and on
    // the left otherwise, each with its own image ID.
    setStyleSheet(QStringLiteral("QDialog{background-image: url(") + ToStyleSheetPath(image) +
                  (rightToLeft ? QStringLiteral(");background-position: bottom right;")
                               : QStringLiteral(");background-position: bottom left;")) +
                  QStringLiteral(" background-origin: content; background-repeat: none;}"));
    if (rightToLeft) {
        // The side depends on the prompt's own direction, so its text must already be set: an
        // untranslated English prompt in a right-to-left UI gets AlignRight.
        promptLabel_->setAlignment(promptLabel_->text().isRightToLeft() ? Qt::AlignLeft : Qt::AlignRight);
        inputEdit_->setAlignment(inputEdit_->text().isRightToLeft() ? Qt::AlignLeft : Qt::AlignRight);
    } else {
        promptLabel_->setAlignment(Qt::AlignLeft);
        inputEdit_->setAlignment(Qt::AlignLeft);
    }
}

// Returns 1 when the user confirmed with OK. A cancelled dialog and one that was not initialised
// both give 0.
int InputTextDialogUIManager::Show() {
    sheetui::LogLine(context_, sheetui::kLevelInfo, kClass, u"Show", u"Show");
    if (state_ != 1) {
        return 0;
    }
    ApplyTexts();
    inputEdit_->clear();
    return exec() == QDialog::Accepted ? 1 : 0;
}

// The field outlives exec, so the text can be read after Show has returned. It is still there
// after a cancel as well, so Show's result has to decide whether it counts.
QString InputTextDialogUIManager::GetInputValue() {
    sheetui::LogLine(context_, sheetui::kLevelInfo, kClass, u"GetInputValue", u"GetInputValue");
    return state_ == 1 ? inputEdit_->text() : QString();
}

// With an empty field the click does nothing and the dialog stays open, so an accepted dialog had
// text in it.
void InputTextDialogUIManager::OnOkPushButtonClicked() {
    if (!inputEdit_->text().isEmpty()) {
        done(QDialog::Accepted);
    }
}

// Cuts white space at both ends, so " abc " becomes "abc". setText does not emit editingFinished,
// so this slot does not call itself again.
void InputTextDialogUIManager::ManageLineEditChange() {
    inputEdit_->setText(inputEdit_->text().trimmed());
}

// An installed creator is used in place of the built-in dialog. With the built-in one the result
// is null if its memory cannot be allocated, and the dialog still has to be initialised by the
// caller.
std::unique_ptr<IInputTextDialogUIManager> CreateInputTextDialogUIManager(ITransversalServicesProvider* context,
                                                                          const QStringList& keys,
                                                                          const QStringList& values) {
    if (Creator()) {
        return Creator()(context, keys, values);
    }
    return std::unique_ptr<IInputTextDialogUIManager>(new (std::nothrow)
                                                          InputTextDialogUIManager(context, keys, values));
}

// Returns the creator that was in place so that the caller can put it back later. Passing an empty
// one brings back the built-in dialog.
InputTextDialogCreator SetInputTextDialogCreator(InputTextDialogCreator creator) {
    return std::exchange(Creator(), std::move(creator));
}
