/*
 * Assembles the host's wait dialog helper from a logger and resource adapter, a fixed set of
 * options and the caller's parameter lists.
 */
#include "WaitDialogFactory.h"

#include "../Include/ILogger.h"
#include "../Include/IResourceManager.h"

qtkit::WaitDialogHost HostWaitDialogHost(quillonUI1::ILogger* logger, IResourceManager* resources) {
    // The kit asks for an image by identifier alone; this callback adds the resource kind.
    return qtkit::MakeWaitDialogHost(logger, resources, [](IResourceManager& images, const QString& identifier) {
        return images.GetResource(IResourceManager::kImage, identifier);
    });
}

qtkit::WaitDialogOptions HostWaitDialogOptions() {
    qtkit::WaitDialogOptions options;
    options.frameOperations = true;
    options.logLifetime = true;
    options.buildFlags = Qt::WindowTitleHint;
    // Application-modal: while the dialog is shown, the program's other windows take no input.
    options.modality = Qt::ApplicationModal;
    options.windowFlags = Qt::SplashScreen;
    return options;
}

std::unique_ptr<IWaitDialogHelperManager>
FactoryWaitDialogHelperManager::Build(quillonUI1::ILogger* logger, IResourceManager* resources,
                                      const QStringList& names, const QStringList& values, QWidget* parent) {
    // The non-throwing new turns a failed allocation of the helper into a null result, which the
    // caller must test.
    return std::unique_ptr<IWaitDialogHelperManager>(new (std::nothrow) WaitDialogHelperManager(
        HostWaitDialogHost(logger, resources), names, values, parent, HostWaitDialogOptions()));
}
