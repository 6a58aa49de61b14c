#pragma once
// "area01": a list of rectangular areas held in one text setting, each area four numbers typed into two
// labelled pairs of fields. The buttons add the typed area, remove the selected one or all of them, and every
// change is sent at once as the whole list ("axbxcxd" areas joined by ":").
#include "SheetUIManagerBase.h"

class ITransversalServicesProvider;
class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class Area01SheetUIManager : public sheetui::SheetUIManagerBase {
    Q_OBJECT

public:
    Area01SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~Area01SheetUIManager() override;
    Area01SheetUIManager(const Area01SheetUIManager&) = delete;
    Area01SheetUIManager& operator=(const Area01SheetUIManager&) = delete;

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
    void ManagePushButton1Clicked();
    void ManagePushButton2Clicked();
    void ManagePushButton3Clicked();

private:
    bool CheckParameters() const;
    bool CreateUI();
    void TranslateUI();
    void RefreshUI();
    void FillAreaList();
    QString BuildAreaValue() const;
    void SendList();
    void ShowWarning();

    int uiState_ = 0;
    bool mainUIState_ = true;
    bool bindState_ = false;
    QString value_;
    bool updating_ = false;

    bool isMinResMode_ = false;
    bool isFixedMinResManaged_ = false;
    bool showBindState_ = false;
    QString allowedValues_;
    QString defaultValue_;
    QString bindTextID_;
    QString textIDs_[8];
    int lineEditWidth_ = 0;
    QString lineEditInputMask_;
    int listHeight_ = 0;
    bool hasTextArea_ = false;
    int textAreaMinWidth_ = 0;
    int textAreaMinHeight_ = 0;
    QString textAreaID_;

    QWidget* topWidget_ = nullptr;
    QGridLayout* layout_ = nullptr;
    QHBoxLayout* buttonRow_ = nullptr;
    QCheckBox* bindCheckBox_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* label2_ = nullptr;
    QLineEdit* fields_[4] = {};
    QListWidget* list_ = nullptr;
    QPushButton* buttons_[3] = {};
    QLabel* textArea_ = nullptr;
};
