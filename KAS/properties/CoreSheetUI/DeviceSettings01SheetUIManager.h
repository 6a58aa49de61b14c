#pragma once
// "devicesettings01": one on/off setting kept in the printer, shown as a check box, read and written by
// printer commands that the device-communication service sends (FunctionID "1": "Rrm;s" / "Prm;s;%1" with
// "1"/"0"; "2": "Rkine;M" / "Pkine;M;%1" with "E"/"D"). Optionally usable only when the printer reports
// options present.
#include "DeviceActionSheetBase.h"
#include "ShownRefresh.h"

#include <cstdint>

class ITransversalServicesProvider;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;

class DeviceSettings01SheetUIManager : public sheetui::DeviceActionSheetBase {
    Q_OBJECT

public:
    DeviceSettings01SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~DeviceSettings01SheetUIManager() override;
    DeviceSettings01SheetUIManager(const DeviceSettings01SheetUIManager&) = delete;
    DeviceSettings01SheetUIManager& operator=(const DeviceSettings01SheetUIManager&) = delete;

public slots:
    void OnTranslateUI() override;
    // Reads the printer once the sheet is on display (ShownRefresh): at once when it is, else when its page is
    // first shown.
    void OnRefreshSheet(bool isRefreshAll, QString serviceType, int notificationType, QStringList valuesList) override;
    void Button1Clicked();
    void Button2Clicked();
    void Button3Clicked();
    void ManageCheckBox1Toggled(bool checked);

public:
    QCheckBox* CheckBox() const { return checkBox_; }
    QPushButton* ReadButton() const { return readButton_; }
    QPushButton* WriteButton() const { return writeButton_; }
    QLabel* TitleLabel() const { return titleLabel_; }
    QLabel* TextLabel() const { return textLabel_; }

private:
    // The refresh's body: the printer read, once the sheet is on display.
    void RefreshFromPrinter();
    sheetui::ShownRefresh shownRefresh_; // the refresh waiting for the sheet to be shown
    void MainUIStateChanged(bool wasActive) override;
    bool HasCompleteParameters() const override;
    void BuildWidgets() override;
    bool Usable();
    void ApplyUsable(bool usable);
    bool SendPrinterCommand(const QString& command, const QString& timeout, QString* answer);
    bool ReadDeviceSetting(bool fromRefresh);
    bool WriteDeviceSetting();
    bool CheckOption(const QString& key);
    void Warn();

    bool writeButtonRemembered_ = false;
    bool optionsPresent_ = false;
    QGridLayout* outerLayout_ = nullptr;
    QHBoxLayout* buttonRow_ = nullptr;
    QGridLayout* innerLayout_ = nullptr;
    QGroupBox* groupBox_ = nullptr;
    QCheckBox* checkBox_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLabel* textLabel_ = nullptr;
    QLabel* imageLabel_ = nullptr;
    QPushButton* readButton_ = nullptr;
    QPushButton* writeButton_ = nullptr;
    QPushButton* thirdButton_ = nullptr;

    int internalLeftSpacing_ = 0;
    int internalBottomSpacing1_ = 0;
    int internalBottomSpacing2_ = 0;
    QString functionID_ = QStringLiteral("0");
    int itemMinWidth_ = 0;
    bool hasTitle_ = false;
    QString titleTextID_;
    int titleMinWidth_ = 0;
    QString textID8_;
    int textMinWidth1_ = 0;
    int buttonMinWidth_ = 0;
    QString textID_[8];
    bool hasOptionChecking_ = false;
    QString optionCheckingInfoKeyIDList_;
    sheetui::ActionAreas areas_;
};
