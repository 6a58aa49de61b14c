#pragma once
// "fwupdate01": a firmware file chosen on disk and downloaded into the printer as one function request
// (2103, the whole file in Base64). After a download the wait dialog stays up while the printer restarts
// (30 s); a failure shows the warning box. Texts: textID1 and textID2 the browse and download buttons,
// textID3 the warning's title, textID4 both the wait dialog's title and the warning's message, textID5 the
// wait dialog's text, textID6 the warning's button.
#include "DeviceActionSheetBase.h"

#include <cstdint>

class ITransversalServicesProvider;
class QGridLayout;
class QLineEdit;
class QPushButton;

class FwUpdate01SheetUIManager : public sheetui::DeviceActionSheetBase {
    Q_OBJECT

public:
    FwUpdate01SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~FwUpdate01SheetUIManager() override;
    FwUpdate01SheetUIManager(const FwUpdate01SheetUIManager&) = delete;
    FwUpdate01SheetUIManager& operator=(const FwUpdate01SheetUIManager&) = delete;

public slots:
    void OnTranslateUI() override;
    void OnRefreshSheet(bool isRefreshAll, QString serviceType, int notificationType, QStringList valuesList) override;
    void Button1Clicked();
    void Button2Clicked();

public:
    QLineEdit* PathField() const { return pathField_; }
    QPushButton* BrowseButton() const { return browseButton_; }
    QPushButton* DownloadButton() const { return downloadButton_; }

    // The pause after a successful download while the printer restarts (30000 ms).
    void SetRestartPause(int milliseconds) { restartPauseMs_ = milliseconds; }

    static constexpr int kRestartPauseMs = 30000;

private:
    bool HasCompleteParameters() const override;
    void MainUIStateChanged(bool wasActive) override;
    void BuildWidgets() override;
    void RefreshControls();
    bool SendFile();

    QGridLayout* layout_ = nullptr;
    QLineEdit* pathField_ = nullptr;
    QPushButton* browseButton_ = nullptr;
    QPushButton* downloadButton_ = nullptr;
    // The file as chosen; the download reads it from here.
    QString chosenPath_;
    int restartPauseMs_ = kRestartPauseMs;

    QString textID_[7];
    QString fileMask_ = QStringLiteral("*.firm");
    int lineEditMinWidth_ = 280;
    int button1MinWidth_ = 75;
    int button2MinWidth_ = 75;
};
