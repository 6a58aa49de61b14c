#pragma once
// The root object of the pages plug-in, found by the interface identifier below.
#include <QStringList>
#include <QtPlugin>

class IPagesUIManager;
class ITransversalServicesProvider;

class IPagesUIManagerFactory {
public:
    // The host deletes the factory after use; the manager it made is not affected.
    virtual ~IPagesUIManagerFactory() = default;
    // A new pages manager owned by the caller (null only when memory runs out). The parameter names
    // include "isFixedMinResManaged" and "isMinResMode", and "DefaultTextColor" when the host adds it.
    virtual IPagesUIManager* create(ITransversalServicesProvider* host, QStringList* names, QStringList* values) = 0;
};

#define IPagesUIManagerFactory_iid "Kyvern.IPagesUIManagerFactory/1.0"
Q_DECLARE_INTERFACE(IPagesUIManagerFactory, IPagesUIManagerFactory_iid)
