/*
 * Carries out warning boxes, file dialogs and program or address starts through whichever
 * implementation Interaction() returns. The Qt one runs modal dialogs and passes starts to
 * ExecuteShellCommand, after joining the arguments into one quoted command line. The scripted one
 * turns each call into a recorded line and answers from its preset fields. Interaction() chooses
 * anew on each call, so callers that fetch it each time follow a SetInteraction at once.
 */
#include "SheetUIInteraction.h"

#include "SheetUIUtilities.h"

#include "platform/Process.h"

#include <QFileDialog>
#include <QMessageBox>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// One Windows command-line argument that the argument rules read back as text.
std::string QuoteArgument(const std::string& argument) {
    // An empty argument must be quoted, or it would vanish from the command line. Text without
    // blanks, tabs or quotes passes unchanged, its backslashes included.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) {
        return argument;
    }
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            // Backslashes are held back until the next character is known, because they are
            // special only in front of a quote.
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // The run is doubled and one more backslash escapes the quote itself: one backslash
            // before a quote becomes three.
            quoted.append(backslashes * 2 + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

ISheetUIInteraction* installed = nullptr;

} // namespace

void QtSheetUIInteraction::Warning(const QString& title, const QString& text, const QString& button, bool stayOnTop) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, nullptr,
                    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    if (stayOnTop) {
        // Adds to the flags given at construction; setting the hint alone would drop the dialog
        // and fixed-size flags.
        box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
    }
    box.addButton(button, QMessageBox::AcceptRole);
    box.exec();
}

QString QtSheetUIInteraction::OpenFileName(QWidget* parent, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}

QString QtSheetUIInteraction::SaveFileName(QWidget* parent, const QString& filter) {
    return QFileDialog::getSaveFileName(parent, QString(), QString(), filter);
}

bool QtSheetUIInteraction::StartProgram(const QString& program, const QStringList& arguments) {
    std::string parameters;
    for (const QString& argument : arguments) {
        // An empty first argument has already become a pair of quotes, so this test still puts the
        // separator after it.
        if (!parameters.empty()) {
            parameters += ' ';
        }
        parameters += QuoteArgument(argument.toStdString());
    }
    return sheetui::ExecuteShellCommand(nullptr, QString(), program, QString::fromStdString(parameters), QString(), 5,
                                        false, 0);
}

bool QtSheetUIInteraction::OpenAddress(const QString& address) {
    return sheetui::ExecuteShellCommand(nullptr, QStringLiteral("open"), address, QString(), QString(), 5, false, 0);
}

void ScriptedSheetUIInteraction::Warning(const QString& title, const QString& text, const QString& button,
                                         bool stayOnTop) {
    Record(QStringLiteral("warning|") + title + QLatin1Char('|') + text + QLatin1Char('|') + button +
           (stayOnTop ? QStringLiteral("|on top") : QString()));
}

QString ScriptedSheetUIInteraction::OpenFileName(QWidget*, const QString& filter) {
    Record(QStringLiteral("open|") + filter);
    return NextFile();
}

QString ScriptedSheetUIInteraction::SaveFileName(QWidget*, const QString& filter) {
    Record(QStringLiteral("save|") + filter);
    return NextFile();
}

bool ScriptedSheetUIInteraction::StartProgram(const QString& program, const QStringList& arguments) {
    Record(QStringLiteral("run|") + program +
           (arguments.isEmpty() ? QString() : QLatin1Char('|') + arguments.join('|')));
    return startResult;
}

bool ScriptedSheetUIInteraction::OpenAddress(const QString& address) {
    Record(QStringLiteral("address|") + address);
    return startResult;
}

void ScriptedSheetUIInteraction::Record(const QString& line) {
    shown.append(line);
    if (echo_) {
        std::fprintf(stdout, "[sheet interaction] %s\n", line.toUtf8().constData());
        // Flushed after each line, so a process reading the output through a pipe sees the call
        // without waiting for a full buffer.
        std::fflush(stdout);
    }
}

QString ScriptedSheetUIInteraction::NextFile() {
    // File names are used up in order, shared by open and save dialogs; an empty queue answers
    // like a cancelled dialog.
    return files.isEmpty() ? QString() : files.takeFirst();
}

namespace sheetui {

ISheetUIInteraction* Interaction() {
    if (installed != nullptr) {
        return installed;
    }
    // The variable only has to exist; its content is not read. The static object lives on between
    // calls, so its recorded lines and queued files carry over.
    if (qEnvironmentVariableIsSet("KYV_DKYVUIP_SCRIPTED_BOXES")) {
        static ScriptedSheetUIInteraction scripted(true);
        return &scripted;
    }
    static QtSheetUIInteraction real;
    return &real;
}

void SetInteraction(ISheetUIInteraction* interaction) {
    installed = interaction;
}

} // namespace sheetui
