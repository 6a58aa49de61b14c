#pragma once
// "printheadrpl01": the key of a newly fitted print head handed to the printer (request 2102); an accepted
// key is followed by a RAW job with one empty card. A failure of either shows the warning box.
#include "DeviceActionSheetBase.h"

#include <cstdint>

class ITransversalServicesProvider;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

class PrintHeadRpl01SheetUIManager : public sheetui::DeviceActionSheetBase {
    Q_OBJECT

public:
    PrintHeadRpl01SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~PrintHeadRpl01SheetUIManager() override;
    PrintHeadRpl01SheetUIManager(const PrintHeadRpl01SheetUIManager&) = delete;
    PrintHeadRpl01SheetUIManager& operator=(const PrintHeadRpl01SheetUIManager&) = delete;

public slots:
    void OnTranslateUI() override;
    void OnRefreshSheet(bool isRefreshAll, QString serviceType, int notificationType, QStringList valuesList) override;
    void ButtonClicked();

public:
    // The framed job with one empty card, named by textID2.
    bool SendRawSpoolJob();

    QLineEdit* KeyField() const { return keyField_; }
    QPushButton* Button() const { return button_; }
    QGridLayout* Layout() const { return layout_; }

private:
    bool HasCompleteParameters() const override;
    void MainUIStateChanged(bool wasActive) override;
    void BuildWidgets() override;

    QGridLayout* layout_ = nullptr;
    QHBoxLayout* row_ = nullptr;
    QPushButton* button_ = nullptr;
    QLabel* textArea_ = nullptr;
    QLabel* caption_ = nullptr;
    QLabel* imageArea_ = nullptr;
    QLineEdit* keyField_ = nullptr;

    QString buttonTextID_;
    int buttonMinWidth_ = 0;
    QString textID_[7];
    int labelMinWidth_ = 0;
    int lineEditMinWidth_ = 0;
    sheetui::ActionAreas areas_;
};
