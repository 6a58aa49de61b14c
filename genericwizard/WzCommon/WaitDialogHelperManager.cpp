/*
 * Creates the wait dialog on request and forwards calls to it once it is ready. Construction only
 * stores the parameters; Initialize makes the dialog and sets the flag that the forwarding methods
 * test. Until it succeeds those calls are dropped, not kept for later, so a title or delay set too
 * early is lost.
 */
#include "WaitDialogHelperManager.h"

#include "ILogger.h"
#include "WaitDialog.h"

WaitDialogHelperManager::WaitDialogHelperManager(wizard::ILogger* logger, IResourceManager* resources,
                                                 const QStringList& parameterNames, const QStringList& parameterValues,
                                                 QWidget* parent)
    : logger_(logger), resources_(resources), parent_(parent), parameterNames_(parameterNames),
      parameterValues_(parameterValues) {
    if (logger_) {
        logger_->Log(u"[%s] [WaitDialogHelperManager] [Creating] {%s}", wizard::kLevelInfo,
                     u"WaitDialogHelperManager::WaitDialogHelperManager");
    }
}

// Defined here, where WaitDialog is complete: the header only forward-declares it, and the
// unique_ptr needs the full type to delete it.
WaitDialogHelperManager::~WaitDialogHelperManager() = default;

// After a success, further calls return true and keep the same dialog. A failure leaves no dialog
// and the flag unset, so a later call starts afresh.
bool WaitDialogHelperManager::Initialize() {
    if (initialized_) {
        return true;
    }
    if (resources_) {
        dialog_ = std::make_unique<WaitDialog>(logger_, resources_, parameterNames_, parameterValues_, parent_);
        if (dialog_->Initialize()) {
            connect(dialog_.get(), &WaitDialog::buttonClicked, this, &WaitDialogHelperManager::onButtonClicked);
            dialog_->setWindowModality(Qt::WindowModal);
            // Replaces the whole set of window flags. It is done before the first show because Qt
            // hides a visible widget when its flags change.
            dialog_->setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
            initialized_ = true;
            if (logger_) {
                logger_->Log(u"[%s] [WaitDialogHelperManager] [Initialize] [pass] {%s}", wizard::kLevelInfo,
                             u"WaitDialogHelperManager::Initialize");
            }
            return true;
        }
        dialog_.reset();
    }
    if (logger_) {
        logger_->Log(u"[%s] [WaitDialogHelperManager] [Initialize] [fail] {%s}", wizard::kLevelError,
                     u"WaitDialogHelperManager::Initialize");
    }
    return false;
}

void WaitDialogHelperManager::Show() {
    if (initialized_) {
        // Records the request, not the visibility: the box waits out its show delay first, so
        // IsShown can be true while nothing is on screen yet.
        shown_ = true;
        dialog_->Show();
    }
}

void WaitDialogHelperManager::Hide() {
    if (initialized_) {
        shown_ = false;
        dialog_->Hide();
    }
}

void WaitDialogHelperManager::SetTitle(const QString& text) {
    if (initialized_) {
        dialog_->SetTitle(text);
    }
}

void WaitDialogHelperManager::SetText(const QString& text) {
    if (initialized_) {
        dialog_->SetText(text);
    }
}

void WaitDialogHelperManager::SetButtonText(const QString& text) {
    if (initialized_) {
        dialog_->SetButtonText(text);
    }
}

void WaitDialogHelperManager::SetShowDelay(int ms) {
    if (initialized_) {
        dialog_->SetShowDelay(ms);
    }
}

void WaitDialogHelperManager::ResetShowDelay() {
    if (initialized_) {
        dialog_->SetShowDelay(WaitDialog::kDefaultShowDelayMs);
    }
}

void WaitDialogHelperManager::SetButtonVisible(bool visible) {
    if (initialized_) {
        dialog_->SetButtonVisible(visible);
    }
}
