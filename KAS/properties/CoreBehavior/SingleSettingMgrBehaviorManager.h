#pragma once
// The behaviour of the whole settings profile of the single-setting service (no header parameter): the request pattern
// of GenericBehaviorManager with the service type "SingleSetting".
#include "GenericBehaviorManager.h"

class SingleSettingMgrBehaviorManager : public GenericBehaviorManager {
public:
    SingleSettingMgrBehaviorManager(ITransversalServicesProvider* host, const QStringList& keys,
                                    const QStringList& values, IBehaviorManager* transport)
        : GenericBehaviorManager(host, {u"SingleSettingMgrBehaviorManager", "SingleSetting", nullptr, false}, keys,
                                 values, transport) {}
};
