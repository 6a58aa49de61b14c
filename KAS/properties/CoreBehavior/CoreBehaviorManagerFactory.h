#pragma once
// The root object of the behaviour plug-in: makes every behaviour by its key, with the transport the key
// calls for. One per process, made by the plug-in machinery (and made again when it was deleted).
#include "IBehaviorManagerFactory.h"

#include <QObject>

class CoreBehaviorManagerFactory : public QObject, public IBehaviorManagerFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IBehaviorManagerFactory_iid FILE "CoreBehavior.json")
    Q_INTERFACES(IBehaviorManagerFactory)

public:
    CoreBehaviorManagerFactory() = default;
    ~CoreBehaviorManagerFactory() override = default;

    // Keys, compared after Unicode lower-casing, in this order: "trivialsinglesetting" (no transport),
    // "singlesetting", "singlesettingmgr", "singlesettingntf" (notification transport), "devicecom01",
    // "info01", "info01ntf" (notification transport), "singlesetting02", "standby01", "singlesetting03",
    // "lamination01"; all others a request transport. Null for any other key. The caller owns the result.
    IBehaviorManager* create(ITransversalServicesProvider* host, QString key, QStringList& keys,
                             QStringList& values) override;
};
