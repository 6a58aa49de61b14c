/*
 * Runs the suite installer when the page appears and turns its result into icon, text and summary.
 * Control goes from showEvent to the System, which starts the program and later calls back into
 * ended with the exit code; a failed start is handled in showEvent itself. Both paths finish in
 * showSummary, which uses the printer lists stored earlier by setPrinterUpdates, so these must be
 * set before the page is shown.
 */
#include "InstallWidget.h"

#include "Branding.h"
#include "System.h"
#include "UpdateFlow.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace updatestation {

namespace {

// Forces exactly 48 by 48, even at the cost of proportions, so the result icon takes the same
// space as the animation it replaces.
QPixmap icon48(const QString& name) {
    return QPixmap(":/images/" + name + ".png").scaled(48, 48, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace

InstallWidget::InstallWidget(QWidget* parent) : QWidget(parent) {
    auto* page = new QVBoxLayout(this);
    auto* layout = new QHBoxLayout;
    page->addLayout(layout);
    layout->addStretch();
    iconLabel_ = new QLabel(this);
    loading_ = new QMovie(":/images/loading.gif", QByteArray(), this);
    loading_->setScaledSize(QSize(48, 48));
    iconLabel_->setMovie(loading_);
    loading_->start();
    layout->addWidget(iconLabel_);
    textLabel_ = new QLabel(tr("Install procedure completion in progress."), this);
    layout->addWidget(textLabel_);
    layout->addStretch();
    summaryLabel_ = new QLabel(this);
    summaryLabel_->setWordWrap(true);
    summaryLabel_->setAlignment(Qt::AlignCenter);
    summaryLabel_->hide();
    page->addWidget(summaryLabel_);
    page->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    closeButton_ = new QPushButton(tr("Close"), this);
    closeButton_->hide();
    // Closes the whole window, not just this page, so the main window's closeEvent still has its
    // say.
    connect(closeButton_, &QPushButton::clicked, this, [this] { window()->close(); });
    buttons->addWidget(closeButton_);
    page->addLayout(buttons);
}

// Only stores the lists; a summary already on the page does not change.
void InstallWidget::setPrinterUpdates(const QStringList& updated, const QStringList& failed) {
    updated_ = updated;
    failed_ = failed;
}

// Builds one line per fact, for example "Firmware updated on: A, B" for two printers. With nothing
// to report the label stays hidden, but the Close button still appears, since the user needs a way
// out in that case too.
void InstallWidget::showSummary(bool suiteInstalled) {
    QStringList lines;
    if (!updated_.isEmpty()) {
        lines << tr("Firmware updated on: %1").arg(updated_.join(QStringLiteral(", ")));
    }
    if (!failed_.isEmpty()) {
        lines << tr("Firmware update failed on: %1").arg(failed_.join(QStringLiteral(", ")));
    }
    if (suiteInstalled) {
        lines << tr("The %1 software suite was installed.").arg(kMakerName);
    }
    summaryLabel_->setText(lines.join(QLatin1Char('\n')));
    summaryLabel_->setVisible(!lines.isEmpty());
    closeButton_->show();
    closeButton_->setFocus();
}

void InstallWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    qInfo() << "Start install setup";
    // The callback may come after the page is gone, because the running process does not belong to
    // it. The QPointer then reads as null and the result is dropped; a plain this would dangle.
    QPointer<InstallWidget> self(this);
    const QString installer = programFolder() + "/Suite";
    const bool started = System::instance().startProgram(
        installer, {"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NOCANCEL", "/NORESTART"}, [self](int exitCode) {
            if (self) {
                self->ended(exitCode);
            }
        });
    if (!started) {
        // It will never end: say so instead of going on with the animation.
        qWarning() << "Install setup could not be started:" << installer;
        loading_->stop();
        iconLabel_->setPixmap(icon48("redCross"));
        textLabel_->setText(tr("The installer could not be started."));
        showSummary(false);
        emit installerFailed();
    }
}

// Codes 0 and 500 both count as installed, and 500 also asks for a restart. Any other code is
// shown as not completed. In each case the page is updated and installerEnded is emitted before a
// message box opens, because the box blocks until it is answered and would hold both back.
void InstallWidget::ended(int exitCode) {
    qInfo() << "Install status" << exitCode;
    // Handed to the message box below, so that it gets the same window flags as the tool's window.
    const Qt::WindowFlags flags = window()->windowFlags();
    if (exitCode == 0 || exitCode == 500) {
        textLabel_->setText(tr("Completing the %1 Setup Wizard").arg(kMakerName));
        iconLabel_->setPixmap(icon48("greenTick"));
        showSummary(true);
        emit installerEnded(exitCode);
        if (exitCode == 500) {
            askForRestart();
        }
        return;
    }
    textLabel_->setText(tr("Install procedure already in progress!"));
    iconLabel_->setPixmap(icon48("yellowWarning"));
    showSummary(false);
    emit installerEnded(exitCode);
    const QMessageBox::StandardButton answer = System::instance().messageBox(
        QMessageBox::Question, tr("Install procedure already in progress!"),
        tr("The installation was not completed. You will need to restart your computer to complete that "
           "installation."),
        {{QMessageBox::Close, tr("Close")}}, flags);
    if (answer == QMessageBox::Close) {
        QCoreApplication::quit();
    }
}

// Yes passes the request to the System and does not quit the tool here; No ends the program,
// leaving the restart to the user.
void InstallWidget::askForRestart() {
    const QMessageBox::StandardButton answer = System::instance().messageBox(
        QMessageBox::Question, tr("Completing the %1 Setup Wizard").arg(kMakerName),
        tr("To complete the installation of %1, Setup must restart your computer. Would you like to restart now?")
            .arg(kMakerName),
        {{QMessageBox::Yes, tr("Yes")}, {QMessageBox::No, tr("No")}}, Qt::WindowFlags());
    if (answer == QMessageBox::Yes) {
        qInfo() << "Restart computer";
        System::instance().restartComputer();
    } else if (answer == QMessageBox::No) {
        QCoreApplication::quit();
    }
}

} // namespace updatestation
