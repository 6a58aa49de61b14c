/*
 * Adapts the program's logger and resource manager to the callbacks and options of the qtkit wait
 * dialog, and builds the helper from them.
 */
#include "WaitDialogFactory.h"

#include "ILogger.h"
#include "IResourceManager.h"

qtkit::WaitDialogHost HostWaitDialogHost(quillonUI1::ILogger* logger, IResourceManager* resources) {
    qtkit::WaitDialogHost host;
    // Without a logger the callback keeps its default. The lambda holds the raw pointer, so the
    // logger must outlive the host and its copies; the same goes for the resources below.
    if (logger != nullptr) {
        host.log = [logger](const char16_t* format, const char16_t* level, const char16_t* method) {
            logger->Log(format, level, method);
        };
    }
    if (resources != nullptr) {
        host.imagePath = [resources](const QString& identifier) {
            return resources->GetResource(IResourceManager::kImage, identifier);
        };
        host.rightToLeft = [resources] { return resources->IsRightToLeft(); };
    }
    return host;
}

// The flags and modality match those WaitDialog::BuildContent and
// WaitDialogHelperManager::Initialize set.
qtkit::WaitDialogOptions HostWaitDialogOptions() {
    qtkit::WaitDialogOptions options;
    options.frameOperations = true;
    options.logLifetime = true;
    options.buildFlags = Qt::WindowTitleHint;
    options.modality = Qt::ApplicationModal;
    options.windowFlags = Qt::SplashScreen;
    return options;
}

std::unique_ptr<IWaitDialogHelperManager>
FactoryWaitDialogHelperManager::Build(quillonUI1::ILogger* logger, IResourceManager* resources,
                                      const QStringList& names, const QStringList& values, QWidget* parent) {
    return std::unique_ptr<IWaitDialogHelperManager>(new (std::nothrow) WaitDialogHelperManager(
        HostWaitDialogHost(logger, resources), names, values, parent, HostWaitDialogOptions()));
}
