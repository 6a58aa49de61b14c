#pragma once
// The wizard's wait box: the kit's dialog and helper on the wizard's logger and resources, waiting the
// wizard's way (see WizardWaitDialogOptions).
#include "IWaitDialogHelperManager.h"
#include "qtkit/WaitDialogHelperManager.h"

class IResourceManager;
namespace wizard {
class ILogger;
}

using WaitDialogHelperManager = qtkit::WaitDialogHelper<IWaitDialogHelperManager>;

// The log lines go to logger (none when null); images and the text direction come from resources (none
// when null, and then nothing initialises).
qtkit::WaitDialogHost WizardWaitDialogHost(wizard::ILogger* logger, IResourceManager* resources);

// A hidden button under the message; only Hide takes the box away; the box takes the language's text
// direction; a window-modal frameless splash window; every Show starts the delay again.
qtkit::WaitDialogOptions WizardWaitDialogOptions();
