#pragma once
// The wait dialog that the window shows while a command runs: shown after a delay (300 ms unless changed),
// application-modal, hidden when the command has ended. Every operation does nothing before Initialize
// succeeded. GUI thread only.
#include <QString>

namespace quillonUI1 {

class IWaitDialogHelperManager {
public:
    virtual ~IWaitDialogHelperManager() = default;
    virtual bool Initialize() = 0;
    virtual void ResetShowDelay() = 0;
    virtual void SetTitle(const QString& title) = 0;
    virtual void SetText(const QString& text) = 0;
    // Starts the delay after which the dialog shows itself.
    virtual void Show() = 0;
    // Stops the delay and hides the dialog, shown or not.
    virtual void Hide() = 0;
};

} // namespace quillonUI1
