#pragma once
// The root object of the behaviour plug-in: makes behaviour managers by a short key. The host finds it by the
// interface identifier below on the object that the plug-in loader returns.
#include "IBehaviorManager.h"

#include <QString>
#include <QStringList>
#include <QtPlugin>

class ITransversalServicesProvider;

class IBehaviorManagerFactory {
public:
    virtual ~IBehaviorManagerFactory() = default;

    // A new manager for the key (compared after lower-casing), with its transport, or null for a key the
    // plug-in does not know. The caller owns the result and calls its Initialize. host may not be null for
    // managers that log or ask for helpers; it must outlive the manager.
    virtual IBehaviorManager* create(ITransversalServicesProvider* host, QString key, QStringList& keys,
                                     QStringList& values) = 0;
};

#define IBehaviorManagerFactory_iid "Kyvern.BehaviorManagerFactory/1.0"
Q_DECLARE_INTERFACE(IBehaviorManagerFactory, IBehaviorManagerFactory_iid)
