/*
 * Supplies the host and the option set with which the kit's wait dialog runs on the wizard's
 * logger, images and behaviour.
 */
#include "WizardWaitDialog.h"

#include "ILogger.h"
#include "IResourceManager.h"

qtkit::WaitDialogHost WizardWaitDialogHost(wizard::ILogger* logger, IResourceManager* resources) {
    // The kit asks for an image by identifier alone; this callback adds the wizard's image path to
    // the lookup.
    return qtkit::MakeWaitDialogHost(logger, resources, [](IResourceManager& images, const QString& identifier) {
        return images.GetText(IResourceManager::kImagePath, identifier);
    });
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
