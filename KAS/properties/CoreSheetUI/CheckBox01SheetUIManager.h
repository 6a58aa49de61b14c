#pragma once
// "checkbox01": one check box editing a setting with exactly two allowed values (entry 0 checked unless the
// values are inverted), an optional bind check box, and an optional picture choosing one of four orientation
// images by the value and the value of a second setting read through the frame.
#include "EditorSheetUIBase.h"

class ITransversalServicesProvider;
class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;

class CheckBox01SheetUIManager : public sheetui::EditorSheetUIBase {
    Q_OBJECT

public:
    CheckBox01SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~CheckBox01SheetUIManager() override;
    CheckBox01SheetUIManager(const CheckBox01SheetUIManager&) = delete;
    CheckBox01SheetUIManager& operator=(const CheckBox01SheetUIManager&) = delete;

public slots:
    void OnSetItemValue(QString allowedValues, QString value) override;

public:
    bool Initialize() override;

private slots:
    void ManageCheckBoxToggled(bool checked);

private:
    bool CheckParameters() const;
    bool CreateUI();
    void TranslateUI() override;
    void RefreshUI() override;
    void ShowOrientation();

    QString orientationValue_;
    QString orientationAllowedValues_;

    QString textID_;
    bool alwaysGrayed_ = false;
    bool invertedValues_ = false;
    bool hasOrientationBitmap_ = false;
    QString orientationBitmapIDs_[4];
    QString orientationSettingKey_;
    int textMinWidth_ = 0;

    QGridLayout* layout_ = nullptr;
    QHBoxLayout* rowLayout_ = nullptr;
    QCheckBox* checkBox_ = nullptr;
    QLabel* picture_ = nullptr;
};
