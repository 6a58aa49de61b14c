/*
 * Stores the two borrowed pointers and gives the context its log target.
 */
#include "TransversalServicesProvider.h"

#include "ILogger.h"

TransversalServicesProvider::TransversalServicesProvider(wizard::ILogger* logger, IResourceManager* resources)
    : logger_(logger), resources_(resources), context_(qtkit::LogTarget::Of(logger)) {}
