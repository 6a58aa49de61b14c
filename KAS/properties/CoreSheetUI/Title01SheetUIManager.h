#pragma once
// "title01": the bold title line of a page, with an optional image before it and an optional refresh button
// after it. The button asks the information service to read groups of printer information again (request
// 3000) behind the host's wait dialog, and shows a warning box when no answer comes back.
#include "EditorSheetUIBase.h"

class ITransversalServicesProvider;
class QGridLayout;
class QLabel;
class QPushButton;

class Title01SheetUIManager : public sheetui::EditorSheetUIBase {
    Q_OBJECT

public:
    Title01SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~Title01SheetUIManager() override;
    Title01SheetUIManager(const Title01SheetUIManager&) = delete;
    Title01SheetUIManager& operator=(const Title01SheetUIManager&) = delete;

public slots:
    void OnChangeUIState(int state) override;
    void OnChangeMainUIState(bool state) override;

public:
    bool Initialize() override;

private slots:
    void ButtonClicked();

private:
    bool CheckParameters() const;
    bool CreateUI();
    void TranslateUI() override;
    void RefreshUI() override;
    int GetUIState() const;
    bool DeviceError() const;
    QString PrinterName() const;
    bool SendRefreshRequest(const QString& function, const QString& groups);

    bool refreshAllowed_ = false;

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

    QGridLayout* layout_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLabel* imageLabel_ = nullptr;
    QPushButton* refreshButton_ = nullptr;
};
