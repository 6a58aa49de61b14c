/*
 * Turns an application entry of the language resources into a program with parameters and starts
 * it. ExpandApplication fills in the entry's template and splits the result; Run and
 * RunAndWaitForExit strip the program's quotes and pass both parts to the system helpers. The
 * variants with a wait dialog go through RunTaskWithWaitDialog, which holds up its caller but
 * keeps delivering GUI events, so other slots may run before it returns.
 */
#include "CommandRunner.h"

#include "IAppConfigManager.h"
#include "IResourceLanguageManager.h"
#include "../properties/Include/IResourceManager.h"
#include "../properties/Include/ITransversalServicesProvider.h"
#include "SystemHelpers.h"
#include "../properties/Host/WaitDialogFactory.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace quillonUI1 {

namespace {
const QString kWaitDialogHelper = QStringLiteral("WaitDialogHelper");
constexpr uint32_t kStartStopWaitMs = 60000;
} // namespace

QString CommandRunner::Text(const QString& id) const {
    return servicesProvider_->GetResourceManager()->GetResource(IResourceManager::kText, id);
}

QString CommandRunner::EscapeQuoted(const QString& text) {
    // The command-line rules: backslashes before a quote (or before the closing quote at the end) are doubled
    // and the quote itself is escaped.
    QString out;
    int backslashes = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
            continue;
        }
        if (c == QLatin1Char('"')) {
            out += QString(backslashes * 2 + 1, QLatin1Char('\\'));
            out += c;
        } else {
            out += QString(backslashes, QLatin1Char('\\'));
            out += c;
        }
        backslashes = 0;
    }
    out += QString(backslashes * 2, QLatin1Char('\\'));
    return out;
}

CommandRunner::CommandLine CommandRunner::ExpandApplication(const QString& applicationId, const QString& printerId,
                                                            const QString& printerName, const QString& eventId,
                                                            const QString& button1, const QString& button2,
                                                            const QString& button3,
                                                            const QString* ownParameters) const {
    IAppConfigManager* config = servicesProvider_->GetAppConfigManager();
    auto* resources = static_cast<IResourceLanguageManager*>(servicesProvider_->GetResourceManager());
    const QString language = config->GetParamValue(QStringLiteral("LanguageID"));
    QString dir = config->GetAppDirPath();
    dir.chop(1);
    const QString entry =
        resources->GetLanguageResource(IResourceLanguageManager::kApplicationEntry, applicationId, language);
    const QString text = ExpandCommandTemplate(entry, dir, language, EscapeQuoted(printerId), EscapeQuoted(printerName),
                                               eventId, button1, button2, button3);
    CommandLine command;
    // Searching from 1 passes over the opening quote. The text "C:\a\b.exe" /x gives the program
    // "C:\a\b.exe", quotes included, and parameters that keep their leading blank until the start
    // trims them. With no later quote the whole text is the program.
    const int quote = text.indexOf(QLatin1Char('"'), 1);
    if (quote < 0) {
        command.program = text;
    } else {
        command.program = text.left(quote + 1);
        command.parameters = text.mid(quote + 1);
    }
    // Null keeps the entry's parameters, while a pointer to an empty string clears them.
    if (ownParameters != nullptr) {
        command.parameters = *ownParameters;
    }
    return command;
}

QString CommandRunner::UnquotedProgram(const CommandLine& command) {
    // The program part keeps its quotes on the command line; the shell takes the path inside them.
    QString program = command.program.trimmed();
    // The size check leaves a lone quote as it is, since that one character both starts and ends
    // the text.
    if (program.size() >= 2 && program.startsWith(QLatin1Char('"')) && program.endsWith(QLatin1Char('"'))) {
        program = program.mid(1, program.size() - 2);
    }
    return program;
}

bool CommandRunner::Run(const CommandLine& command, bool wait) {
    return RunShellCommand(nullptr, QString(), UnquotedProgram(command), command.parameters.trimmed(), QString(), 0,
                           wait, kStartStopWaitMs);
}

bool CommandRunner::RunWithWaitDialog(const CommandLine& command, bool wait) const {
    // The command is captured by copy and Run is static, so the pool thread uses no member of the
    // runner.
    return RunTaskWithWaitDialog([command, wait] { return Run(command, wait); });
}

bool CommandRunner::RunAndWaitForExit(const CommandLine& command, uint32_t waitMs) const {
    return RunTaskWithWaitDialog([command, waitMs] {
        return RunProgramAndWait(UnquotedProgram(command), command.parameters.trimmed(), waitMs);
    });
}

bool CommandRunner::RunTaskWithWaitDialog(const std::function<bool()>& task) const {
    auto* waitDialog = static_cast<IWaitDialogHelperManager*>(servicesProvider_->GetHelper(kWaitDialogHelper));
    if (waitDialog != nullptr) {
        waitDialog->ResetShowDelay();
        waitDialog->SetTitle(Text(QStringLiteral("100")));
        waitDialog->SetText(Text(QStringLiteral("142")));
    }
    QEventLoop loop;
    QFutureWatcher<bool> watcher;
    // Connected before the future is set, so that the end of even a very short task reaches the
    // loop.
    QObject::connect(&watcher, &QFutureWatcher<bool>::finished, &loop, &QEventLoop::quit);
    // The task gets every value it needs from here: it reads nothing of the configuration on its thread.
    watcher.setFuture(QtConcurrent::run(task));
    if (waitDialog != nullptr) {
        waitDialog->Show();
    }
    if (!watcher.isFinished()) {
        loop.exec();
    }
    if (waitDialog != nullptr) {
        waitDialog->Hide();
    }
    // The loop also ends when the application quits, possibly before the task does; this wait
    // makes sure that a result exists before it is read.
    watcher.waitForFinished();
    return watcher.result();
}

} // namespace quillonUI1
