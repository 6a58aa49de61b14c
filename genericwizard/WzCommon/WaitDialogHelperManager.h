/*
 * Puts the wait dialog behind an interface, so that callers can drive it without knowing the
 * widget class. The stored constructor arguments are used when Initialize builds the dialog.
 */
#pragma once
// Owns the one WaitDialog of a wizard.
#include "IWaitDialogHelperManager.h"

#include <QStringList>

#include <memory>

class IResourceManager;
class WaitDialog;

namespace wizard {
class ILogger;
}

class WaitDialogHelperManager : public IWaitDialogHelperManager {
    Q_OBJECT
public:
    WaitDialogHelperManager(wizard::ILogger* logger, IResourceManager* resources, const QStringList& parameterNames,
                            const QStringList& parameterValues, QWidget* parent);
    ~WaitDialogHelperManager() override;

    bool Initialize() override;
    void Show() override;
    void Hide() override;
    void SetTitle(const QString& text) override;
    void SetText(const QString& text) override;
    void SetButtonText(const QString& text) override;
    void SetShowDelay(int ms) override;
    void ResetShowDelay() override;
    void SetButtonVisible(bool visible) override;
    bool IsShown() const override { return shown_; }

    // The dialog (null before Initialize), for screenshots and checks.
    WaitDialog* Dialog() const { return dialog_.get(); }

private:
    // True only while dialog_ holds an initialised dialog; the forwarding methods rely on this and
    // do not test the pointer themselves.
    bool initialized_ = false;
    // Follows the last Show or Hide that was accepted after initialisation.
    bool shown_ = false;
    wizard::ILogger* logger_;
    IResourceManager* resources_;
    QWidget* parent_;
    QStringList parameterNames_;
    QStringList parameterValues_;
    // Declared last, so it is destroyed first, while the other members still exist.
    std::unique_ptr<WaitDialog> dialog_;
};
