#pragma once
// The registry through which pages, dialogs and the iterator reach the logger, the resource manager and named
// services. Filled on the GUI thread at start, read afterwards; it never owns a service. Every operation but
// Initialize answers false or null before a successful Initialize.
#include <QString>

class IResourceManager;

namespace wizard {
class ILogger;
}

class ITransversalServicesProvider {
public:
    virtual ~ITransversalServicesProvider() = default;
    // False without a resource manager.
    virtual bool Initialize() = 0;
    // False when the name is taken (the first entry stays).
    virtual bool AddService(const QString& name, void* service) = 0;
    virtual bool RemoveService(const QString& name) = 0;
    virtual void* GetService(const QString& name) const = 0;
    virtual wizard::ILogger* GetLogger() const = 0;
    virtual IResourceManager* GetResourceManager() const = 0;
};
