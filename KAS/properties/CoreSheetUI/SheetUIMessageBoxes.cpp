/*
 * Shows warning and question boxes and asks for file names, each through a function that can be
 * replaced at run time. Each kind has one slot, and an empty slot means the real Qt dialog. The
 * setters return the function they displace, so a caller can put it back afterwards. The slots are
 * shared by the whole process and have no lock, so use them from the GUI thread, where the dialogs
 * must run anyway.
 */
#include "SheetUIMessageBoxes.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace sheetui {

namespace {

void SetFlags(QMessageBox& box, bool stayOnTop) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;
    if (stayOnTop) {
        flags |= Qt::WindowStaysOnTopHint;
    }
    // Replaces all flags of the box and must come before exec, because changing the flags of a
    // visible widget hides it.
    box.setWindowFlags(flags);
}

void RealWarningBox(const QString& title, const QString& text, const QString& button, bool stayOnTop) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, nullptr);
    box.addButton(button, QMessageBox::AcceptRole);
    SetFlags(box, stayOnTop);
    box.exec();
}

bool RealQuestionBox(const QString& title, const QString& text, const QString& yes, const QString& no, bool stayOnTop) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, nullptr);
    QPushButton* yesButton = box.addButton(yes, QMessageBox::YesRole);
    box.addButton(no, QMessageBox::NoRole);
    SetFlags(box, stayOnTop);
    box.exec();
    // Only the yes button gives true; closing the box in another way counts as no.
    return box.clickedButton() == yesButton;
}

// A static inside the function is built on first use, so the slot is ready even when called during
// static initialisation. The reference lets callers both run and replace the content.
WarningBoxFunction& CurrentWarning() {
    static WarningBoxFunction box;
    return box;
}

QuestionBoxFunction& CurrentQuestion() {
    static QuestionBoxFunction box;
    return box;
}

SaveFileNameFunction& CurrentSaveDialog() {
    static SaveFileNameFunction dialog;
    return dialog;
}

OpenFileNameFunction& CurrentOpenDialog() {
    static OpenFileNameFunction dialog;
    return dialog;
}

} // namespace

void ShowWarningBox(const QString& title, const QString& text, const QString& button, bool stayOnTop) {
    // An empty std::function tests false, and calling it would throw, so the slot is checked
    // before use.
    if (CurrentWarning()) {
        CurrentWarning()(title, text, button, stayOnTop);
    } else {
        RealWarningBox(title, text, button, stayOnTop);
    }
}

bool AskQuestion(const QString& title, const QString& text, const QString& yes, const QString& no, bool stayOnTop) {
    return CurrentQuestion() ? CurrentQuestion()(title, text, yes, no, stayOnTop)
                             : RealQuestionBox(title, text, yes, no, stayOnTop);
}

WarningBoxFunction SetWarningBox(WarningBoxFunction box) {
    // Installs the new function and returns the old one in a single step. An empty box brings the
    // real dialog back; an empty result means the real one was in use.
    return std::exchange(CurrentWarning(), std::move(box));
}

QuestionBoxFunction SetQuestionBox(QuestionBoxFunction box) {
    return std::exchange(CurrentQuestion(), std::move(box));
}

QString AskSaveFileName(QWidget* parent, const QString& filter) {
    // The real dialog gets no caption or start directory and returns an empty text when cancelled,
    // so callers must check for that.
    return CurrentSaveDialog() ? CurrentSaveDialog()(parent, filter)
                               : QFileDialog::getSaveFileName(parent, QString(), QString(), filter);
}

SaveFileNameFunction SetSaveFileNameDialog(SaveFileNameFunction dialog) {
    return std::exchange(CurrentSaveDialog(), std::move(dialog));
}

QString AskOpenFileName(QWidget* parent, const QString& filter) {
    return CurrentOpenDialog() ? CurrentOpenDialog()(parent, filter)
                               : QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}

OpenFileNameFunction SetOpenFileNameDialog(OpenFileNameFunction dialog) {
    // To replace the dialog for a while, keep this result and pass it to the same setter later.
    return std::exchange(CurrentOpenDialog(), std::move(dialog));
}

} // namespace sheetui
