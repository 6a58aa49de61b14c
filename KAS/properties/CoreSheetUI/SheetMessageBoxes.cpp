/*
 * Hands callers an object that shows warning boxes: the installed one if there is one, otherwise a
 * built-in one that runs a modal QMessageBox. The installed pointer is not owned, so its object
 * must stay alive until null or another one is installed.
 */
#include "SheetMessageBoxes.h"

#include <QMessageBox>
#include <QPushButton>

namespace sheetui {

namespace {

class QtSheetMessageBoxes : public ISheetMessageBoxes {
public:
    void Warning(const QString& title, const QString& text, const QString& button, bool stayOnTop) override {
        QMessageBox box;
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(title);
        box.setText(text);
        box.setStandardButtons(QMessageBox::NoButton);
        box.addButton(button, QMessageBox::AcceptRole);
        Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;
        if (stayOnTop) {
            flags |= Qt::WindowStaysOnTopHint;
        }
        // This replaces the whole flag set, so every wanted flag must be collected first.
        box.setWindowFlags(flags);
        box.exec();
    }
};

QtSheetMessageBoxes realBoxes;
ISheetMessageBoxes* installed = nullptr;

} // namespace

ISheetMessageBoxes& MessageBoxes() {
    return installed != nullptr ? *installed : realBoxes;
}

void SetMessageBoxes(ISheetMessageBoxes* boxes) {
    installed = boxes;
}

} // namespace sheetui
