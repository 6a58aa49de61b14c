#pragma once
// The behaviour of the device-communication service: the request pattern of GenericBehaviorManager with the service
// type "DeviceCom01".
#include "GenericBehaviorManager.h"

class DeviceCom01BehaviorManager : public GenericBehaviorManager {
public:
    DeviceCom01BehaviorManager(ITransversalServicesProvider* host, const QStringList& keys, const QStringList& values,
                               IBehaviorManager* transport)
        : GenericBehaviorManager(host, {u"DeviceCom01BehaviorManager", "DeviceCom01", nullptr, false}, keys, values,
                                 transport) {}
};
