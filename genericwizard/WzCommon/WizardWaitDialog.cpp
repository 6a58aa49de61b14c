#include "WizardWaitDialog.h"

#include "ILogger.h"
#include "IResourceManager.h"

qtkit::WaitDialogHost WizardWaitDialogHost(wizard::ILogger* logger, IResourceManager* resources) {
    qtkit::WaitDialogHost host;
    if (logger != nullptr) {
        host.log = [logger](const char16_t* format, const char16_t* level, const char16_t* method) {
            logger->Log(format, level, method);
        };
    }
    if (resources != nullptr) {
        host.imagePath = [resources](const QString& identifier) {
            return resources->GetText(IResourceManager::kImagePath, identifier);
        };
        host.rightToLeft = [resources] { return resources->IsRightToLeft(); };
    }
    return host;
}

qtkit::WaitDialogOptions WizardWaitDialogOptions() {
    qtkit::WaitDialogOptions options;
    options.withButton = true;
    options.keepUntilHidden = true;
    options.followTextDirection = true;
    options.buildFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    options.modality = Qt::WindowModal;
    options.windowFlags = Qt::SplashScreen | Qt::FramelessWindowHint;
    return options;
}
