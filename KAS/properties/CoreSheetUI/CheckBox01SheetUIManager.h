#pragma once
// "checkbox01": one check box editing a setting with exactly two allowed values (entry 0 checked unless the
// values are inverted), an optional bind check box, and an optional picture choosing one of four orientation
// images by the value and the value of a second setting read through the frame.
#include "SheetUIManagerBase.h"

class ITransversalServicesProvider;
class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;

class CheckBox01SheetUIManager : public sheetui::SheetUIManagerBase {
    Q_OBJECT

public:
    CheckBox01SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~CheckBox01SheetUIManager() override;
    CheckBox01SheetUIManager(const CheckBox01SheetUIManager&) = delete;
    CheckBox01SheetUIManager& operator=(const CheckBox01SheetUIManager&) = delete;

public slots:
    void OnTranslateUI() override;
    void OnRefreshSheet(bool isRefreshAll, QString serviceType, int notificationType, QStringList valuesList) override;
    void OnChangeUIState(int state) override;
    void OnSetValue(QString value) override;
    void OnSetAllowedValues(QString allowedValues) override;
    void OnSetDefaultValue(QString defaultValue) override;
    void OnSetItemValue(QString allowedValues, QString value) override;
    void OnSetBindState(bool state) override;

public:
    bool Initialize() override;
    QWidget* GetWidget() override;

private slots:
    void ManageBindCheckBoxToggled(bool checked);
    void ManageCheckBoxToggled(bool checked);

private:
    bool CheckParameters() const;
    bool CreateUI();
    void TranslateUI();
    void RefreshUI();
    void ShowOrientation();

    int uiState_ = 0;
    bool bindState_ = false;
    QString value_;
    QString orientationValue_;
    QString orientationAllowedValues_;
    bool updating_ = false;

    bool showBindState_ = false;
    QString allowedValues_;
    QString defaultValue_;
    QString bindTextID_;
    QString textID_;
    bool alwaysGrayed_ = false;
    bool invertedValues_ = false;
    bool hasOrientationBitmap_ = false;
    QString orientationBitmapIDs_[4];
    QString orientationSettingKey_;
    int textMinWidth_ = 0;

    QWidget* topWidget_ = nullptr;
    QGridLayout* layout_ = nullptr;
    QHBoxLayout* rowLayout_ = nullptr;
    QCheckBox* bindCheckBox_ = nullptr;
    QCheckBox* checkBox_ = nullptr;
    QLabel* picture_ = nullptr;
};
