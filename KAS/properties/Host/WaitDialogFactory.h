#pragma once
// The host's wait dialog: the kit's dialog and helper on the host's logger and resources, waiting the host's
// way (see HostWaitDialogOptions).
#include "../Include/IWaitDialogHelperManager.h"
#include "qtkit/WaitDialogHelperManager.h"

#include <QStringList>

#include <memory>

class IResourceManager;
class QWidget;
namespace quillonUI1 {
class ILogger;
}

using WaitDialogHelperManager = qtkit::WaitDialogHelper<IWaitDialogHelperManager>;

// The log lines go to logger (none when null); images and the text direction come from resources (none
// when null, and then nothing initialises).
qtkit::WaitDialogHost HostWaitDialogHost(quillonUI1::ILogger* logger, IResourceManager* resources);

// Show and Hide frame one operation; the dialog is an application-modal splash window; its lifetime is
// logged.
qtkit::WaitDialogOptions HostWaitDialogOptions();

class FactoryWaitDialogHelperManager {
public:
    // A new, uninitialised helper owned by the caller, or null when it cannot be allocated.
    static std::unique_ptr<IWaitDialogHelperManager> Build(quillonUI1::ILogger* logger, IResourceManager* resources,
                                                           const QStringList& names, const QStringList& values,
                                                           QWidget* parent);
};
