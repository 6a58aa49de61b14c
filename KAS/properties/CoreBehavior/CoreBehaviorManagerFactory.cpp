/*
 * Turns a behaviour key into a manager wired to its transport. create searches kKeyTable for the
 * lowered key, has MakeTransport build the pipe client that the row calls for, and passes it to
 * the row's maker function. Managers and transports are allocated with the non-throwing new, so a
 * failed allocation shows as a null pointer. create does not call Initialize on the result; that
 * is left to the caller.
 */
#include "CoreBehaviorManagerFactory.h"

#include "DeviceCom01BehaviorManager.h"
#include "Info01BehaviorManager.h"
#include "Info01NtfBehaviorManager.h"
#include "Lamination01BehaviorManager.h"
#include "SingleSetting02BehaviorManager.h"
#include "SingleSetting03BehaviorManager.h"
#include "SingleSettingBehaviorManager.h"
#include "SingleSettingMgrBehaviorManager.h"
#include "SingleSettingNtfBehaviorManager.h"
#include "Standby01BehaviorManager.h"
#include "StdPipeClientBehaviorManager.h"
#include "StdPipeNotificationClientBehaviorManager.h"
#include "TrivialSingleSettingBehaviorManager.h"

#include <new>

namespace {

enum class TransportKind { None, Request, Notification };

using Maker = IBehaviorManager* (*)(ITransversalServicesProvider*, const QStringList&, const QStringList&,
                                    IBehaviorManager*);

// Gives the manager classes with a four-argument constructor one common function signature, so
// that the address fits the make column of the table. On null no manager was built, and the
// transport still belongs to the caller.
template <typename Manager>
IBehaviorManager* Make(ITransversalServicesProvider* host, const QStringList& keys, const QStringList& values,
                       IBehaviorManager* transport) {
    return new (std::nothrow) Manager(host, keys, values, transport);
}

// This manager's constructor takes no transport, so it needs a maker that drops the fourth
// argument. Its row has TransportKind::None, so the dropped pointer is null and nothing leaks.
IBehaviorManager* MakeTrivial(ITransversalServicesProvider* host, const QStringList& keys, const QStringList& values,
                              IBehaviorManager*) {
    return new (std::nothrow) TrivialSingleSettingBehaviorManager(host, keys, values);
}

struct KeyEntry {
    const char* key;
    TransportKind transport;
    Maker make;
};

// Keys must be written in lower case here: create compares them with the lowered key, so a row
// with a capital letter would never match.
const KeyEntry kKeyTable[] = {
    {"trivialsinglesetting", TransportKind::None, &MakeTrivial},
    {"singlesetting", TransportKind::Request, &Make<SingleSettingBehaviorManager>},
    {"singlesettingmgr", TransportKind::Request, &Make<SingleSettingMgrBehaviorManager>},
    {"singlesettingntf", TransportKind::Notification, &Make<SingleSettingNtfBehaviorManager>},
    {"devicecom01", TransportKind::Request, &Make<DeviceCom01BehaviorManager>},
    {"info01", TransportKind::Request, &Make<Info01BehaviorManager>},
    {"info01ntf", TransportKind::Notification, &Make<Info01NtfBehaviorManager>},
    {"singlesetting02", TransportKind::Request, &Make<SingleSetting02BehaviorManager>},
    {"standby01", TransportKind::Request, &Make<Standby01BehaviorManager>},
    {"singlesetting03", TransportKind::Request, &Make<SingleSetting03BehaviorManager>},
    {"lamination01", TransportKind::Request, &Make<Lamination01BehaviorManager>},
};

IBehaviorManager* MakeTransport(TransportKind kind, ITransversalServicesProvider* host, const QStringList& keys,
                                const QStringList& values) {
    switch (kind) {
    case TransportKind::Request:
        return new (std::nothrow) StdPipeClientBehaviorManager(host, keys, values);
    case TransportKind::Notification:
        return new (std::nothrow) StdPipeNotificationClientBehaviorManager(host, keys, values);
    case TransportKind::None:
        break;
    }
    return nullptr;
}

} // namespace

IBehaviorManager* CoreBehaviorManagerFactory::create(ITransversalServicesProvider* host, QString key, QStringList& keys,
                                                     QStringList& values) {
    // "SingleSetting02" becomes "singlesetting02" and matches that row alone, since whole keys are
    // compared and not prefixes.
    const QString lowered = key.toLower();
    for (const KeyEntry& entry : kKeyTable) {
        if (lowered == QLatin1String(entry.key)) {
            // A transport that cannot be made leaves the manager without one: its Initialize then fails.
            IBehaviorManager* transport = MakeTransport(entry.transport, host, keys, values);
            IBehaviorManager* manager = entry.make(host, keys, values, transport);
            if (manager == nullptr) {
                // No manager exists to take over the transport, so it has to be deleted here; for
                // a row without a transport this deletes null, which does nothing.
                delete transport;
            }
            return manager;
        }
    }
    return nullptr;
}
