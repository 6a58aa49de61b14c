#pragma once
// "radio01": two stacked radio buttons editing a setting with exactly two allowed values, captioned by the
// translated names of the values, with an optional bind check box before the first button.
#include "EditorSheetUIBase.h"

class ISettingsTranslationHelperManager;
class ITransversalServicesProvider;
class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QRadioButton;

class Radio01SheetUIManager : public sheetui::EditorSheetUIBase {
    Q_OBJECT

public:
    Radio01SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~Radio01SheetUIManager() override;
    Radio01SheetUIManager(const Radio01SheetUIManager&) = delete;
    Radio01SheetUIManager& operator=(const Radio01SheetUIManager&) = delete;

public:
    bool Initialize() override;

private slots:
    void RadioButtonClicked(int id);

private:
    // The two entries of a valid list; empty texts otherwise.
    QString GetAllowedValueAt(int index) const;
    bool IsListValid() const;
    bool CheckParameters() const;
    bool CreateUI();
    void TranslateUI() override;
    void RefreshUI() override;
    void SetButtons(bool exclusive, int checkedId, bool enabled);

    ISettingsTranslationHelperManager* translationHelper_ = nullptr;

    QString settingKey_;

    QGridLayout* layout_ = nullptr;
    QRadioButton* firstButton_ = nullptr;
    QRadioButton* secondButton_ = nullptr;
    QButtonGroup* group_ = nullptr;
};
