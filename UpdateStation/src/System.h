#pragma once
// What the tool asks of the system outside its window: starting the suite installer and learning its exit
// code, the restart of the computer, and the modal message boxes. The program uses the real one; tests set
// a scripted one that records what it is asked and answers with the buttons they choose.
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

namespace updatestation {

class System {
public:
    virtual ~System() = default;

    // Starts program with arguments, owned by the application; finished gets its exit code once it ends
    // (on the GUI thread). The real one hands an exit status of 244 on as 500: an exit status holds 8 bits,
    // and 244 is the low byte of the installer's 500. False when it cannot be started.
    virtual bool startProgram(const QString& program, const QStringList& arguments,
                              std::function<void(int exitCode)> finished) = 0;
    // Restarts the computer now ("shutdown -r now"), for an administrator; false otherwise.
    virtual bool restartComputer() = 0;
    // A modal message box; the button that closed it.
    virtual QMessageBox::StandardButton messageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                                                   const QList<QPair<QMessageBox::StandardButton, QString>>& buttons,
                                                   Qt::WindowFlags flags) = 0;

    static System& instance();
    // The real one, whatever instance() gives.
    static System& real();
    // Replaces the system the tool uses (null: the real one again). Not owned.
    static void setInstance(System* system);
};

} // namespace updatestation
