/*
 * Routes each warning through one replaceable function: callers use ShowWarningBox, which runs the
 * installed function or, when none is set, blocks in a modal Qt box.
 */
#include "SheetUIWarningBox.h"

#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace sheetui {

namespace {

void RealWarningBox(const QString& title, const QString& text, const QString& button, bool stayOnTop) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, nullptr);
    box.addButton(button, QMessageBox::AcceptRole);
    Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;
    if (stayOnTop) {
        flags |= Qt::WindowStaysOnTopHint;
    }
    box.setWindowFlags(flags);
    box.exec();
}

// The function-local static is built empty on first use, so the real box is the default without
// any setup.
WarningBoxFunction& Current() {
    static WarningBoxFunction box;
    return box;
}

} // namespace

void ShowWarningBox(const QString& title, const QString& text, const QString& button, bool stayOnTop) {
    if (Current()) {
        Current()(title, text, button, stayOnTop);
    } else {
        RealWarningBox(title, text, button, stayOnTop);
    }
}

WarningBoxFunction SetWarningBox(WarningBoxFunction box) {
    // Returning the previous function lets a caller put it back later.
    return std::exchange(Current(), std::move(box));
}

} // namespace sheetui
