#pragma once
// "specialbutton01": one button that runs one printer function (FunctionID), with an optional text area
// (with a help link) and an image area: start a program, print a test page, send the settings then a RAW
// job, open the printer's web page, load, save or send the driver settings, send one printer command, save
// the printer report. A failure shows the warning box (not for 1 and 4); a success is not announced.
#include "DeviceActionSheetBase.h"

#include <QStringList>

#include <cstdint>

class ITransversalServicesProvider;
class QGridLayout;
class QLabel;
class QPushButton;

class SpecialButton01SheetUIManager : public sheetui::DeviceActionSheetBase {
    Q_OBJECT

public:
    SpecialButton01SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~SpecialButton01SheetUIManager() override;
    SpecialButton01SheetUIManager(const SpecialButton01SheetUIManager&) = delete;
    SpecialButton01SheetUIManager& operator=(const SpecialButton01SheetUIManager&) = delete;

public slots:
    void OnTranslateUI() override;
    void OnRefreshSheet(bool isRefreshAll, QString serviceType, int notificationType, QStringList valuesList) override;
    void ButtonClicked();

public:
    QPushButton* Button() const { return button_; }
    QLabel* TextArea() const { return textArea_; }
    QLabel* ImageArea() const { return imageArea_; }

    // The function-3 RAW job: the card with the test command, named by fctParam3.
    bool SendRawSpoolJob();
    // Draws the bitmap of fctParam4 at the top-left of a landscape page of the paper of fctParam9/10.
    bool PrintTestPage();
    // The same with every name and value given (any thread; touches no host object).
    static bool PrintTestPage(const QString& printerName, const QString& documentName, const QString& bitmapPath,
                              const QString& width300, const QString& height300, const QString& paperWidth,
                              const QString& paperLength);

    static void ParseAnswer(const QString& text, QStringList& keys, QStringList& values);

private:
    void MainUIStateChanged(bool wasActive) override;
    bool ActsOnPrinter() const override;
    bool HasCompleteParameters() const override;
    void BuildWidgets() override;
    void RefreshControls();
    void Warn();
    // The function of FunctionID, run by a click.
    void RunFunction();

    void StartProgram();
    bool RunTestPage();
    bool LoadSettingsFile(const QString& path);
    bool SaveSettingsFile(const QString& path);
    bool SendSettingsToPrinter();
    bool SendPrinterCommand(const QString& command, const QString& timeout, QString* answer);
    bool ReadInformationValue(const QString& group, const QString& key, QString* value);
    bool CheckOption(const QString& key);
    bool OpenInformationLink();
    bool SaveReport(const QString& path);
    void RefreshGroups(const QStringList& groups);

    bool optionsPresent_ = false;
    // Clicks whose function runs (its requests wait for their answers), and a refresh put off until they end.
    int running_ = 0;
    bool refreshPending_ = false;
    QGridLayout* layout_ = nullptr;
    QPushButton* button_ = nullptr;
    QLabel* textArea_ = nullptr;
    QLabel* imageArea_ = nullptr;

    QString functionID_ = QStringLiteral("0");
    QString buttonTextID_;
    int buttonMinWidth_ = 0;
    QString fctParam_[13];
    bool hasHelpLink_ = false;
    QString helpLinkID1_;
    QString helpLinkID2_;
    QString groupInfoKeyID_;
    QString infoKeyID_;
    bool hasOptionChecking_ = false;
    QString optionCheckingInfoKeyIDList_;
    sheetui::ActionAreas areas_;
};
