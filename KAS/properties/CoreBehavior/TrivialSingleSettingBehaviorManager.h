#pragma once
// A behaviour without a service behind it: it answers a few read requests of the single-setting vocabulary
// itself, so that a page can show a setting nobody serves (an empty value, not bound, enabled). Post and Get
// work whatever the state; the answer stays pending until the next Post.
//
// Answers: 5 M_GETVALUE, 6 M_GETDEFVALUE and 10 M_GETALLOWEDVALUES the empty text, 8 M_GETBINDSTATE "false",
// 9 M_GETUISTATE "2"; 7 M_SETBINDSTATE and every other code fail.
#include "BehaviorLog.h"
#include "IBehaviorManager.h"

#include <memory>

class BehaviorBodyMsg;
class ITransversalServicesProvider;

class TrivialSingleSettingBehaviorManager : public IBehaviorManager {
    Q_OBJECT

public:
    TrivialSingleSettingBehaviorManager(ITransversalServicesProvider* host, const QStringList& keys,
                                        const QStringList& values);
    ~TrivialSingleSettingBehaviorManager() override;

    void OnNotification(QString serviceType, int notificationType, QStringList valuesList) override;
    bool Initialize() override;
    // Empty: no service answers this behaviour.
    QString GetServiceType() override;
    bool Post(QString& message) override;
    bool Get(QString& message) override;

private:
    int state_ = 0;
    behaviorlog::ClassLog log_;
    std::unique_ptr<BehaviorBodyMsg> pending_;
};
