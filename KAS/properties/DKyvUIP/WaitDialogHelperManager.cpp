/*
 * Owns one WaitDialog and forwards calls to it. Initialize creates and prepares the dialog and
 * sets state_ to 1 last, so state_ == 1 implies that dialog_ is not null. Before that the
 * forwarding calls do nothing and IsActive is false.
 */
#include "WaitDialogHelperManager.h"

#include "ILogger.h"
#include "LogLevel.h"
#include "WaitDialog.h"

#include <new>

using quillonUI1::kLevelError;
using quillonUI1::kLevelInfo;

std::unique_ptr<IWaitDialogHelperManager>
FactoryWaitDialogHelperManager::Build(quillonUI1::ILogger* logger, IResourceManager* resources,
                                      const QStringList& names, const QStringList& values, QWidget* parent) {
    return std::unique_ptr<IWaitDialogHelperManager>(
        new (std::nothrow) WaitDialogHelperManager(logger, resources, names, values, parent));
}

WaitDialogHelperManager::WaitDialogHelperManager(quillonUI1::ILogger* logger, IResourceManager* resources,
                                                 const QStringList& names, const QStringList& values, QWidget* parent)
    : logger_(logger), resources_(resources), parent_(parent), names_(names), values_(values) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [WaitDialogHelperManager] [Creating] {%s}", kLevelInfo,
                     u"WaitDialogHelperManager::WaitDialogHelperManager");
    }
}

WaitDialogHelperManager::~WaitDialogHelperManager() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [WaitDialogHelperManager] [Destructing] {%s}", kLevelInfo,
                     u"WaitDialogHelperManager::~WaitDialogHelperManager");
    }
    // The dialog is also a Qt child of parent_, which deletes its children, so this must run while
    // the parent is still alive. Deleting the child here detaches it from the parent.
    delete dialog_;
}

bool WaitDialogHelperManager::Initialize() {
    const char16_t* method = u"WaitDialogHelperManager::Initialize";
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [WaitDialogHelperManager] [Initialize] {%s}", kLevelInfo, method);
    }
    if (state_ == 1) {
        return true;
    }
    if (resources_ != nullptr) {
        dialog_ = new (std::nothrow) WaitDialog(logger_, resources_, names_, values_, parent_);
        if (dialog_ != nullptr && dialog_->Initialize()) {
            // Set after the dialog's own Initialize, because BuildContent sets window flags too
            // and setWindowFlags replaces the earlier ones. In the reverse order the splash screen
            // type would be lost.
            dialog_->setWindowModality(Qt::ApplicationModal);
            dialog_->setWindowFlags(Qt::SplashScreen);
            if (logger_ != nullptr) {
                logger_->Log(u"[%s] [WaitDialogHelperManager] [Initialize] [pass] {%s}", kLevelInfo, method);
            }
            state_ = 1;
            return true;
        }
        // Reached when the allocation or the dialog's Initialize failed. Resetting the pointer
        // lets a later Initialize start again and keeps the destructor from deleting it twice.
        delete dialog_;
        dialog_ = nullptr;
    }
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [WaitDialogHelperManager] [Initialize] [fail] {%s}", kLevelError, method);
    }
    return false;
}

void WaitDialogHelperManager::Show() {
    if (state_ == 1) {
        dialog_->Show();
    }
}

bool WaitDialogHelperManager::IsActive() const {
    return state_ == 1 && dialog_->IsActive();
}

void WaitDialogHelperManager::Hide() {
    if (state_ == 1) {
        dialog_->Hide();
    }
}

void WaitDialogHelperManager::SetTitle(const QString& title) {
    if (state_ == 1) {
        dialog_->SetTitle(title);
    }
}

void WaitDialogHelperManager::SetText(const QString& text) {
    if (state_ == 1) {
        dialog_->SetText(text);
    }
}

void WaitDialogHelperManager::SetShowDelay(int milliseconds) {
    // A delay given before Initialize is dropped, not remembered; the dialog then starts with its
    // default.
    if (state_ == 1) {
        dialog_->SetShowDelay(milliseconds);
    }
}

void WaitDialogHelperManager::ResetShowDelay() {
    if (state_ == 1) {
        dialog_->ResetShowDelay();
    }
}
