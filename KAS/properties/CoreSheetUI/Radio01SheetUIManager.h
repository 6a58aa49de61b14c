#pragma once
// "radio01": two stacked radio buttons editing a setting with exactly two allowed values, captioned by the
// translated names of the values, with an optional bind check box before the first button.
#include "SheetUIManagerBase.h"

class ISettingsTranslationHelperManager;
class ITransversalServicesProvider;
class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QRadioButton;

class Radio01SheetUIManager : public sheetui::SheetUIManagerBase {
    Q_OBJECT

public:
    Radio01SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~Radio01SheetUIManager() override;
    Radio01SheetUIManager(const Radio01SheetUIManager&) = delete;
    Radio01SheetUIManager& operator=(const Radio01SheetUIManager&) = delete;

public slots:
    void OnTranslateUI() override;
    void OnRefreshSheet(bool isRefreshAll, QString serviceType, int notificationType, QStringList valuesList) override;
    void OnChangeUIState(int state) override;
    void OnSetValue(QString value) override;
    void OnSetAllowedValues(QString allowedValues) override;
    void OnSetDefaultValue(QString defaultValue) override;
    void OnSetBindState(bool state) override;

public:
    bool Initialize() override;
    QWidget* GetWidget() override;

private slots:
    void ManageBindCheckBoxToggled(bool checked);
    void RadioButtonClicked(int id);

private:
    // The two entries of a valid list; empty texts otherwise.
    QString GetAllowedValueAt(int index) const;
    bool IsListValid() const;
    bool CheckParameters() const;
    bool CreateUI();
    void TranslateUI();
    void RefreshUI();
    void SetButtons(bool exclusive, int checkedId, bool enabled);

    ISettingsTranslationHelperManager* translationHelper_ = nullptr;
    int uiState_ = 0;
    bool bindState_ = false;
    QString value_;
    bool updating_ = false;

    bool showBindState_ = false;
    QString allowedValues_;
    QString defaultValue_;
    QString bindTextID_;
    QString settingKey_;

    QWidget* topWidget_ = nullptr;
    QGridLayout* layout_ = nullptr;
    QCheckBox* bindCheckBox_ = nullptr;
    QRadioButton* firstButton_ = nullptr;
    QRadioButton* secondButton_ = nullptr;
    QButtonGroup* group_ = nullptr;
};
