#include "TransversalServicesProvider.h"

#include "ILogger.h"

TransversalServicesProvider::TransversalServicesProvider(wizard::ILogger* logger, IResourceManager* resources)
    : logger_(logger), resources_(resources) {
    if (logger_) {
        logger_->Log(u"[%s] [TransversalServicesProvider] [Creating] {%s}", wizard::kLevelInfo,
                     u"TransversalServicesProvider::TransversalServicesProvider");
    }
}

TransversalServicesProvider::~TransversalServicesProvider() {
    if (logger_) {
        logger_->Log(u"[%s] [TransversalServicesProvider] [Destructing] {%s}", wizard::kLevelInfo,
                     u"TransversalServicesProvider::~TransversalServicesProvider");
    }
}

bool TransversalServicesProvider::Initialize() {
    if (logger_) {
        logger_->Log(u"[%s] [TransversalServicesProvider] [Initialize] {%s}", wizard::kLevelInfo,
                     u"TransversalServicesProvider::Initialize");
    }
    if (initialized_) {
        return true;
    }
    if (!resources_) {
        if (logger_) {
            logger_->Log(u"[%s] [TransversalServicesProvider] [Initialize] [fail] {%s}", wizard::kLevelError,
                         u"TransversalServicesProvider::Initialize");
        }
        return false;
    }
    initialized_ = true;
    if (logger_) {
        logger_->Log(u"[%s] [TransversalServicesProvider] [Initialize] [pass] {%s}", wizard::kLevelInfo,
                     u"TransversalServicesProvider::Initialize");
    }
    return true;
}

bool TransversalServicesProvider::AddService(const QString& name, void* service) {
    if (!initialized_ || services_.contains(name)) {
        return false;
    }
    services_.insert(name, service);
    return true;
}

bool TransversalServicesProvider::RemoveService(const QString& name) {
    return initialized_ && services_.remove(name) > 0;
}

void* TransversalServicesProvider::GetService(const QString& name) const {
    return initialized_ ? services_.value(name, nullptr) : nullptr;
}
