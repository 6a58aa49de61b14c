#pragma once
// The helper "WaitDialogHelper": owns the program's one wait dialog and forwards to it once initialised.
#include "IWaitDialogHelperManager.h"

#include <QStringList>
#include <memory>

class IResourceManager;
class QWidget;
class WaitDialog;
namespace quillonUI1 {
class ILogger;
}

class WaitDialogHelperManager : public IWaitDialogHelperManager {
public:
    WaitDialogHelperManager(quillonUI1::ILogger* logger, IResourceManager* resources, const QStringList& names,
                            const QStringList& values, QWidget* parent);
    ~WaitDialogHelperManager() override;

    bool Initialize() override;
    void Show() override;
    void Hide() override;
    void SetTitle(const QString& title) override;
    void SetText(const QString& text) override;
    void SetShowDelay(int milliseconds) override;
    void ResetShowDelay() override;

    // An operation runs behind the dialog (between a Show and the Hide that ends it); the host's own controls
    // start nothing meanwhile.
    bool IsActive() const;
    // The dialog, null before a successful Initialize.
    WaitDialog* Dialog() const { return dialog_; }

private:
    int state_ = 0;
    quillonUI1::ILogger* logger_;
    IResourceManager* resources_;
    QWidget* parent_;
    QStringList names_;
    QStringList values_;
    WaitDialog* dialog_ = nullptr;
};

class FactoryWaitDialogHelperManager {
public:
    // A new, uninitialised helper owned by the caller, or null when it cannot be allocated.
    static std::unique_ptr<IWaitDialogHelperManager> Build(quillonUI1::ILogger* logger, IResourceManager* resources,
                                                           const QStringList& names, const QStringList& values,
                                                           QWidget* parent);
};
