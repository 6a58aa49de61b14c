/*
 * Routes message boxes and popup menus through replaceable interfaces, so that a caller can put in
 * an implementation that opens no window. Each accessor returns the object given to its setter, or
 * a function-local static when none is set. The default for message boxes is chosen by an
 * environment variable: real Qt boxes, or a recorder that answers at once.
 */
#include "IMessageBoxes.h"

#include <QFile>
#include <QTextStream>

namespace quillonUI1 {

namespace {

class QtMessageBoxes : public IMessageBoxes {
public:
    QMessageBox::StandardButton Show(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton) override {
        QMessageBox box(icon, title, text, buttons, parent);
        box.setDefaultButton(defaultButton);
        // With standard buttons, exec() returns the value of the button pressed, so the cast is
        // exact.
        return static_cast<QMessageBox::StandardButton>(box.exec());
    }
};

// Appends "title|text" (line breaks as "\n") to the file and answers with the default button, else the
// first button offered.
class FileRecordingMessageBoxes : public IMessageBoxes {
public:
    explicit FileRecordingMessageBoxes(const QString& path) : path_(path) {}
    QMessageBox::StandardButton Show(QWidget*, QMessageBox::Icon, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton) override {
        QFile file(path_);
        if (file.open(QIODevice::Append | QIODevice::Text)) {
            QTextStream out(&file);
            out.setCodec("UTF-8");
            QString flat = text;
            // Keeps a text of several lines on one line of the file: title "T" with the lines "a"
            // and "b" is written as T|a\nb.
            flat.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
            out << title << '|' << flat << '\n';
        }
        if (defaultButton != QMessageBox::NoButton) {
            return defaultButton;
        }
        // Each standard button is a single bit, so doubling visits them in ascending order and the
        // lowest one offered wins: with Yes (0x4000) and No (0x10000) the answer is Yes.
        for (int bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1) {
            if (buttons.testFlag(static_cast<QMessageBox::StandardButton>(bit))) {
                return static_cast<QMessageBox::StandardButton>(bit);
            }
        }
        return QMessageBox::NoButton;
    }

private:
    QString path_;
};

IMessageBoxes* g_override = nullptr;

IMessageBoxes& DefaultBoxes() {
    // Read once, at the first call that finds no override; a later change of the variable has no
    // effect.
    static const QString scripted = qEnvironmentVariable("KYV_SCRIPTED_BOXES");
    if (!scripted.isEmpty()) {
        static FileRecordingMessageBoxes recording(scripted);
        return recording;
    }
    static QtMessageBoxes qtBoxes;
    return qtBoxes;
}

} // namespace

IMessageBoxes& MessageBoxes() {
    return g_override != nullptr ? *g_override : DefaultBoxes();
}

// Null brings the default back. The pointer is not owned, so the object must stay alive while it
// is set.
void SetMessageBoxes(IMessageBoxes* boxes) {
    g_override = boxes;
}

} // namespace quillonUI1

#include "IMenuPopups.h"

#include <QMenu>

namespace quillonUI1 {

namespace {
class QtMenuPopups : public IMenuPopups {
public:
    QAction* Exec(QMenu* menu, const QPoint& globalPos) override { return menu->exec(globalPos); }
};
IMenuPopups* g_popups = nullptr;
} // namespace

IMenuPopups& MenuPopups() {
    static QtMenuPopups qtPopups;
    return g_popups != nullptr ? *g_popups : qtPopups;
}

void SetMenuPopups(IMenuPopups* popups) {
    g_popups = popups;
}

} // namespace quillonUI1
