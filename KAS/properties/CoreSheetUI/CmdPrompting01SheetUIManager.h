#pragma once
// "cmdprompting01": a typed printer command sent either as function request 2100, whose reply is shown, or
// (reply check box cleared) as a RAW spooler job without reply; a second button asks the service to send
// the fixed "Sce" command (request 2101).
#include "DeviceActionSheetBase.h"

#include <cstdint>

class ITransversalServicesProvider;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

class CmdPrompting01SheetUIManager : public sheetui::DeviceActionSheetBase {
    Q_OBJECT

public:
    CmdPrompting01SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~CmdPrompting01SheetUIManager() override;
    CmdPrompting01SheetUIManager(const CmdPrompting01SheetUIManager&) = delete;
    CmdPrompting01SheetUIManager& operator=(const CmdPrompting01SheetUIManager&) = delete;

public slots:
    void OnTranslateUI() override;
    void OnRefreshSheet(bool isRefreshAll, QString serviceType, int notificationType, QStringList valuesList) override;
    void Button1Clicked();
    void Button2Clicked();
    void ManageCheckBoxToggled(bool checked);

public:
    // The direct path: "\033" + command + "\r" as a RAW job named by textID7. Any thread.
    bool SendRawSpoolJob(const QString& command);

    QLineEdit* CommandField() const { return commandField_; }
    QLineEdit* ReplyField() const { return replyField_; }
    QCheckBox* ReplyCheckBox() const { return checkBox_; }
    QPushButton* SendButton() const { return sendButton_; }

private:
    bool HasCompleteParameters() const override;
    void MainUIStateChanged(bool wasActive) override;
    void BuildWidgets() override;
    void RefreshControls();

    QGridLayout* layout_ = nullptr;
    QLabel* commandLabel_ = nullptr;
    QLabel* replyLabel_ = nullptr;
    QLineEdit* commandField_ = nullptr;
    QLineEdit* replyField_ = nullptr;
    QPushButton* sendButton_ = nullptr;
    QPushButton* secondButton_ = nullptr;
    QCheckBox* checkBox_ = nullptr;

    bool hasDirectCommunication_ = true;
    QString textID_[10];
    int labelMinWidth_ = 100;
    int lineEditMinWidth_ = 254;
    int button1MinWidth_ = 75;
    int button2MinWidth_ = 100;
};
