#pragma once
// The host context as the properties host gives it to its plug-ins, reduced to what tests need: a logger
// and a registry of named helpers, usable once initialized.
#include "../../Include/ITransversalServicesProvider.h"

#include <QMap>

namespace coreservicestest {

class TestHostContext : public ITransversalServicesProvider {
public:
    explicit TestHostContext(quillonUI1::ILogger* logger) : logger_(logger) {}

    bool Initialize() override {
        initialized_ = true;
        return true;
    }
    bool RegisterHelper(const QString& name, void* helper) override {
        if (!initialized_ || helpers_.contains(name)) {
            return false;
        }
        helpers_.insert(name, helper);
        return true;
    }
    bool UnregisterHelper(const QString& name) override { return initialized_ && helpers_.remove(name) > 0; }
    void* GetHelper(const QString& name) override { return initialized_ ? helpers_.value(name, nullptr) : nullptr; }
    quillonUI1::ILogger* GetLogger() override { return initialized_ ? logger_ : nullptr; }
    IAppConfigManager* GetAppConfigManager() override { return nullptr; }
    IResourceManager* GetResourceManager() override { return nullptr; }

private:
    quillonUI1::ILogger* logger_;
    bool initialized_ = false;
    QMap<QString, void*> helpers_;
};

} // namespace coreservicestest
