#pragma once
// "standby02": the standby delay alone, for printers without a separate sleep mode: one on/off check box and
// the delay in minutes. Reads with request 4002 at each refresh and from the read button, writes with 4004
// from the apply button.
#include "SheetUIManagerBase.h"

#include <cstdint>

class ITransversalServicesProvider;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;

class Standby02SheetUIManager : public sheetui::SheetUIManagerBase {
    Q_OBJECT

public:
    Standby02SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~Standby02SheetUIManager() override;
    Standby02SheetUIManager(const Standby02SheetUIManager&) = delete;
    Standby02SheetUIManager& operator=(const Standby02SheetUIManager&) = delete;

public slots:
    void OnTranslateUI() override;
    void OnRefreshSheet(bool isRefreshAll, QString serviceType, int notificationType, QStringList valuesList) override;
    void OnChangeMainUIState(bool state) override;
    void OnSetValue(QString value) override;

public:
    bool Initialize() override;
    QWidget* GetWidget() override;

private slots:
    void Button1Clicked();
    void Button2Clicked();
    void Button3Clicked();
    void ManageCheckBox2Toggled(bool checked);
    void ManageSpinBoxValueChange(int value);

private:
    void CreateUI();
    void SetMargins();
    bool Permitted();
    QString PrinterName();
    bool ReadStandbySettings(bool isAtStart);
    bool WriteStandbySettings();
    bool ReadFromButton() { return ReadStandbySettings(false); }
    // Wait dialog around the operation, the failure box when it fails; its result.
    bool RunFramed(bool (Standby02SheetUIManager::*operation)());

    bool uiEnabled_ = true;
    QString lastReply_;
    bool refreshInProgress_ = false;
    bool applyWasEnabled_ = false;

    int topSpacing_ = 0;
    int bottomSpacing_ = 0;
    int leftSpacing_ = 0;
    int rightSpacing_ = 0;
    int minWidth_ = 0;
    bool hasFixedSize_ = true;
    QString defaultTextColor_;
    bool isMinResMode_ = false;
    bool isFixedMinResManaged_ = false;
    QString textIDs_[16]; // textID1 to textID16; only the ids this sheet shows are read
    int internalLeftSpacing_ = 0;
    int internalBottomSpacing1_ = 0;
    int internalBottomSpacing2_ = 0;
    int itemMinWidth_ = 0;
    int textMinWidth_[6] = {}; // textMinWidth2 to textMinWidth6 at indexes 1 to 5
    int buttonMinWidth_ = 0;
    int textMinHeight_ = 0;
    int minStandby_ = 0;
    int maxStandby_ = 0;
    bool standbyDefaultState_ = false;
    QString standbyDefaultValue_;
    uint32_t minUserRight_ = 983052;

    QWidget* rootWidget_ = nullptr;
    QGridLayout* rootLayout_ = nullptr;
    QGroupBox* mainGroupBox_ = nullptr;
    QCheckBox* checkBox2_ = nullptr;
    QLabel* standbyTitleLabel_ = nullptr;
    QLabel* standbyDelayLabel_ = nullptr;
    QLabel* standbyNoteLabel_ = nullptr;
    QSpinBox* standbySpinBox_ = nullptr;
    QPushButton* button1_ = nullptr;
    QPushButton* button2_ = nullptr;
    QPushButton* button3_ = nullptr;
};
