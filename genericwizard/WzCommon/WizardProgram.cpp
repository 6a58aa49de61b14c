#include "WizardProgram.h"

#include "DebugLogger.h"
#include "GuiSeams.h"
#include "IResourceManager.h"
#include "MainWizardFrameUI.h"
#include "WizardRights.h"
#include "WizardUtils.h"

#include <platform/MachineRoot.h>

#include <QApplication>
#include <QMessageBox>

#include <memory>
#include <string>

namespace wizard {

bool PassesRightsCheck(ILogger* logger, IResourceManager* resources) {
    if (HasSufficientRights()) {
        return true;
    }
    if (logger) {
        logger->Log(u"[%s] Invalid user rights to run the application {%s}", kLevelInfo,
                    u"wizard::MainWizardFrameUI::Initialize");
    }
    const QString title = resources ? resources->GetText(IResourceManager::kText, "7") : QString();
    const QString text = resources ? resources->GetText(IResourceManager::kText, "11") : QString();
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok);
    DialogRunner().Exec(box);
    return false;
}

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
    if (arguments->size() > info.maxArguments + 1) {
        return 0;
    }
    auto logger = std::make_unique<DebugLogger>();
    if (ReadCompanyRegistryDword(info.debugSwitch) != 0) {
        logger->Enable();
    } else {
        logger->Disable();
    }
    const std::u16string enter = std::u16string(u"[%s] Enter entry point of the ") + info.name + u" {%s}";
    const std::u16string exit = std::u16string(u"[%s] Exit entry point of the ") + info.name + u" {%s}";
    logger->Log(u"");
    logger->Log(enter.c_str(), kLevelInfo, u"main");
    QApplication::setLayoutDirection(Qt::LeftToRight);
    int exitCode = 1;
    {
        auto frame = std::make_unique<MainWizardFrameUI>(logger.get(), *arguments, appPath, settings.get());
        frame->SetPageCounts(info.pagesWithSelection, info.pagesWithoutSelection);
        frame->SetWithoutPrinter(info.withoutPrinter);
        if (frame->Initialize() && (!info.checkRights || PassesRightsCheck(logger.get(), frame->Resources()))) {
            frame->show();
            exitCode = QApplication::exec();
        }
    }
    logger->Log(exit.c_str(), kLevelInfo, u"main");
    logger.reset();
    arguments.reset();
    app.reset();
    return exitCode;
}

} // namespace wizard
