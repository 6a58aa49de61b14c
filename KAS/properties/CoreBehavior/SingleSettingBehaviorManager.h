#pragma once
// The behaviour of one setting of the single-setting service, named by "SettingKey": the request pattern of
// GenericBehaviorManager with the service type "SingleSetting".
#include "GenericBehaviorManager.h"

class SingleSettingBehaviorManager : public GenericBehaviorManager {
public:
    SingleSettingBehaviorManager(ITransversalServicesProvider* host, const QStringList& keys, const QStringList& values,
                                 IBehaviorManager* transport)
        : GenericBehaviorManager(host, {u"SingleSettingBehaviorManager", "SingleSetting", "SettingKey", false}, keys,
                                 values, transport) {}
};
