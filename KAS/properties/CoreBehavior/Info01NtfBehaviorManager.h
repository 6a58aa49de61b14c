#pragma once
// The behaviour of the information service's notifications of the type "NotificationType" names; re-emits them: the
// request pattern of GenericBehaviorManager with the service type "Info01".
#include "GenericBehaviorManager.h"

class Info01NtfBehaviorManager : public GenericBehaviorManager {
public:
    Info01NtfBehaviorManager(ITransversalServicesProvider* host, const QStringList& keys, const QStringList& values,
                             IBehaviorManager* transport)
        : GenericBehaviorManager(host, {u"Info01NtfBehaviorManager", "Info01", "NotificationType", true}, keys, values,
                                 transport) {}
};
