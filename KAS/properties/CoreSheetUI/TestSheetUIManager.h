#pragma once
// "test": a one-line placeholder showing the text 4916 of the host's language files.
#include "SheetUIManagerBase.h"

class ITransversalServicesProvider;
class QLabel;

class TestSheetUIManager : public sheetui::SheetUIManagerBase {
public:
    TestSheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~TestSheetUIManager() override;
    TestSheetUIManager(const TestSheetUIManager&) = delete;
    TestSheetUIManager& operator=(const TestSheetUIManager&) = delete;

    void OnTranslateUI() override;
    void OnRefreshSheet(bool isRefreshAll, QString serviceType, int notificationType, QStringList valuesList) override;
    void OnChangeUIState(int state) override;
    void OnChangeMainUIState(bool state) override;
    void OnSetValue(QString value) override;
    void OnSetBindState(bool state) override;

    bool Initialize() override;
    QWidget* GetWidget() override;

private:
    int uiState_ = 0;
    bool mainUIState_ = true;
    bool bindState_ = false;
    QString value_;
    bool updating_ = false;
    QWidget* topWidget_ = nullptr;
    QLabel* label_ = nullptr;
};
