#pragma once
// The behaviour of the single-setting service's notifications of the type "NotificationType" names; re-emits them: the
// request pattern of GenericBehaviorManager with the service type "SingleSetting".
#include "GenericBehaviorManager.h"

class SingleSettingNtfBehaviorManager : public GenericBehaviorManager {
public:
    SingleSettingNtfBehaviorManager(ITransversalServicesProvider* host, const QStringList& keys,
                                    const QStringList& values, IBehaviorManager* transport)
        : GenericBehaviorManager(host, {u"SingleSettingNtfBehaviorManager", "SingleSetting", "NotificationType", true},
                                 keys, values, transport) {}
};
