#pragma once
// "standby01": the printer's standby and sleep-mode delays, each with its on/off check box, and a check box
// that switches both off. Reads with request 4000 at each refresh and from the read button, writes with 4001
// from the apply button; delays travel in seconds and are edited in whole minutes.
#include "SheetUIManagerBase.h"

#include <cstdint>

class ITransversalServicesProvider;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;

class Standby01SheetUIManager : public sheetui::SheetUIManagerBase {
    Q_OBJECT

public:
    Standby01SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~Standby01SheetUIManager() override;
    Standby01SheetUIManager(const Standby01SheetUIManager&) = delete;
    Standby01SheetUIManager& operator=(const Standby01SheetUIManager&) = delete;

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
    void ManageCheckBox1Toggled(bool checked);
    void ManageCheckBox2Toggled(bool checked);
    void ManageCheckBox3Toggled(bool checked);
    void ManageSpinBoxValueChange(int value);

private:
    void CreateUI();
    void SetMargins();
    bool Permitted();
    QString PrinterName();
    bool ReadStandbySettings(bool isAtStart);
    bool WriteStandbySettings();
    // Wait dialog around the operation, the failure box when it fails; its result.
    bool RunFramed(bool (Standby01SheetUIManager::*operation)());
    bool ReadFromButton() { return ReadStandbySettings(false); }
    void ApplyCheckBoxRule(bool permitted);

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
    QString textIDs_[16];
    int internalLeftSpacing_ = 0;
    int internalBottomSpacing1_ = 0;
    int internalBottomSpacing2_ = 0;
    int itemMinWidth_ = 0;
    int textMinWidth_[6] = {};
    int buttonMinWidth_ = 0;
    int textMinHeight_ = 0;
    int minSleepMode_ = 0;
    int maxSleepMode_ = 0;
    int minStandby_ = 0;
    int maxStandby_ = 0;
    bool sleepModeDefaultState_ = false;
    QString sleepModeDefaultValue_;
    bool standbyDefaultState_ = false;
    QString standbyDefaultValue_;
    uint32_t minUserRight_ = 983052;

    QWidget* rootWidget_ = nullptr;
    QGridLayout* rootLayout_ = nullptr;
    QGroupBox* mainGroupBox_ = nullptr;
    QCheckBox* checkBox1_ = nullptr;
    QCheckBox* checkBox2_ = nullptr;
    QCheckBox* checkBox3_ = nullptr;
    QLabel* standbyTitleLabel_ = nullptr;
    QLabel* standbyDelayLabel_ = nullptr;
    QLabel* standbyNoteLabel_ = nullptr;
    QLabel* sleepTitleLabel_ = nullptr;
    QLabel* sleepDelayLabel_ = nullptr;
    QLabel* sleepNoteLabel_ = nullptr;
    QSpinBox* standbySpinBox_ = nullptr;
    QSpinBox* sleepSpinBox_ = nullptr;
    QPushButton* button1_ = nullptr;
    QPushButton* button2_ = nullptr;
    QPushButton* button3_ = nullptr;
};
