#pragma once
// The helper "WaitDialogHelper": owns the program's one wait dialog and forwards to it once initialised.
// Interface is the program's helper interface; the helper implements its operations (those it lacks stay
// plain members). When the interface is a QObject, the dialog's button click comes out as the interface's
// onButtonClicked(). GUI thread only.
#include "qtkit/WaitDialog.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

class QWidget;

namespace qtkit {

template <class Interface> class WaitDialogHelper : public Interface {
public:
    WaitDialogHelper(WaitDialogHost host, const QStringList& names, const QStringList& values, QWidget* parent,
                     const WaitDialogOptions& options = {})
        : host_(std::move(host)), options_(options), parent_(parent), names_(names), values_(values) {
        host_.Log(u"[%s] [WaitDialogHelperManager] [Creating] {%s}", kWaitLevelInfo,
                  u"WaitDialogHelperManager::WaitDialogHelperManager");
    }

    ~WaitDialogHelper() override {
        if (options_.logLifetime) {
            host_.Log(u"[%s] [WaitDialogHelperManager] [Destructing] {%s}", kWaitLevelInfo,
                      u"WaitDialogHelperManager::~WaitDialogHelperManager");
        }
    }

    bool Initialize() override {
        const char16_t* method = u"WaitDialogHelperManager::Initialize";
        if (options_.logLifetime) {
            host_.Log(u"[%s] [WaitDialogHelperManager] [Initialize] {%s}", kWaitLevelInfo, method);
        }
        if (state_ == 1) {
            return true;
        }
        if (host_.HasResources()) {
            dialog_.reset(new (std::nothrow) WaitDialog(host_, names_, values_, parent_, options_));
            if (dialog_ != nullptr && dialog_->Initialize()) {
                if constexpr (std::is_base_of_v<QObject, Interface>) {
                    QObject::connect(dialog_.get(), &WaitDialog::buttonClicked, this, &Interface::onButtonClicked);
                }
                dialog_->setWindowModality(options_.modality);
                dialog_->setWindowFlags(options_.windowFlags);
                host_.Log(u"[%s] [WaitDialogHelperManager] [Initialize] [pass] {%s}", kWaitLevelInfo, method);
                state_ = 1;
                return true;
            }
            dialog_.reset();
        }
        host_.Log(u"[%s] [WaitDialogHelperManager] [Initialize] [fail] {%s}", kWaitLevelError, method);
        return false;
    }

    void Show() override {
        if (state_ == 1) {
            shown_ = true;
            dialog_->Show();
        }
    }
    void Hide() override {
        if (state_ == 1) {
            shown_ = false;
            dialog_->Hide();
        }
    }
    void SetTitle(const QString& title) override {
        if (state_ == 1) {
            dialog_->SetTitle(title);
        }
    }
    void SetText(const QString& text) override {
        if (state_ == 1) {
            dialog_->SetText(text);
        }
    }
    void SetShowDelay(int milliseconds) override {
        if (state_ == 1) {
            dialog_->SetShowDelay(milliseconds);
        }
    }
    void ResetShowDelay() override {
        if (state_ == 1) {
            dialog_->ResetShowDelay();
        }
    }
    // Nothing without the button option.
    void SetButtonText(const QString& text) {
        if (state_ == 1) {
            dialog_->SetButtonText(text);
        }
    }
    void SetButtonVisible(bool visible) {
        if (state_ == 1) {
            dialog_->SetButtonVisible(visible);
        }
    }
    // Show was called and Hide not since, whether or not the dialog is visible yet.
    bool IsShown() const { return shown_; }
    // An operation runs behind the dialog (between a Show and the Hide that ends it, with framed operations);
    // the host's own controls start nothing meanwhile.
    bool IsActive() const { return state_ == 1 && dialog_->IsActive(); }
    // The dialog, null before a successful Initialize.
    WaitDialog* Dialog() const { return dialog_.get(); }

private:
    int state_ = 0;
    bool shown_ = false;
    WaitDialogHost host_;
    WaitDialogOptions options_;
    QWidget* parent_;
    QStringList names_;
    QStringList values_;
    std::unique_ptr<WaitDialog> dialog_;
};

} // namespace qtkit
