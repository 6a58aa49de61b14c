#pragma once
// The message boxes the sheet widgets open, behind one small interface: the plug-in shows real Qt boxes;
// tests install a scripted one that records each box and answers at once. GUI thread only.
#include <QString>

namespace sheetui {

class ISheetMessageBoxes {
public:
    virtual ~ISheetMessageBoxes() = default;
    // A modal warning box without parent, with one accepting button; stayOnTop keeps it above other windows.
    virtual void Warning(const QString& title, const QString& text, const QString& button, bool stayOnTop) = 0;
};

// The boxes in use: the real ones unless a test installed others.
ISheetMessageBoxes& MessageBoxes();
// Installs boxes (not owned; null goes back to the real ones).
void SetMessageBoxes(ISheetMessageBoxes* boxes);

} // namespace sheetui
