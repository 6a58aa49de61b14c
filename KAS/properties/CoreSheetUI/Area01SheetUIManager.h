#pragma once
// "area01": a list of rectangular areas held in one text setting, each area four numbers typed into two
// labelled pairs of fields. The buttons add the typed area, remove the selected one or all of them, and every
// change is sent at once as the whole list ("axbxcxd" areas joined by ":").
#include "EditorSheetUIBase.h"

class ITransversalServicesProvider;
class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class Area01SheetUIManager : public sheetui::EditorSheetUIBase {
    Q_OBJECT

public:
    Area01SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~Area01SheetUIManager() override;
    Area01SheetUIManager(const Area01SheetUIManager&) = delete;
    Area01SheetUIManager& operator=(const Area01SheetUIManager&) = delete;

public:
    bool Initialize() override;

private slots:
    void ManagePushButton1Clicked();
    void ManagePushButton2Clicked();
    void ManagePushButton3Clicked();

private:
    bool CheckParameters() const;
    bool CreateUI();
    void TranslateUI() override;
    void RefreshUI() override;
    void FillAreaList();
    QString BuildAreaValue() const;
    void SendList();
    void ShowWarning();

    bool isMinResMode_ = false;
    bool isFixedMinResManaged_ = false;
    QString textIDs_[8];
    int lineEditWidth_ = 0;
    QString lineEditInputMask_;
    int listHeight_ = 0;
    bool hasTextArea_ = false;
    int textAreaMinWidth_ = 0;
    int textAreaMinHeight_ = 0;
    QString textAreaID_;

    QGridLayout* layout_ = nullptr;
    QHBoxLayout* buttonRow_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* label2_ = nullptr;
    QLineEdit* fields_[4] = {};
    QListWidget* list_ = nullptr;
    QPushButton* buttons_[3] = {};
    QLabel* textArea_ = nullptr;
};
