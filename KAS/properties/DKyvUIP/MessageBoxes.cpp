/*
 * Shows the host's message boxes in two ways: the Qt class blocks until the user closes the box,
 * the scripted class turns the call into one line of text and returns at once.
 */
#include "MessageBoxes.h"

#include <QAbstractButton>
#include <QMessageBox>

#include <cstdio>

void QtMessageBoxes::Warning(const QString& title, const QString& text, const QString& button, bool stayOnTop) {
    // Starts without a standard button, so the one added below with the caller's text is the only
    // one.
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, nullptr,
                    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    if (stayOnTop) {
        // Has to come before exec, because changing the window flags hides a widget that is
        // already shown.
        box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
    }
    box.addButton(button, QMessageBox::AcceptRole);
    box.exec();
}

void QtMessageBoxes::Critical(const QString& title, const QString& text) {
    QMessageBox::critical(nullptr, title, text);
}

void ScriptedMessageBoxes::Warning(const QString& title, const QString& text, const QString& button, bool stayOnTop) {
    // Title T, text X and button Close on top give "warning|T|X|Close|on top".
    Record(QStringLiteral("warning|") + title + QLatin1Char('|') + text + QLatin1Char('|') + button +
           (stayOnTop ? QStringLiteral("|on top") : QString()));
}

void ScriptedMessageBoxes::Critical(const QString& title, const QString& text) {
    Record(QStringLiteral("critical|") + title + QLatin1Char('|') + text + QStringLiteral("|OK"));
}

void ScriptedMessageBoxes::Record(const QString& line) {
    shown.append(line);
    if (echo_) {
        std::fprintf(stdout, "[message box] %s\n", line.toUtf8().constData());
        // Flushed so that a process reading the output through a pipe gets the line at once.
        std::fflush(stdout);
    }
}
