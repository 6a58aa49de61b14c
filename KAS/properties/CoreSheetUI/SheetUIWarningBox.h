#pragma once
// The warning box of the sheet widgets behind one replaceable function: the plug-in shows a real modal Qt box;
// tests install a recorder that answers at once. GUI thread only.
#include <QString>

#include <functional>

namespace sheetui {

// A modal warning box without parent, titled title, showing text, with one accept button labelled button and
// no standard buttons; stayOnTop keeps it above other windows.
using WarningBoxFunction =
    std::function<void(const QString& title, const QString& text, const QString& button, bool stayOnTop)>;

void ShowWarningBox(const QString& title, const QString& text, const QString& button, bool stayOnTop);

// Replaces the box (an empty function restores the real one); returns the one replaced.
WarningBoxFunction SetWarningBox(WarningBoxFunction box);

} // namespace sheetui
