#pragma once
// The behaviour of a duplex-preset setting whose default and allowed values follow the ribbon in the
// printer: M_GETDEFVALUE (6) and M_GETALLOWEDVALUES (10) are answered here from the ribbon list file
// "RibbonFile" of the printer model, for the ribbon whose code the setting "RibbonKey" holds (read with
// M_GETITEMVALUE through the single-setting service); every other request goes to the service for the
// fixed setting "SettingKey". The ribbon list is read once, by Initialize.
//
// Threads: every call on the owner's thread.
#include "GenericBehaviorManager.h"

#include <memory>

class IRibbonItemListManager;

class SingleSetting03BehaviorManager : public GenericBehaviorManager {
    Q_OBJECT

public:
    SingleSetting03BehaviorManager(ITransversalServicesProvider* host, const QStringList& keys,
                                   const QStringList& values, IBehaviorManager* transport);
    // Deletes the ribbon list, then the transport and the local answer.
    ~SingleSetting03BehaviorManager() override;

    bool Initialize() override;
    bool Post(QString& message) override;
    bool Get(QString& message) override;

private:
    bool HasParameters() const;
    bool AnswerLocally(int methodType);

    bool localMode_ = false;
    std::unique_ptr<BehaviorBodyMsg> localAnswer_;
    std::unique_ptr<IRibbonItemListManager> ribbonList_;
    QString settingKey_;
    QString ribbonFile_;
    QString ribbonKey_;
};
