#pragma once
// The behaviour of the lamination service: the request pattern of GenericBehaviorManager with the service type
// "Lamination01".
#include "GenericBehaviorManager.h"

class Lamination01BehaviorManager : public GenericBehaviorManager {
public:
    Lamination01BehaviorManager(ITransversalServicesProvider* host, const QStringList& keys, const QStringList& values,
                                IBehaviorManager* transport)
        : GenericBehaviorManager(host, {u"Lamination01BehaviorManager", "Lamination01", nullptr, false}, keys, values,
                                 transport) {}
};
