#pragma once
// The message boxes of the sheet widgets behind replaceable functions: the plug-in shows real modal Qt
// boxes; tests install recorders that answer at once. Every box is modal, without parent, with the dialog and
// fixed-size window flags; stayOnTop keeps it above other windows. GUI thread only.
#include <QString>

#include <functional>

class QWidget;

namespace sheetui {

// A warning box titled title, showing text, with one accept button labelled button and no standard buttons.
using WarningBoxFunction =
    std::function<void(const QString& title, const QString& text, const QString& button, bool stayOnTop)>;
// A question box with a yes button and a no button, in this order; true when the yes button was clicked.
using QuestionBoxFunction = std::function<bool(const QString& title, const QString& text, const QString& yes,
                                               const QString& no, bool stayOnTop)>;

// The name of a file to save, asked with the platform's save dialog over parent; empty when cancelled.
using SaveFileNameFunction = std::function<QString(QWidget* parent, const QString& filter)>;
// The name of a file to open, asked the same way.
using OpenFileNameFunction = SaveFileNameFunction;

void ShowWarningBox(const QString& title, const QString& text, const QString& button, bool stayOnTop);
bool AskQuestion(const QString& title, const QString& text, const QString& yes, const QString& no, bool stayOnTop);

// Replace a box (an empty function restores the real one); each returns the one replaced.
WarningBoxFunction SetWarningBox(WarningBoxFunction box);
QuestionBoxFunction SetQuestionBox(QuestionBoxFunction box);
QString AskSaveFileName(QWidget* parent, const QString& filter);
SaveFileNameFunction SetSaveFileNameDialog(SaveFileNameFunction dialog);
QString AskOpenFileName(QWidget* parent, const QString& filter);
OpenFileNameFunction SetOpenFileNameDialog(OpenFileNameFunction dialog);

} // namespace sheetui
