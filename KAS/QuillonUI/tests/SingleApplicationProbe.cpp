// Test helper: one start of a program built on SingleApplication.
//   probe KEY first READY RESULT   the first instance: writes READY once it holds the key, then waits (up to
//                                  20 s) for a message, writes it to RESULT and ends with 0 (3: it was not first,
//                                  4: no message came)
//   probe KEY second MESSAGE       a later start: hands MESSAGE over and ends with 0 (3: it was first, 5: the
//                                  message could not be left)
#include "SingleApplication.h"

#include <QTimer>

#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 4) {
        return 2;
    }
    const std::string mode = argv[2];
    int qtArgc = 1;
    quillonUI1::SingleApplication app(qtArgc, argv, QString::fromUtf8(argv[1]));
    if (mode == "second") {
        if (!app.IsRunning()) {
            return 3;
        }
        return app.SendNotification(QString::fromUtf8(argv[3])) ? 0 : 5;
    }
    if (app.IsRunning() || argc < 5) {
        return 3;
    }
    const std::string result = argv[4];
    QObject::connect(&app, &quillonUI1::SingleApplication::NotificationAvailable, &app, [&](const QString& message) {
        std::ofstream(result) << message.toStdString();
        app.exit(0);
    });
    QTimer::singleShot(20000, &app, [&] { app.exit(4); });
    std::ofstream(argv[3]) << "ready";
    return app.exec();
}
