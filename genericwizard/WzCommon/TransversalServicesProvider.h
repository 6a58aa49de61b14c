#pragma once
#include "ITransversalServicesProvider.h"

#include <QMap>

class TransversalServicesProvider : public ITransversalServicesProvider {
public:
    // Neither is owned; logger may be null (then nothing is logged).
    TransversalServicesProvider(wizard::ILogger* logger, IResourceManager* resources);
    ~TransversalServicesProvider() override;

    bool Initialize() override;
    bool AddService(const QString& name, void* service) override;
    bool RemoveService(const QString& name) override;
    void* GetService(const QString& name) const override;
    wizard::ILogger* GetLogger() const override { return initialized_ ? logger_ : nullptr; }
    IResourceManager* GetResourceManager() const override { return initialized_ ? resources_ : nullptr; }

private:
    bool initialized_ = false;
    QMap<QString, void*> services_;
    wizard::ILogger* logger_;
    IResourceManager* resources_;
};
