#pragma once
// "standby02": the standby delay alone, for printers without a separate sleep mode: one on/off check box and
// the delay in minutes. Reads with request 4002 at each refresh and from the read button, writes with 4004
// from the apply button.
#include "StandbySheetUIBase.h"

class ITransversalServicesProvider;

class Standby02SheetUIManager : public sheetui::StandbySheetUIBase {
    Q_OBJECT

public:
    Standby02SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~Standby02SheetUIManager() override;
    Standby02SheetUIManager(const Standby02SheetUIManager&) = delete;
    Standby02SheetUIManager& operator=(const Standby02SheetUIManager&) = delete;

public:
    bool Initialize() override;

private slots:
    void Button3Clicked();
    void ManageCheckBox2Toggled(bool checked);

private:
    void CreateUI();
    bool ReadStandbySettings(bool isAtStart) override;
    bool WriteStandbySettings() override;
    void FollowMainUIState(bool permitted) override;
};
