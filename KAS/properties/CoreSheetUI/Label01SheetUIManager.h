#pragma once
// "label01": a read-only title and value. FunctionID "1" shows the translated value of one setting (and of a
// second setting in parentheses); "3002" fetches one item of printer information at every refresh through a
// function request answered by the frame. Information is shown as plain text.
#include "SheetUIManagerBase.h"

class ISettingsTranslationHelperManager;
class ITransversalServicesProvider;
class QGridLayout;
class QLabel;

class Label01SheetUIManager : public sheetui::SheetUIManagerBase {
    Q_OBJECT

public:
    Label01SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~Label01SheetUIManager() override;
    Label01SheetUIManager(const Label01SheetUIManager&) = delete;
    Label01SheetUIManager& operator=(const Label01SheetUIManager&) = delete;

public slots:
    void OnTranslateUI() override;
    void OnRefreshSheet(bool isRefreshAll, QString serviceType, int notificationType, QStringList valuesList) override;
    void OnChangeUIState(int state) override;
    void OnSetValue(QString value) override;
    void OnSetAllowedValues(QString allowedValues) override;
    void OnSetDefaultValue(QString defaultValue) override;
    void OnSetItemValue(QString allowedValues, QString value) override;

public:
    bool Initialize() override;
    QWidget* GetWidget() override;

private:
    bool IsSettingMode() const;
    bool CheckParameters() const;
    bool CreateUI();
    void TranslateUI();
    void RefreshUI();
    void AlignValue();
    bool Mirrored() const;

    ISettingsTranslationHelperManager* translationHelper_ = nullptr;
    int uiState_ = 0;
    QString value_;
    QString secondValue_;

    QString allowedValues_;
    QString defaultValue_;
    QString settingKey_;
    bool hasTitle_ = false;
    bool isTitleRightAligned_ = false;
    QString titleTextID_;
    int titleMinWidth_ = 0;
    QString functionID_;
    QString groupInfoKeyID_;
    QString infoKeyID_;
    bool isLayoutWithNoRtL_ = false;
    QString secondSettingKey_;
    bool hasConditionValueForShowingSecondKey_ = false;
    QString conditionValueForShowingSecondKey_;

    QWidget* topWidget_ = nullptr;
    QGridLayout* layout_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLabel* valueLabel_ = nullptr;
};
