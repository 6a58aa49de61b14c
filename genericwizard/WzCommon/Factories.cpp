/*
 * Creates the concrete objects behind the framework's interfaces, so that callers need not include
 * their classes. Each Build uses non-throwing new and wraps the result at once in a unique_ptr,
 * which turns a failed allocation into null; callers must test for it. No Build calls Open or
 * Initialize, so that step remains with the caller. Resource managers are built before the
 * services provider and wait dialog manager that take a pointer to them.
 */
#include "Factories.h"

#include "ILogger.h"
#include "PortmemCommLayer.h"
#include "QLComGlobal.h"
#include "QLSCommLayer.h"
#include "ResourceManager.h"
#include "TransversalServicesProvider.h"
#include "WizardWaitDialog.h"

#include <new>

namespace wizard {

std::unique_ptr<IMCommLayer> FactoryCommLayer::Build(ILogger* logger, int type, const QString& printerName,
                                                     int32_t withSession, int32_t ownerWord1, int32_t ownerWord2,
                                                     int32_t statusArgument1, int32_t statusArgument2) {
    if (type == kCommLayerPortmem) {
        // The nothrow form covers only the allocation of the object; an exception from the
        // constructor would still reach the caller.
        std::unique_ptr<IMCommLayer> layer(new (std::nothrow) PortmemCommLayer(logger, nullptr, 0));
        if (layer && logger) {
            logger->Log(u"[%s] [FactoryCommLayer] [PortmemCommLayer] {%s}", kLevelDebug,
                        u"wizard::FactoryCommLayer::Build");
        }
        return layer;
    }
    if (type == kCommLayerCentre) {
        // Five neighbouring arguments are int32_t, so a swapped pair compiles without complaint;
        // keep the constructor's order.
        std::unique_ptr<IMCommLayer> layer(new (std::nothrow) QLSCommLayer(
            logger, printerName, withSession, ownerWord1, ownerWord2, statusArgument1, statusArgument2));
        if (layer && logger) {
            logger->Log(u"[%s] [FactoryCommLayer] [QLSCommLayer] {%s}", kLevelDebug,
                        u"wizard::FactoryCommLayer::Build");
        }
        return layer;
    }
    // An unknown type, such as 2, ends here without a log line, so the null result is the only
    // sign.
    return nullptr;
}

std::unique_ptr<IQLComGlobal> FactoryQLComGlobal::Build(ILogger* logger) {
    // This line is written before the allocation, unlike those of the communication layers, so it
    // does not prove that an object was made.
    if (logger) {
        logger->Log(u"[%s] Building QLComGlobal {%s}", kLevelInfo, u"wizard::FactoryQLComGlobal::Build");
    }
    return std::unique_ptr<IQLComGlobal>(new (std::nothrow) QLComGlobal(logger));
}

} // namespace wizard

std::unique_ptr<IResourceManager>
FactoryResourceManager::Build(wizard::ILogger* logger, const QString& baseDir, const QString& imageListFile,
                              const QString& htmlRoot, const QString& htmlListFile, const QString& messagePattern,
                              const QString& fallbackLanguage, const QString& currentLanguage,
                              const QStringList& rightToLeftLanguages) {
    // Seven QString arguments follow one another here, and the compiler cannot notice if two
    // change places.
    return std::unique_ptr<IResourceManager>(
        new (std::nothrow) ResourceManager(logger, baseDir, imageListFile, htmlRoot, htmlListFile, messagePattern,
                                           fallbackLanguage, currentLanguage, rightToLeftLanguages));
}

// resources is passed as a plain pointer and stays the caller's, so it must live as long as the
// provider uses it.
std::unique_ptr<ITransversalServicesProvider> FactoryTransversalServicesProvider::Build(wizard::ILogger* logger,
                                                                                        IResourceManager* resources) {
    return std::unique_ptr<ITransversalServicesProvider>(new (std::nothrow)
                                                             TransversalServicesProvider(logger, resources));
}

std::unique_ptr<IWaitDialogHelperManager> FactoryWaitDialogHelperManager::Build(wizard::ILogger* logger,
                                                                                IResourceManager* resources,
                                                                                const QStringList& parameterNames,
                                                                                const QStringList& parameterValues,
                                                                                QWidget* parent) {
    // The host that gives the manager its logger and resources is a temporary, and the options are
    // the defaults; callers can vary only the parameter lists and the parent.
    return std::unique_ptr<IWaitDialogHelperManager>(new (std::nothrow) WaitDialogHelperManager(
        WizardWaitDialogHost(logger, resources), parameterNames, parameterValues, parent, WizardWaitDialogOptions()));
}
