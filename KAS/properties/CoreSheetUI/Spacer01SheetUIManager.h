#pragma once
// "spacer01": an empty band of a given height that lays out a sheet; shows nothing of what the sheet sends.
#include "SheetUIManagerBase.h"

class ITransversalServicesProvider;
class QGridLayout;
class QLabel;

class Spacer01SheetUIManager : public sheetui::SheetUIManagerBase {
    Q_OBJECT

public:
    Spacer01SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~Spacer01SheetUIManager() override;
    Spacer01SheetUIManager(const Spacer01SheetUIManager&) = delete;
    Spacer01SheetUIManager& operator=(const Spacer01SheetUIManager&) = delete;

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
    int spacerHeight_ = 0;
};
