#pragma once
// The host context: the one object through which the properties host shares its logger, configuration,
// resources and named helpers with the components it creates and the plug-ins it loads. Every component
// keeps a pointer to it and never deletes it; the host's context outlives them all. The operations keep this
// order: the plug-ins call them on the host's object.
#include <QString>

namespace quillonUI1 {
class ILogger;
}
class IAppConfigManager;
class IResourceManager;

class ITransversalServicesProvider {
public:
    // Frees the helper registry; deletes no helper and none of the services.
    virtual ~ITransversalServicesProvider() = default;

    virtual bool Initialize() = 0;

    // False before Initialize or when the name is taken (the object stays the caller's).
    virtual bool RegisterHelper(const QString& name, void* helper) = 0;
    // False before Initialize or when the name is not registered; the object is not deleted.
    virtual bool UnregisterHelper(const QString& name) = 0;
    // The object registered under the name (compared exactly), null before Initialize or when none; the caller
    // converts it to the interface that belongs to the name ("PrinterItemHelper", "PrinterUserRightHelper",
    // "SettingsTranslationHelper", "WaitDialogHelper").
    virtual void* GetHelper(const QString& name) = 0;

    // Null before Initialize; the logger may be null also afterwards (then nothing is logged).
    virtual quillonUI1::ILogger* GetLogger() = 0;
    virtual IAppConfigManager* GetAppConfigManager() = 0;
    virtual IResourceManager* GetResourceManager() = 0;
};
