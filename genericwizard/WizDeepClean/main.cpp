// WizDeepClean: the advanced-cleaning wizard.
#include "../WzCommon/DebugLogger.h"
#include "MainWizardFrameUI.h"
#include "WizardUtils.h"

#include <platform/MachineRoot.h>

#include <QApplication>

#include <memory>

namespace {
constexpr const char* kSettingsFile = "wizdeepclean.dat";
constexpr const char* kDebugSwitch = "KASWIZDEEPCLEAN";
} // namespace

int main(int argc, char** argv) {
    QString appPath = QString::fromStdString(platform::ProgramFolder());
    // The file name is appended directly, so the folder must end with a slash.
    if (!appPath.endsWith('/')) {
        appPath += '/';
    }
    auto settings = std::make_unique<wizard::SettingsMap>();
    // Without its settings the wizard ends with code 0 before any window exists.
    if (!wizard::LoadDataFile(appPath + kSettingsFile, *settings)) {
        return 0;
    }
    auto app = std::make_unique<QApplication>(argc, argv);
    auto arguments = std::make_unique<QStringList>(QApplication::arguments());
    // The program name counts as the first entry, so at most one real argument is accepted.
    if (arguments->size() > 2) {
        return 0;
    }
    auto logger = std::make_unique<wizard::DebugLogger>();
    if (wizard::ReadCompanyRegistryDword(kDebugSwitch) != 0) {
        logger->Enable();
    } else {
        logger->Disable();
    }
    logger->Log(u"");
    logger->Log(u"[%s] Enter entry point of the Advanced Cleaning Wizard {%s}", wizard::kLevelInfo, u"main");
    QApplication::setLayoutDirection(Qt::LeftToRight);
    // Stays 1 when Initialize fails.
    int exitCode = 1;
    {
        // The frame holds plain pointers to the logger and the settings, so the inner block
        // destroys it before they go.
        auto frame = std::make_unique<wizard::MainWizardFrameUI>(logger.get(), *arguments, appPath, settings.get());
        if (frame->Initialize()) {
            frame->show();
            exitCode = QApplication::exec();
            // The frame's own code is used only when the event loop ended with 0; a nonzero loop
            // result is kept.
            if (exitCode == 0) {
                exitCode = frame->ExitCode();
            }
        }
    }
    logger->Log(u"[%s] Exit entry point of the Advanced Cleaning Wizard {%s}", wizard::kLevelInfo, u"main");
    logger.reset();
    arguments.reset();
    // The application object goes last, after the frame, logger and arguments.
    app.reset();
    return exitCode;
}
