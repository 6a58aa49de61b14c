#pragma once
// Starts the programs of the centre window's menus and application entries: expands an entry of the language
// resources into its program and parameters, and runs it, either at once or on a pool thread while the GUI
// thread waits in a local loop behind the wait dialog. GUI thread only; a command run behind the wait dialog
// gets every value it needs beforehand and reads nothing of the configuration on its thread.
#include <QString>

#include <cstdint>
#include <functional>

class ITransversalServicesProvider;

namespace quillonUI1 {

class CommandRunner {
public:
    // The program and parameter parts of an application entry once expanded.
    struct CommandLine {
        QString program;
        QString parameters;
    };

    // The host context is not owned and outlives the runner.
    explicit CommandRunner(ITransversalServicesProvider* servicesProvider) : servicesProvider_(servicesProvider) {}

    // The entry split after its quoted program path; ownParameters, when given, replace the entry's. Printer
    // name and ID are escaped so that they stay inside the quotes they stand in.
    CommandLine ExpandApplication(const QString& applicationId, const QString& printerId = QString(),
                                  const QString& printerName = QString(), const QString& eventId = QString(),
                                  const QString& button1 = QString(), const QString& button2 = QString(),
                                  const QString& button3 = QString(), const QString* ownParameters = nullptr) const;
    // Text that stands inside a double-quoted argument of a command line and stays one argument.
    static QString EscapeQuoted(const QString& text);
    // The program part without the quotes it keeps on the command line.
    static QString UnquotedProgram(const CommandLine& command);

    // Starts the command on this thread; with wait, until it has ended (a minute at most).
    static bool Run(const CommandLine& command, bool wait);
    // Run on a pool thread behind the wait dialog.
    bool RunWithWaitDialog(const CommandLine& command, bool wait) const;
    // Runs the program behind the wait dialog and waits at most waitMs for its exit code: true when it tells
    // that it succeeded.
    bool RunAndWaitForExit(const CommandLine& command, uint32_t waitMs) const;
    // Runs task on a pool thread while this thread waits in a local loop behind the wait dialog.
    bool RunTaskWithWaitDialog(const std::function<bool()>& task) const;

private:
    QString Text(const QString& id) const;

    ITransversalServicesProvider* servicesProvider_;
};

} // namespace quillonUI1
