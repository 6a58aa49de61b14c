#pragma once
// The host's helper registered under "WaitDialogHelper": the one wait dialog of the program, shown when a
// long operation outlasts the show delay. Plug-ins call it on the host's object, so the operations keep this
// order. GUI thread only.
#include <QString>

class IWaitDialogHelperManager {
public:
    // Deletes the helper's wait dialog.
    virtual ~IWaitDialogHelperManager() = default;
    virtual bool Initialize() = 0;
    // Starts the show delay; the dialog appears when the delay runs out before Hide.
    virtual void Show() = 0;
    // Cancels a pending delay and hides the dialog.
    virtual void Hide() = 0;
    virtual void SetTitle(const QString& title) = 0;
    virtual void SetText(const QString& text) = 0;
    // The delay of the following Show calls, in milliseconds.
    virtual void SetShowDelay(int milliseconds) = 0;
    // The delay back to 300 ms.
    virtual void ResetShowDelay() = 0;
};
