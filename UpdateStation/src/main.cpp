// UpdateStation: brings the printers attached to the PC and the software suite up to date.
#include "Application.h"
#include "MainWindow.h"

#include <QApplication>
#include <QLocale>
#include <QTranslator>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const updatestation::ProcessorTables tables;
    QTranslator translator;
    updatestation::startUp(&translator, QLocale::system());
    updatestation::MainWindow window;
    window.show();
    return application.exec();
}
