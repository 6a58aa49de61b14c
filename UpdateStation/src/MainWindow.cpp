/*
 * Owns the three pages and moves between them on their signals. Closing is decided by the update
 * page: closeEvent asks it, and its closeAllowed signal later triggers the close again.
 */
#include "MainWindow.h"

#include "Branding.h"
#include "HomeWidget.h"
#include "InstallWidget.h"
#include "UpdateWidget.h"

#include <QCloseEvent>
#include <QDebug>
#include <QStackedLayout>

namespace updatestation {

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
    qInfo() << "====="
            << "Start installation : " << kMakerName << "=====";
    setWindowTitle(tr("%1 Update tool").arg(kMakerName));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    home_ = new HomeWidget;
    update_ = new UpdateWidget;
    install_ = new InstallWidget;
    // The pages were created without a parent; inserting them into this layout makes the window
    // their parent, which then deletes them.
    pages_ = new QStackedLayout(this);
    pages_->insertWidget(0, home_);
    pages_->insertWidget(1, update_);
    pages_->insertWidget(2, install_);
    pages_->setCurrentIndex(0);
    connect(home_, &HomeWidget::next, this, [this] { pages_->setCurrentIndex(1); });
    connect(update_, &UpdateWidget::next, this, [this] {
        // The results must be handed over before the page changes, because showing the install
        // page starts the installer.
        install_->setPrinterUpdates(update_->updatedPrinters(), update_->failedPrinters());
        pages_->setCurrentIndex(2);
    });
    connect(update_, &UpdateWidget::closeAllowed, this, &QWidget::close);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A refused close is only ignored here; closeAllowed brings control back to this check.
    if (!update_->requestClose()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

} // namespace updatestation
