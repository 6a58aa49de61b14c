/*
 * Builds the host context from borrowed pointers, which must outlive it. Construction accepts null
 * pointers; Initialize checks the configuration and resources, and until it succeeds the getters
 * return null.
 */
#include "TransversalServicesProvider.h"

#include "../Include/ILogger.h"

#include <new>

std::unique_ptr<ITransversalServicesProvider> FactoryTransversalServicesProvider::Build(quillonUI1::ILogger* logger,
                                                                                        IAppConfigManager* config,
                                                                                        IResourceManager* resources) {
    return std::unique_ptr<ITransversalServicesProvider>(new (std::nothrow)
                                                             TransversalServicesProvider(logger, config, resources));
}

TransversalServicesProvider::TransversalServicesProvider(quillonUI1::ILogger* logger, IAppConfigManager* config,
                                                         IResourceManager* resources)
    : logger_(logger), config_(config), resources_(resources), context_(qtkit::LogTarget::Of(logger)) {}

// The checked cast also gives null for a null context, so callers need to test only the result.
TransversalServicesProvider* TransversalServicesProvider::Of(ITransversalServicesProvider* context) {
    return dynamic_cast<TransversalServicesProvider*>(context);
}
