/*
 * Builds the dialog once in Initialize and afterwards only changes its texts and visibility. Show
 * does not open it directly but starts a single-shot timer whose timeout does, and Hide cancels
 * that timer. Before Initialize has succeeded, the setters, Show and Hide do nothing.
 */
#include "WaitDialogHelperManager.h"

#include "ConfigFunctions.h"
#include "ILogger.h"
#include "IResourceManager.h"
#include "LogLevel.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <new>

namespace quillonUI1 {

IWaitDialogHelperManager* FactoryWaitDialogHelperManager::Build(ILogger* logger, IResourceManager* resources,
                                                                const QStringList& names, const QStringList& values,
                                                                QWidget* parent) {
    // A failed allocation gives null instead of an exception. The result is a raw pointer that the
    // caller has to delete.
    return new (std::nothrow) WaitDialogHelperManager(logger, resources, names, values, parent);
}

WaitDialogHelperManager::WaitDialogHelperManager(ILogger* logger, IResourceManager* resources,
                                                 const QStringList& names, const QStringList& values, QWidget* parent)
    : logger_(logger), resources_(resources), names_(names), values_(values), parent_(parent) {}

// The QPointer becomes null if the parent window has already destroyed the dialog, and the delete
// then does nothing.
WaitDialogHelperManager::~WaitDialogHelperManager() {
    // The dialog is a child of the window; it goes with it unless the helper goes first.
    delete dialog_;
}

bool WaitDialogHelperManager::Initialize() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [WaitDialogHelperManager] [Initialize] {%s}", kLevelInfo,
                     u"WaitDialogHelperManager::Initialize");
    }
    // A second call keeps the existing dialog, so neither widgets nor connections are doubled.
    if (dialog_ != nullptr) {
        return true;
    }
    if (resources_ == nullptr) {
        return false;
    }
    dialog_ = new QDialog(parent_, Qt::Dialog | Qt::FramelessWindowHint);
    dialog_->setObjectName(QStringLiteral("WaitDialog"));
    dialog_->setWindowModality(Qt::ApplicationModal);
    // The two lists run in parallel: the position of the name gives the position of the value. A
    // name that is missing, or has no partner, leaves the dialog without a picture, and Initialize
    // still succeeds.
    const int at = names_.indexOf(resources_->IsRightToLeft() ? QStringLiteral("WaitDialogBgImageIDRtL")
                                                              : QStringLiteral("WaitDialogBgImageID"));
    if (at >= 0 && at < values_.size()) {
        dialog_->setStyleSheet(QStringLiteral("QDialog{background-image: url(%1);}")
                                   .arg(ToForwardSlashes(resources_->GetResource(IResourceManager::kImage, values_.at(at)))));
    }
    label_ = new QLabel(dialog_);
    label_->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(dialog_);
    layout->addWidget(label_);
    dialog_->setFixedSize(200, 80);
    delay_ = new QTimer(dialog_);
    delay_->setSingleShot(true);
    // The dialog is the context object, so the connection ends with it.
    QObject::connect(delay_, &QTimer::timeout, dialog_, [this] { dialog_->show(); });
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [WaitDialogHelperManager] [Initialize] [pass] {%s}", kLevelInfo,
                     u"WaitDialogHelperManager::Initialize");
    }
    return true;
}

void WaitDialogHelperManager::ResetShowDelay() { delayMs_ = kShowDelayMs; }

void WaitDialogHelperManager::SetTitle(const QString& title) {
    if (dialog_ != nullptr) {
        dialog_->setWindowTitle(title);
    }
}

void WaitDialogHelperManager::SetText(const QString& text) {
    if (label_ != nullptr) {
        label_->setText(text);
    }
}

void WaitDialogHelperManager::Show() {
    if (delay_ != nullptr) {
        // Starting a running timer restarts it, so a second Show within the delay puts the dialog
        // off further.
        delay_->start(delayMs_);
    }
}

void WaitDialogHelperManager::Hide() {
    if (dialog_ != nullptr) {
        // Without the stop, a timer still running would open the dialog after the work is done.
        // With it, work that ends after 100 ms of a 300 ms delay shows no dialog.
        delay_->stop();
        dialog_->hide();
    }
}

} // namespace quillonUI1
