#pragma once
// "title01": the bold title line of a page, with an optional image before it and an optional refresh button
// after it. The button asks the information service to read groups of printer information again (request
// 3000) behind the host's wait dialog, and shows a warning box when no answer comes back.
#include "SheetUIManagerBase.h"

class ITransversalServicesProvider;
class QGridLayout;
class QLabel;
class QPushButton;

class Title01SheetUIManager : public sheetui::SheetUIManagerBase {
    Q_OBJECT

public:
    Title01SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~Title01SheetUIManager() override;
    Title01SheetUIManager(const Title01SheetUIManager&) = delete;
    Title01SheetUIManager& operator=(const Title01SheetUIManager&) = delete;

public slots:
    void OnTranslateUI() override;
    void OnRefreshSheet(bool isRefreshAll, QString serviceType, int notificationType, QStringList valuesList) override;
    void OnChangeUIState(int state) override;
    void OnChangeMainUIState(bool state) override;
    void OnSetValue(QString value) override;

public:
    bool Initialize() override;
    QWidget* GetWidget() override;

private slots:
    void ButtonClicked();

private:
    bool CheckParameters() const;
    bool CreateUI();
    void TranslateUI();
    void RefreshUI();
    int GetUIState() const;
    bool DeviceError() const;
    QString PrinterName() const;
    bool SendRefreshRequest(const QString& function, const QString& groups);

    int uiState_ = 0;
    bool refreshAllowed_ = false;
    QString value_;
    bool updating_ = false;

    bool isMinResMode_ = false;
    bool isFixedMinResManaged_ = false;
    QString textID_;
    bool isTitleCentered_ = false;
    bool hasRefreshButton_ = false;
    QString refreshButtonImageID_;
    QString refreshButtonTextID_;
    QString refreshButtonFunctionID_;
    QString groupInfoKeyIDList_;
    QString fctTextIDs_[4];
    bool hasImage_ = false;
    QString imageID_;
    bool isImageScaled_ = false;
    int imageHeight_ = 0;
    int imageWidth_ = 0;

    QWidget* topWidget_ = nullptr;
    QGridLayout* layout_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLabel* imageLabel_ = nullptr;
    QPushButton* refreshButton_ = nullptr;
};
