/*
 * Routes modal dialogs and question boxes through two replaceable pointers that start at the Qt
 * implementations and are never null, so the accessors can return references.
 */
#include "GuiSeams.h"

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>

namespace wizard {

namespace {

class QtDialogRunner : public IDialogRunner {
public:
    int Exec(QDialog& dialog) override { return dialog.exec(); }
};

class QtMessageBoxes : public IMessageBoxes {
public:
    bool AskQuestion(const QString& title, const QString& text, const QString& acceptText,
                     const QString& rejectText) override {
        QMessageBox box(QMessageBox::Question, title, text);
        QPushButton* accept = box.addButton(acceptText, QMessageBox::AcceptRole);
        QPushButton* reject = box.addButton(rejectText, QMessageBox::RejectRole);
        box.setDefaultButton(reject);
        // Escape or closing the box counts as the rejecting button, so the comparison below yields
        // false unless the accepting one was clicked.
        box.setEscapeButton(reject);
        box.exec();
        return box.clickedButton() == accept;
    }
};

QtDialogRunner g_qtRunner;
QtMessageBoxes g_qtBoxes;
IDialogRunner* g_runner = &g_qtRunner;
IMessageBoxes* g_boxes = &g_qtBoxes;

} // namespace

IDialogRunner& DialogRunner() {
    return *g_runner;
}

void SetDialogRunner(IDialogRunner* runner) {
    // The runner is not owned; whoever installs one must restore null before destroying it.
    g_runner = runner ? runner : &g_qtRunner;
}

IMessageBoxes& MessageBoxes() {
    return *g_boxes;
}

void SetMessageBoxes(IMessageBoxes* boxes) {
    g_boxes = boxes ? boxes : &g_qtBoxes;
}

} // namespace wizard
