#pragma once
// The centre window's wait dialog helper: a frameless application-modal dialog with one label over the
// background picture of the current direction ("WaitDialogBgImageID" / "WaitDialogBgImageIDRtL").
#include "IWaitDialogHelperManager.h"

#include <QDialog>

#include <QPointer>
#include <QStringList>

#include <memory>

class IResourceManager;
class QDialog;
class QLabel;
class QTimer;
class QWidget;

namespace quillonUI1 {

class ILogger;

class WaitDialogHelperManager : public IWaitDialogHelperManager {
public:
    static constexpr int kShowDelayMs = 300;

    // names and values pair the background image IDs; parent owns the dialog.
    WaitDialogHelperManager(ILogger* logger, IResourceManager* resources, const QStringList& names,
                            const QStringList& values, QWidget* parent);
    ~WaitDialogHelperManager() override;

    bool Initialize() override;
    void ResetShowDelay() override;
    void SetTitle(const QString& title) override;
    void SetText(const QString& text) override;
    void Show() override;
    void Hide() override;

    // The dialog (tests look at it); null before Initialize.
    QDialog* Dialog() const { return dialog_; }

private:
    ILogger* logger_;
    IResourceManager* resources_;
    QStringList names_;
    QStringList values_;
    QWidget* parent_;
    QPointer<QDialog> dialog_;
    QLabel* label_ = nullptr;
    QTimer* delay_ = nullptr;
    int delayMs_ = kShowDelayMs;
};

class FactoryWaitDialogHelperManager {
public:
    static IWaitDialogHelperManager* Build(ILogger* logger, IResourceManager* resources, const QStringList& names,
                                           const QStringList& values, QWidget* parent);
};

} // namespace quillonUI1
