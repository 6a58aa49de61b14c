/*
 * Shows a local HTML document whose path comes from the resource manager. The constructor only
 * sets up the web view; the document is loaded when retranslateUI runs, normally through the
 * frame's refreshUI, so a change of language or driver type is picked up at the next refresh.
 */
#include "PageWebView.h"

#include "IResourceManager.h"
#include "ITransversalServicesProvider.h"
#include "MainWizardFrameUI.h"
#include "WizardContext.h"
#include "WizardUtils.h"
#include "WizardWebView.h"

#include <QWebPage>
#include <QWebView>

namespace wizard {

PageWebView::PageWebView(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
                         WizardContext* context, int documentId)
    : QWidget(frame), logger_(logger), services_(services), context_(context), frame_(frame), documentId_(documentId) {
    webView_ = new QWebView(this);
    // With all links delegated the view does not navigate by itself but emits linkClicked, so the
    // wizard's document stays in place.
    webView_->page()->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
    webView_->setContextMenuPolicy(Qt::NoContextMenu);
    PrepareWizardWebView(webView_);
    connect(webView_, &QWebView::linkClicked, this, &PageWebView::LinkClickedSlot);
    // Equal minimum and maximum fix the size; no layout manages the view, hence the explicit
    // position.
    webView_->setMinimumSize(420, 380);
    webView_->setMaximumSize(420, 380);
    webView_->move(5, 5);
    if (frame_) {
        connect(frame_, &MainWizardFrameUI::refreshUI, this, &PageWebView::retranslateUI);
    }
}

void PageWebView::retranslateUI() {
    LoadDocument(documentId_);
}

void PageWebView::LoadDocument(int documentId) {
    IResourceManager* resources = services_ ? services_->GetResourceManager() : nullptr;
    if (!resources) {
        return;
    }
    // The driver type takes part in the lookup, with 0 standing in when there is no context.
    const QString path = BackslashesToSlashes(resources->GetSectionText(
        IResourceManager::kText, QString::number(documentId), context_ ? context_->driverType : 0, QString()));
    webView_->setUrl(QUrl::fromLocalFile(path));
    webView_->setStyleSheet("background-color: transparent;");
    webView_->show();
}

void PageWebView::LinkClickedSlot(const QUrl& url) {
    RunShellCommand("start " + url.toString(), QString(), false, false);
}

} // namespace wizard
