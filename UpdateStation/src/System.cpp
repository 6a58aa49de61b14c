/*
 * Puts starting programs, restarting and message boxes behind one replaceable object. Callers go
 * through System::instance, which gives the object set by setInstance or else the real one.
 */
#include "System.h"

#include "platform/Security.h"

#include <QCoreApplication>
#include <QDebug>
#include <QProcess>
#include <QPushButton>

namespace updatestation {

namespace {

// Unix exit statuses keep only the low 8 bits, so 500 arrives as 244; startProgram turns 244 back
// into 500 for its callers.
constexpr int kRestartNeededLowByte = 500 & 0xFF;

class RealSystem : public System {
public:
    bool startProgram(const QString& program, const QStringList& arguments,
                      std::function<void(int)> finished) override {
        auto* process = new QProcess(QCoreApplication::instance());
        QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process,
                         [process, finished](int exitCode, QProcess::ExitStatus) {
                             finished(exitCode == kRestartNeededLowByte ? 500 : exitCode);
                             process->deleteLater();
                         });
        process->start(program, arguments);
        // Waits at most 5 seconds for the start, not for the end. A program that fails to start
        // emits no finished signal, so the process object has to be released here.
        if (!process->waitForStarted(5000)) {
            qWarning() << "Cannot start" << program << ":" << process->errorString();
            process->deleteLater();
            return false;
        }
        return true;
    }

    bool restartComputer() override {
        if (!platform::IsAdministrator()) {
            qWarning() << "Restart refused: not an administrator";
            return false;
        }
        // Detached, so the command does not depend on this program staying alive; true means that
        // it was started.
        return QProcess::startDetached("shutdown", {"-r", "now"});
    }

    QMessageBox::StandardButton messageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                                           const QList<QPair<QMessageBox::StandardButton, QString>>& buttons,
                                           Qt::WindowFlags flags) override {
        // Starts without buttons, so the box shows just the caller's, with the caller's wording.
        // exec blocks until one is chosen.
        QMessageBox box(icon, title, text, QMessageBox::NoButton, nullptr, flags);
        for (const auto& button : buttons) {
            box.addButton(button.first)->setText(button.second);
        }
        return static_cast<QMessageBox::StandardButton>(box.exec());
    }
};

System* gSystem = nullptr;

} // namespace

System& System::real() {
    static RealSystem system;
    return system;
}

System& System::instance() {
    return gSystem != nullptr ? *gSystem : real();
}

// Ownership stays with the caller, so the object must outlive its use here; null brings the real
// system back.
void System::setInstance(System* system) {
    gSystem = system;
}

} // namespace updatestation
