/*
 * Carries a wizard program from its settings file to its exit code. The settings and the argument
 * count are checked first, and a failure there returns before the log, the start hook or the
 * window exist. After that the start hook, the window with its event loop and the end hook run in
 * turn, and the objects are released in an order that keeps everything the window uses alive
 * longer than the window.
 */
#include "WizardProgram.h"

#include "DebugLogger.h"
#include "MainWizardFrameUI.h"
#include "WizardUtils.h"

#include <platform/MachineRoot.h>

#include <QApplication>

#include <memory>
#include <string>

namespace wizard {

int RunWizardProgram(int argc, char** argv, const WizardProgramInfo& info) {
    QString appPath = QString::fromStdString(platform::ProgramFolder());
    if (!appPath.endsWith('/')) {
        appPath += '/';
    }
    auto settings = std::make_unique<SettingsMap>();
    if (!LoadDataFile(appPath + info.settingsFile, *settings)) {
        return 0;
    }
    auto app = std::make_unique<QApplication>(argc, argv);
    auto arguments = std::make_unique<QStringList>(QApplication::arguments());
    // The list includes the program name, hence the one added: with a limit of 1, two entries pass
    // and three are refused.
    if (arguments->size() > info.maxArguments + 1) {
        return 0;
    }
    auto logger = std::make_unique<DebugLogger>();
    if (ReadCompanyRegistryDword(info.debugSwitch) != 0) {
        logger->Enable();
    } else {
        logger->Disable();
    }
    // The name becomes part of the format text, so it must not contain a percent sign.
    const std::u16string enter = std::u16string(u"[%s] Enter entry point of the ") + info.name + u" {%s}";
    const std::u16string exit = std::u16string(u"[%s] Exit entry point of the ") + info.name + u" {%s}";
    logger->Log(u"");
    logger->Log(enter.c_str(), kLevelInfo, u"main");
    QApplication::setLayoutDirection(Qt::LeftToRight);
    if (info.start) {
        info.start(*arguments);
    }
    // Stays 1 when Initialize fails; the end hook and the exit log line still run in that case.
    int exitCode = 1;
    {
        // The inner block destroys the window before the end hook runs, so the hook may release
        // data the pages were using.
        auto frame = std::make_unique<MainWizardFrameUI>(logger.get(), *arguments, appPath, settings.get());
        WizardShellOptions options;
        options.pagesWithSelection = info.pagesWithSelection;
        options.pagesWithoutSelection = info.pagesWithoutSelection;
        options.withoutPrinter = info.withoutPrinter;
        options.checkRights = info.checkRights;
        frame->SetShellOptions(options);
        if (frame->Initialize()) {
            frame->show();
            exitCode = QApplication::exec();
            // A non-zero loop result wins: 3 is returned as 3, while 0 is replaced by the window's
            // own code.
            if (exitCode == 0) {
                exitCode = frame->ExitCode();
            }
        }
    }
    if (info.end) {
        info.end();
    }
    logger->Log(exit.c_str(), kLevelInfo, u"main");
    logger.reset();
    arguments.reset();
    // Released after the window, because Qt widgets need the application object for their whole
    // life.
    app.reset();
    return exitCode;
}

} // namespace wizard
