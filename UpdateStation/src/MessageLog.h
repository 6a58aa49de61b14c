#pragma once
// The tool's own log: every Qt message of the program, from any thread, appended as one line to
// "<log folder>/KyvernUpdateStation.log" (the folder made when missing; the file opened and closed for each
// line, whole lines under one lock). A fatal message is written, then the program aborts. Lines:
// "[dd/MM/yyyy hh:mm:ss]\t-\t[LEVEL]..." as levelPart gives.
#include <QString>
#include <QtGlobal>

namespace updatestation {

// The folder of the tool's log file and of the library's log ("c:\tmp" on the designed platform).
QString logFolder();
QString logFilePath();
// The level part of a line for the message text.
QString levelPart(QtMsgType type, const QString& message);
void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);

} // namespace updatestation
