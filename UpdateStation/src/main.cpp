// UpdateStation: brings the printers attached to the PC and the software suite up to date.
#include "Application.h"
#include "MainWindow.h"
#include "UpdateWidget.h"

#include <QApplication>
#include <QDebug>
#include <QLocale>
#include <QTranslator>

#include <cstdlib>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const updatestation::ProcessorTables tables;
    QTranslator translator;
    updatestation::startUp(&translator, QLocale::system());
    updatestation::MainWindow window;
    window.show();
    const int exitCode = application.exec();
    if (window.update()->tasksRunning()) {
        // A check or an update still waits on a printer: the window is gone, so the process ends now instead
        // of waiting. No image is being downloaded (the window stayed until the download under way ended, and
        // none starts after the close); the printer is left as a dropped link leaves it. The logs are written
        // line by line and the system keeps no state of the process.
        qWarning() << "Closed while printer tasks run: they are abandoned";
        std::_Exit(exitCode);
    }
    return exitCode;
}
