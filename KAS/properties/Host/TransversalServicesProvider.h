#pragma once
// The host context: the logger, the configuration and the resources of the host, and the registry of named
// helpers. The registry is locked, since the service plug-ins look helpers up on the services pipe's
// threads while the printer-change task replaces "PrinterUserRightHelper" on a pool thread.
//
// A helper looked up during a request lives until that request has ended: the services provider holds the
// context's helper-use lock (shared) for the length of every request, and ReplaceHelper takes it exclusively
// to remove and delete the old helper.
#include "../Include/ITransversalServicesProvider.h"
#include "qtkit/HostContext.h"

#include <QString>

#include <functional>
#include <memory>
#include <shared_mutex>

class TransversalServicesProvider : public ITransversalServicesProvider {
public:
    // None of the three is owned; the logger may be null.
    TransversalServicesProvider(quillonUI1::ILogger* logger, IAppConfigManager* config, IResourceManager* resources);

    // False without a configuration or resources.
    bool Initialize() override { return context_.Initialize(config_ != nullptr && resources_ != nullptr); }
    bool RegisterHelper(const QString& name, void* helper) override { return context_.Add(name, helper); }
    bool UnregisterHelper(const QString& name) override { return context_.Remove(name); }
    void* GetHelper(const QString& name) override { return context_.Get(name); }
    quillonUI1::ILogger* GetLogger() override { return context_.IsInitialized() ? logger_ : nullptr; }
    IAppConfigManager* GetAppConfigManager() override { return context_.IsInitialized() ? config_ : nullptr; }
    IResourceManager* GetResourceManager() override { return context_.IsInitialized() ? resources_ : nullptr; }

    // Held by a thread that uses helpers it looked up (a service request) for as long as it uses them.
    std::shared_lock<std::shared_mutex> HoldHelpers() { return context_.HoldEntries(); }
    // Removes the name, deletes the helper it named with deleteHelper (after every holder of HoldHelpers has
    // let go), then registers helper under the name (unless it is null). False before Initialize.
    bool ReplaceHelper(const QString& name, void* helper, const std::function<void(void*)>& deleteHelper) {
        return context_.Replace(name, helper, deleteHelper);
    }

    // The host's own context behind the interface, or null for another implementation.
    static TransversalServicesProvider* Of(ITransversalServicesProvider* context);

private:
    quillonUI1::ILogger* logger_;
    IAppConfigManager* config_;
    IResourceManager* resources_;
    qtkit::HostContext context_;
};

class FactoryTransversalServicesProvider {
public:
    static std::unique_ptr<ITransversalServicesProvider> Build(quillonUI1::ILogger* logger, IAppConfigManager* config,
                                                               IResourceManager* resources);
};
