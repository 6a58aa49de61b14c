/*
 * Formats Qt messages as timed lines and appends them to the tool's log file. messageHandler is
 * the entry point; it takes the text from levelPart and the place from logFilePath.
 */
#include "MessageLog.h"

#include "Branding.h"

#include "platform/MachineRoot.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cstdlib>
#include <mutex>

namespace updatestation {

QString logFolder() {
    return QString::fromStdString(platform::LogFolder());
}

QString logFilePath() {
    return logFolder() + "/" + QString::fromLatin1(kMakerName) + "UpdateStation.log";
}

// Short level names get two tabs and long ones a single tab, to line up the dashes. A type outside
// the switch returns the bare message.
QString levelPart(QtMsgType type, const QString& message) {
    switch (type) {
    case QtDebugMsg:
        return QString("[DEBUG]\t\t-\t%1").arg(message);
    case QtInfoMsg:
        return QString("[INFO]\t\t-\t%1").arg(message);
    case QtWarningMsg:
        return QString("[WARNING]\t-\t%1").arg(message);
    case QtCriticalMsg:
        return QString("[CRITICAL]\t-\t%1").arg(message);
    case QtFatalMsg:
        return QString("[FATAL]\t\t-\t%1").arg(message);
    }
    return message;
}

void messageHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    static std::mutex lock;
    // The time is taken before the lock, so lines from two threads can land slightly out of time
    // order.
    const QString line = QString("[%1]\t-\t").arg(QDateTime::currentDateTime().toString("dd/MM/yyyy hh:mm:ss")) +
                         levelPart(type, message);
    {
        std::lock_guard<std::mutex> guard(lock);
        QDir().mkpath(logFolder());
        QFile file(logFilePath());
        if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            QTextStream out(&file);
            out.setCodec("UTF-8");
            out << line << "\n";
        }
    }
    // Comes after the block above, whose end flushes and closes the file; aborting earlier could
    // lose the fatal line.
    if (type == QtFatalMsg) {
        std::abort();
    }
}

} // namespace updatestation
