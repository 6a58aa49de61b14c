#pragma once
// The behaviour of the information service's requests: the request pattern of GenericBehaviorManager with the service
// type "Info01".
#include "GenericBehaviorManager.h"

class Info01BehaviorManager : public GenericBehaviorManager {
public:
    Info01BehaviorManager(ITransversalServicesProvider* host, const QStringList& keys, const QStringList& values,
                          IBehaviorManager* transport)
        : GenericBehaviorManager(host, {u"Info01BehaviorManager", "Info01", nullptr, false}, keys, values, transport) {}
};
