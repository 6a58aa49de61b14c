/*
 * Turns a behaviour item into a running manager: finds the plug-in, asks its root object for the
 * factory, completes the item's parameters and has the factory create the manager. Each step
 * depends on the one before, and the first failure ends the load with a short reason.
 */
#include "BehaviorLoader.h"

#include "IAppConfigManager.h"
#include "IBehaviorItemManager.h"
#include "IBehaviorManagerFactory.h"
#include "../Include/ILogger.h"
#include "../Include/ITransversalServicesProvider.h"
#include "../Include/LogLevel.h"
#include "platform/MachineRoot.h"

#include <QPluginLoader>

namespace behaviorloader {

QString PipeId(ITransversalServicesProvider* context) {
    IAppConfigManager* config = context->GetAppConfigManager();
    const QString configured = config->GetConfigValue(QStringLiteral("SPID"));
    return configured.isEmpty() ? config->GetProcessId() : configured;
}

bool Load(ITransversalServicesProvider* context, IBehaviorItemManager* item, IBehaviorManager*& manager,
          QString* reason) {
    manager = nullptr;
    auto fail = [reason](const char* why) {
        if (reason != nullptr) {
            *reason = QString::fromLatin1(why);
        }
        return false;
    };
    const QString path = QString::fromStdString(platform::ProgramFile(item->GetFile().toStdString()));
    QPluginLoader loader(path);
    QObject* root = loader.instance();
    if (root == nullptr) {
        if (quillonUI1::ILogger* logger = context->GetLogger()) {
            logger->Log(u"[%s] [BehaviorLoader] [Load] [%s: %s] {%s}", quillonUI1::kLevelError, path.toStdU16String(),
                        loader.errorString().toStdU16String(), u"behaviorloader::Load");
        }
        return fail("no plug-in");
    }
    auto* factory = qobject_cast<IBehaviorManagerFactory*>(root);
    if (factory == nullptr) {
        delete root;
        return fail("no factory");
    }
    // Added before create, which reads the item's parameter lists; added later, the pipe's root
    // and identifier would not reach the manager.
    item->SetParamList(QStringLiteral("PipeRoot"), QStringLiteral("SP"));
    item->SetParamList(QStringLiteral("PipeID"), PipeId(context));
    manager = factory->create(context, item->GetType(), item->GetParamNames(), item->GetParamValues());
    // The factory is no longer needed once create returns. Deleting it does not unload the
    // library, and neither does the end of the QPluginLoader, so the manager's code stays in
    // memory.
    delete root;
    if (manager == nullptr) {
        return fail("no manager");
    }
    if (!manager->Initialize()) {
        return fail("not initialised");
    }
    return true;
}

} // namespace behaviorloader
