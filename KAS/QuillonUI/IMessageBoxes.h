#pragma once
// The message boxes of the centre window, behind one small interface: the program shows Qt's boxes, tests
// (and a program started with the environment variable "KYV_SCRIPTED_BOXES" naming a file) record the title
// and text and answer with a chosen button. Used on the GUI thread.
#include <QMessageBox>
#include <QString>

class QWidget;

namespace quillonUI1 {

class IMessageBoxes {
public:
    virtual ~IMessageBoxes() = default;
    // Shows a box with the icon, title, text and buttons and waits; the button the user chose.
    virtual QMessageBox::StandardButton Show(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                             const QString& text, QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton) = 0;
};

// The boxes this process uses: Qt's, or the recording ones when "KYV_SCRIPTED_BOXES" is set. Never null.
IMessageBoxes& MessageBoxes();
// Replaces the boxes (tests); null restores the default. The object stays the caller's.
void SetMessageBoxes(IMessageBoxes* boxes);

} // namespace quillonUI1
