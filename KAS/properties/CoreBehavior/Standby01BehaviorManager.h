#pragma once
// The behaviour of the standby service: the request pattern of GenericBehaviorManager with the service type
// "Standby01".
#include "GenericBehaviorManager.h"

class Standby01BehaviorManager : public GenericBehaviorManager {
public:
    Standby01BehaviorManager(ITransversalServicesProvider* host, const QStringList& keys, const QStringList& values,
                             IBehaviorManager* transport)
        : GenericBehaviorManager(host, {u"Standby01BehaviorManager", "Standby01", nullptr, false}, keys, values,
                                 transport) {}
};
