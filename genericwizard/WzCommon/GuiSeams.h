#pragma once
// The seams of the framework's modal interaction: running a dialog modally and asking a question in a message
// box. The program uses the Qt implementations; a test installs scripted ones that record what was shown and
// answer as the test chose. GUI thread only.
#include <QString>

class QDialog;

namespace wizard {

class IDialogRunner {
public:
    virtual ~IDialogRunner() = default;
    // Runs the dialog modally and returns its result (QDialog::Accepted or Rejected).
    virtual int Exec(QDialog& dialog) = 0;
};

class IMessageBoxes {
public:
    virtual ~IMessageBoxes() = default;
    // A question box with an accepting and a rejecting (default, Escape) button; true for the accepting one.
    virtual bool AskQuestion(const QString& title, const QString& text, const QString& acceptText,
                             const QString& rejectText) = 0;
};

// The installed runner (the Qt one unless a test installed another). Passing null restores the Qt one.
IDialogRunner& DialogRunner();
void SetDialogRunner(IDialogRunner* runner);
IMessageBoxes& MessageBoxes();
void SetMessageBoxes(IMessageBoxes* boxes);

} // namespace wizard
