#pragma once
// "label02": a read-only one-line field of fixed width between an optional title and an optional end text.
// FunctionID "1" shows the translated value of one setting; "3002" fetches one item of printer information
// at every refresh. The field takes no focus and nothing typed into it is read.
#include "SheetUIManagerBase.h"

class ISettingsTranslationHelperManager;
class ITransversalServicesProvider;
class QGridLayout;
class QLabel;
class QLineEdit;

class Label02SheetUIManager : public sheetui::SheetUIManagerBase {
    Q_OBJECT

public:
    Label02SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~Label02SheetUIManager() override;
    Label02SheetUIManager(const Label02SheetUIManager&) = delete;
    Label02SheetUIManager& operator=(const Label02SheetUIManager&) = delete;

public slots:
    void OnTranslateUI() override;
    void OnRefreshSheet(bool isRefreshAll, QString serviceType, int notificationType, QStringList valuesList) override;
    void OnChangeUIState(int state) override;
    void OnSetValue(QString value) override;
    void OnSetAllowedValues(QString allowedValues) override;
    void OnSetDefaultValue(QString defaultValue) override;

public:
    bool Initialize() override;
    QWidget* GetWidget() override;

private:
    bool IsSettingMode() const;
    bool CheckParameters() const;
    bool CreateUI();
    void TranslateUI();
    void RefreshUI();

    ISettingsTranslationHelperManager* translationHelper_ = nullptr;
    int uiState_ = 0;
    QString value_;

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
    int dataWidth_ = 0;
    bool hasEndText_ = false;
    QString endTextID_;
    int endTextMinWidth_ = 0;

    QWidget* topWidget_ = nullptr;
    QGridLayout* layout_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLineEdit* field_ = nullptr;
    QLabel* endLabel_ = nullptr;
};
