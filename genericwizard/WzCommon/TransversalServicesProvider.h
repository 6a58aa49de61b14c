/*
 * Gives wizard parts one place to find named services, the logger and the resource manager. Named
 * services are kept by the context, while the other two are held here and handed out only after a
 * successful Initialize.
 */
#pragma once
#include "ITransversalServicesProvider.h"
#include "qtkit/HostContext.h"

class TransversalServicesProvider : public ITransversalServicesProvider {
public:
    // Neither is owned; logger may be null (then nothing is logged).
    TransversalServicesProvider(wizard::ILogger* logger, IResourceManager* resources);

    // The context learns only whether a resource manager exists, not which one.
    bool Initialize() override { return context_.Initialize(resources_ != nullptr); }
    bool AddService(const QString& name, void* service) override { return context_.Add(name, service); }
    bool RemoveService(const QString& name) override { return context_.Remove(name); }
    void* GetService(const QString& name) const override { return context_.Get(name); }
    // Null before initialization even if a logger was supplied, so callers must check.
    wizard::ILogger* GetLogger() const override { return context_.IsInitialized() ? logger_ : nullptr; }
    IResourceManager* GetResourceManager() const override { return context_.IsInitialized() ? resources_ : nullptr; }

private:
    wizard::ILogger* logger_;
    IResourceManager* resources_;
    qtkit::HostContext context_;
};
