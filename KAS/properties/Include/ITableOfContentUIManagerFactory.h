#pragma once
// The root object of the contents plug-in, found by the interface identifier below.
#include <QStringList>
#include <QtPlugin>

class ITableOfContentUIManager;
class ITransversalServicesProvider;

class ITableOfContentUIManagerFactory {
public:
    // The host deletes the factory after use; the manager it made is not affected.
    virtual ~ITableOfContentUIManagerFactory() = default;
    // A new contents manager owned by the caller (null only when memory runs out).
    virtual ITableOfContentUIManager* create(ITransversalServicesProvider* host, QStringList* names,
                                             QStringList* values) = 0;
};

#define ITableOfContentUIManagerFactory_iid "Kyvern.ITableOfContentUIManagerFactory/1.0"
Q_DECLARE_INTERFACE(ITableOfContentUIManagerFactory, ITableOfContentUIManagerFactory_iid)
