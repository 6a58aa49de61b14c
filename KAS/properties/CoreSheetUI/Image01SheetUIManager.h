#pragma once
// "image01": one picture of the host's image resources; shows nothing of what the sheet sends.
#include "SheetUIManagerBase.h"

class ITransversalServicesProvider;
class QGridLayout;
class QLabel;

class Image01SheetUIManager : public sheetui::SheetUIManagerBase {
    Q_OBJECT

public:
    Image01SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~Image01SheetUIManager() override;
    Image01SheetUIManager(const Image01SheetUIManager&) = delete;
    Image01SheetUIManager& operator=(const Image01SheetUIManager&) = delete;

public slots:
    void OnTranslateUI() override;
    void OnRefreshSheet(bool isRefreshAll, QString serviceType, int notificationType, QStringList valuesList) override;
    void OnChangeUIState(int state) override;
    void OnChangeMainUIState(bool state) override;
    void OnSetValue(QString value) override;
    void OnSetBindState(bool state) override;

public:
    bool Initialize() override;
    QWidget* GetWidget() override;

private:
    QString value_;
    int uiState_ = 0;
    bool bindState_ = false;
    bool mainUIState_ = true;
    bool showBindState_ = false;
    QWidget* topWidget_ = nullptr;
    QGridLayout* layout_ = nullptr;
    QLabel* label_ = nullptr;
    QString imageID_ = QStringLiteral("0");
    bool isScaled_ = false;
    int imageHeight_ = 0;
    int imageWidth_ = 0;
    bool isCentered_ = false;
};
