#pragma once
// "standby01": the printer's standby and sleep-mode delays, each with its on/off check box, and a check box
// that switches both off. Reads with request 4000 at each refresh and from the read button, writes with 4001
// from the apply button; delays travel in seconds and are edited in whole minutes.
#include "StandbySheetUIBase.h"

class ITransversalServicesProvider;
class QCheckBox;
class QLabel;
class QSpinBox;

class Standby01SheetUIManager : public sheetui::StandbySheetUIBase {
    Q_OBJECT

public:
    Standby01SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~Standby01SheetUIManager() override;
    Standby01SheetUIManager(const Standby01SheetUIManager&) = delete;
    Standby01SheetUIManager& operator=(const Standby01SheetUIManager&) = delete;

public:
    bool Initialize() override;

private slots:
    void Button3Clicked();
    void ManageCheckBox1Toggled(bool checked);
    void ManageCheckBox2Toggled(bool checked);
    void ManageCheckBox3Toggled(bool checked);

private:
    void CreateUI();
    bool ReadStandbySettings(bool isAtStart) override;
    bool WriteStandbySettings() override;
    void FollowMainUIState(bool permitted) override;
    void TranslateMore() override;
    void SetLabelsEnabled(bool enabled) override;
    void ShowUnread() override;
    void ApplyCheckBoxRule(bool permitted);

    int minSleepMode_ = 0;
    int maxSleepMode_ = 0;
    bool sleepModeDefaultState_ = false;
    QString sleepModeDefaultValue_;

    QCheckBox* checkBox1_ = nullptr;
    QCheckBox* checkBox3_ = nullptr;
    QLabel* sleepTitleLabel_ = nullptr;
    QLabel* sleepDelayLabel_ = nullptr;
    QLabel* sleepNoteLabel_ = nullptr;
    QSpinBox* sleepSpinBox_ = nullptr;
};
