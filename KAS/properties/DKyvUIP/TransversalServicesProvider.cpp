/*
 * Keeps a table of named helper pointers and hands out the logger, configuration and resource
 * manager it was built with. Initialize has to succeed first: until state_ is 1, registration
 * fails and the lookups return null. Two locks divide the work: registryLock_ covers each single
 * access to the table, while helperUse_ is held shared by code working with a helper and
 * exclusively by ReplaceHelper while it takes one out and deletes it.
 */
#include "TransversalServicesProvider.h"

#include "ILogger.h"
#include "LogLevel.h"

#include <new>

using quillonUI1::kLevelError;
using quillonUI1::kLevelInfo;

std::unique_ptr<ITransversalServicesProvider> FactoryTransversalServicesProvider::Build(quillonUI1::ILogger* logger,
                                                                                        IAppConfigManager* config,
                                                                                        IResourceManager* resources) {
    // An allocation failure comes back as a null pointer, not as an exception, so the caller tests
    // the result before calling Initialize on it.
    return std::unique_ptr<ITransversalServicesProvider>(new (std::nothrow)
                                                             TransversalServicesProvider(logger, config, resources));
}

TransversalServicesProvider::TransversalServicesProvider(quillonUI1::ILogger* logger, IAppConfigManager* config,
                                                         IResourceManager* resources)
    : logger_(logger), config_(config), resources_(resources) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [TransversalServicesProvider] [Creating] {%s}", kLevelInfo,
                     u"TransversalServicesProvider::TransversalServicesProvider");
    }
}

TransversalServicesProvider::~TransversalServicesProvider() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [TransversalServicesProvider] [Destructing] {%s}", kLevelInfo,
                     u"TransversalServicesProvider::~TransversalServicesProvider");
    }
}

bool TransversalServicesProvider::Initialize() {
    const char16_t* method = u"TransversalServicesProvider::Initialize";
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [TransversalServicesProvider] [Initialize] {%s}", kLevelInfo, method);
    }
    if (state_ == 1) {
        return true;
    }
    // The logger is optional, but the configuration and the resources are required; without
    // either, state_ stays as it was.
    if (config_ == nullptr || resources_ == nullptr) {
        if (logger_ != nullptr) {
            logger_->Log(u"[%s] [TransversalServicesProvider] [Initialize] [fail] {%s}", kLevelError, method);
        }
        return false;
    }
    state_ = 1;
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [TransversalServicesProvider] [Initialize] [pass] {%s}", kLevelInfo, method);
    }
    return true;
}

bool TransversalServicesProvider::RegisterHelper(const QString& name, void* helper) {
    std::lock_guard<std::mutex> guard(registryLock_);
    // A name already in the table is refused, not overwritten; changing its pointer goes through
    // ReplaceHelper.
    if (state_ != 1 || helpers_.contains(name)) {
        return false;
    }
    helpers_.insert(name, helper);
    return true;
}

bool TransversalServicesProvider::UnregisterHelper(const QString& name) {
    std::lock_guard<std::mutex> guard(registryLock_);
    // Only the table entry goes; the helper itself is not deleted here.
    return state_ == 1 && helpers_.remove(name) > 0;
}

void* TransversalServicesProvider::GetHelper(const QString& name) {
    std::lock_guard<std::mutex> guard(registryLock_);
    return state_ == 1 ? helpers_.value(name, nullptr) : nullptr;
}

quillonUI1::ILogger* TransversalServicesProvider::GetLogger() {
    return state_ == 1 ? logger_ : nullptr;
}

IAppConfigManager* TransversalServicesProvider::GetAppConfigManager() {
    return state_ == 1 ? config_ : nullptr;
}

IResourceManager* TransversalServicesProvider::GetResourceManager() {
    return state_ == 1 ? resources_ : nullptr;
}

std::shared_lock<std::shared_mutex> TransversalServicesProvider::HoldHelpers() {
    // The lock moves out to the caller, and the hold lasts until that object is destroyed. A
    // thread must let go of its hold before it calls ReplaceHelper, which waits for the shared
    // holds to end.
    return std::shared_lock<std::shared_mutex>(helperUse_);
}

bool TransversalServicesProvider::ReplaceHelper(const QString& name, void* helper,
                                                const std::function<void(void*)>& deleteHelper) {
    if (state_ != 1) {
        return false;
    }
    void* previous = nullptr;
    {
        // Taken before registryLock_ and kept through the deletion, so the old helper is not
        // destroyed while a HoldHelpers lock is out.
        std::unique_lock<std::shared_mutex> use(helperUse_);
        {
            std::lock_guard<std::mutex> guard(registryLock_);
            previous = helpers_.value(name, nullptr);
            helpers_.remove(name);
        }
        // registryLock_ is already released here, so a deleter that looks up or unregisters
        // another helper does not deadlock on it.
        if (previous != nullptr && deleteHelper) {
            deleteHelper(previous);
        }
    }
    // A null helper means removal only and counts as success. Otherwise the result is that of
    // RegisterHelper, which is false if the name has been taken again meanwhile.
    return helper == nullptr || RegisterHelper(name, helper);
}

TransversalServicesProvider* TransversalServicesProvider::Of(ITransversalServicesProvider* context) {
    // Gives null for a null context or for another implementation of the interface.
    return dynamic_cast<TransversalServicesProvider*>(context);
}
