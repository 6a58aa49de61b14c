#pragma once
// "mag01": a two-character text setting edited in two labelled one-character fields whose input a regular
// expression of the sheet item limits; the value is the first field's character followed by the second's.
#include "SheetUIManagerBase.h"

class ITransversalServicesProvider;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QRegExpValidator;

class Mag01SheetUIManager : public sheetui::SheetUIManagerBase {
    Q_OBJECT

public:
    Mag01SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~Mag01SheetUIManager() override;
    Mag01SheetUIManager(const Mag01SheetUIManager&) = delete;
    Mag01SheetUIManager& operator=(const Mag01SheetUIManager&) = delete;

public slots:
    void OnTranslateUI() override;
    void OnRefreshSheet(bool isRefreshAll, QString serviceType, int notificationType, QStringList valuesList) override;
    void OnChangeUIState(int state) override;
    void OnChangeMainUIState(bool state) override;
    void OnSetValue(QString value) override;
    void OnSetAllowedValues(QString allowedValues) override;
    void OnSetDefaultValue(QString defaultValue) override;
    void OnSetBindState(bool state) override;

public:
    bool Initialize() override;
    QWidget* GetWidget() override;

private slots:
    void ManageBindCheckBoxToggled(bool checked);
    void ManageLineEditChange();

private:
    bool CheckParameters() const;
    bool CreateUI();
    void TranslateUI();
    void RefreshUI();

    int uiState_ = 0;
    bool mainUIState_ = true;
    bool bindState_ = false;
    QString value_;
    bool updating_ = false;

    bool showBindState_ = false;
    QString allowedValues_;
    QString defaultValue_;
    QString bindTextID_;
    QString textID1_;
    QString textID2_;
    int lineEditWidth_ = 0;
    QString lineEditRegExp_;

    QWidget* topWidget_ = nullptr;
    QGridLayout* layout_ = nullptr;
    QRegExpValidator* validator_ = nullptr;
    QCheckBox* bindCheckBox_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* label2_ = nullptr;
    QLineEdit* field1_ = nullptr;
    QLineEdit* field2_ = nullptr;
};
