/*
 * Lets the user choose a firmware file and sends it to the printer as one text request. The browse
 * button stores the path in chosenPath_ and enables the download button, whose click shows the
 * wait dialog, calls SendFile and then either waits out the restart or shows a warning.
 * RefreshControls derives the enabled states from active_, the user's right and the path shown,
 * and raises refreshing_ so that clicks are ignored meanwhile.
 */
#include "FwUpdate01SheetUIManager.h"

#include "DeviceActionSupport.h"
#include "SheetFunctionRequest.h"
#include "SheetUIInteraction.h"
#include "SheetUIParameterNames.h"
#include "SheetUIParameters.h"
#include "SheetUIUtilities.h"
#include "SheetUIControls.h"

#include <QDir>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

constexpr const char16_t* kClass = u"FwUpdate01SheetUIManager";

} // namespace

FwUpdate01SheetUIManager::FwUpdate01SheetUIManager(ITransversalServicesProvider* context, QStringList* names,
                                                   QStringList* values)
    : DeviceActionSheetBase(context, kClass, sheetui::SheetUIParameters(names, values)) {
    const sheetui::SheetUIParameters parameters(names, values);
    // Filling starts at textID_[1], so the indexes match the numbers in the parameter names and
    // textID_[0] stays unused.
    parameters.Texts(sheetui::text::kTextID, textID_ + 1, 6);
    fileMask_ = parameters.Text(sheetui::fwUpdate01::kFileMask, fileMask_);
    lineEditMinWidth_ = parameters.Int(sheetui::control::kLineEditMinWidth, lineEditMinWidth_);
    button1MinWidth_ = parameters.Int(sheetui::control::kButton1MinWidth, button1MinWidth_);
    button2MinWidth_ = parameters.Int(sheetui::control::kButton2MinWidth, button2MinWidth_);
}

FwUpdate01SheetUIManager::~FwUpdate01SheetUIManager() {
    LogDestructing();
    // The field, buttons and grid were handed to rootWidget_ by setLayout, so they go with it.
    delete rootWidget_;
}

// All six texts are required; a single empty one makes the sheet incomplete.
bool FwUpdate01SheetUIManager::HasCompleteParameters() const {
    for (int i = 1; i <= 6; ++i) {
        if (textID_[i].isEmpty()) {
            return false;
        }
    }
    return true;
}

void FwUpdate01SheetUIManager::BuildWidgets() {
    pathField_ = new QLineEdit();
    pathField_->setMaximumHeight(20);
    pathField_->setMinimumWidth(lineEditMinWidth_);
    pathField_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    pathField_->setReadOnly(true);
    browseButton_ = MakeButton(button1MinWidth_, &FwUpdate01SheetUIManager::Button1Clicked);
    downloadButton_ = MakeButton(button2MinWidth_, &FwUpdate01SheetUIManager::Button2Clicked);
    // No file is chosen yet, so there is nothing to download.
    downloadButton_->setEnabled(false);
    layout_ = new QGridLayout();
    layout_->setSpacing(0);
    ApplySpacing(layout_);
    layout_->addWidget(pathField_, 0, 0);
    layout_->addWidget(browseButton_, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
    // The button spans all three columns of row 2. Column 1 and row 1 hold no widget and serve as
    // gaps of 4 pixels.
    layout_->addWidget(downloadButton_, 2, 0, 1, 3, Qt::AlignLeft | Qt::AlignVCenter);
    layout_->setColumnMinimumWidth(1, 4);
    layout_->setRowMinimumHeight(1, 4);
    rootWidget_->setLayout(layout_);
}

void FwUpdate01SheetUIManager::OnTranslateUI() {
    LogDebug(u"OnTranslateUI");
    if (rootWidget_ == nullptr) {
        return;
    }
    browseButton_->setText(Tr(textID_[1]));
    downloadButton_->setText(Tr(textID_[2]));
    ApplySpacing(layout_);
    if (sheetui::IsRightToLeft(context_)) {
        // In a right-to-left language the side follows the path's own direction: "C:/a.firm" reads
        // left to right and gets AlignRight, while a path whose first letter is Hebrew gets
        // AlignLeft.
        pathField_->setAlignment(Qt::AlignVCenter |
                                 (pathField_->text().isRightToLeft() ? Qt::AlignLeft : Qt::AlignRight));
    } else {
        pathField_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void FwUpdate01SheetUIManager::RefreshControls() {
    if (rootWidget_ == nullptr) {
        return;
    }
    refreshing_ = true;
    const bool allowed = active_ && sheetui::HasUserRight(context_, minUserRight_);
    pathField_->setEnabled(allowed);
    browseButton_->setEnabled(allowed);
    // Being allowed is not enough here: an empty path field keeps the download disabled.
    downloadButton_->setEnabled(allowed && !pathField_->text().isEmpty());
    refreshing_ = false;
}

void FwUpdate01SheetUIManager::OnRefreshSheet(bool, QString, int, QStringList) {
    LogDebug(u"OnRefreshSheet");
    RefreshControls();
}

void FwUpdate01SheetUIManager::MainUIStateChanged(bool) {
    RefreshControls();
}

void FwUpdate01SheetUIManager::Button1Clicked() {
    if (refreshing_) {
        return;
    }
    // The mask is wrapped in brackets to form the dialog's filter, "(*.firm)" by default. An empty
    // result replaces the earlier choice too, so the field is cleared and the download disabled
    // below.
    chosenPath_ = sheetui::Interaction()->OpenFileName(rootWidget_, QLatin1Char('(') + fileMask_ + QLatin1Char(')'));
    if (!chosenPath_.isEmpty()) {
        // Shown in the system's own separators, as the dialog gave it ("/" here).
        pathField_->setText(QDir::toNativeSeparators(chosenPath_));
        downloadButton_->setEnabled(true);
    } else {
        pathField_->clear();
        downloadButton_->setEnabled(false);
    }
}

// The wait dialog covers both the transfer and the restart pause, and is taken down before the
// warning appears so that the two never overlap. The pause is skipped after a failure.
void FwUpdate01SheetUIManager::Button2Clicked() {
    if (refreshing_) {
        return;
    }
    sheetui::ShowWait(context_, Tr(textID_[4]), Tr(textID_[5]));
    const bool ok = SendFile();
    if (ok) {
        // Copied to a local so that the lambda captures a plain number and does not reach into the
        // sheet while it runs.
        const int pause = restartPauseMs_;
        sheetui::RunLongOperation([pause] {
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
            return true;
        });
    }
    sheetui::HideWait(context_);
    if (!ok) {
        sheetui::ShowWarning(context_, Tr(textID_[3]), Tr(textID_[4]), Tr(textID_[6]),
                             isMinResMode_ && isFixedMinResManaged_);
    }
}

// Succeeds when the request was sent and the answer is empty; any text in the answer counts as a
// failure. Once ReadBinaryFile has succeeded, data belongs to this method and has to be released
// with free on each way out.
bool FwUpdate01SheetUIManager::SendFile() {
    char* data = nullptr;
    int32_t size = 0;
    if (chosenPath_.isEmpty() || !sheetui::ReadBinaryFile(chosenPath_, &data, &size)) {
        return false;
    }
    QString request;
    {
        // fromRawData does not copy, so data must stay allocated until toBase64 has made its own
        // text. The enclosing block also ends the life of encoded before the sending starts.
        const QByteArray encoded = QByteArray::fromRawData(data, size).toBase64();
        request.reserve(encoded.size() + 128);
        request = QLatin1String(sheetfunction::kFunction) + QStringLiteral("2103");
        const QString printerName = sheetui::PrinterName(context_);
        QString checked; // the name, followed by the buffer's separator, must not complete a marker either
        // A trial request with an empty buffer, built just to have the printer name checked; its
        // text in checked is not sent. The real request is put together by hand below, so a change
        // to the function number or the printer name field must be made in both places.
        if (!sheetfunction::BuildRequest(
                2103,
                {{QLatin1String(sheetui::request::kPrinterName), printerName}, {QStringLiteral("buffer"), QString()}},
                &checked)) {
            std::free(data);
            return false;
        }
        request += QLatin1String(sheetfunction::kSep1) + QString::fromLatin1(sheetui::request::kPrinterName) +
                   QLatin1String(sheetfunction::kSep2) + printerName;
        request += QLatin1String(sheetfunction::kSep1) + QStringLiteral("buffer") + QLatin1String(sheetfunction::kSep2);
        request += QLatin1String(encoded);
        // The size is that of the file, not of its Base64 text: a file of 3 bytes gives a buffer
        // of 4 characters and a bufferSize of 3.
        request += QLatin1String(sheetfunction::kSep1) + QStringLiteral("bufferSize") +
                   QLatin1String(sheetfunction::kSep2) + QString::number(size);
    }
    std::free(data);
    QString answer;
    return sheetfunction::Send(this, value_, request, sheetfunction::Expect::AnyText, &answer) && answer.isEmpty();
}
