#pragma once
// What the dialogs of a wizard read of its frame window.
#include "WizardUtils.h"

#include <QString>

class QWidget;

namespace wizard {

class IWizardFrame {
public:
    virtual ~IWizardFrame() = default;
    // The frame as the parent of dialogs.
    virtual QWidget* FrameWidget() = 0;
    // The settings map of the wizard's .dat file.
    virtual SettingsMap* GetSettings() const = 0;
    // The program folder, with its trailing separator.
    virtual QString GetAppPath() const = 0;
};

} // namespace wizard
