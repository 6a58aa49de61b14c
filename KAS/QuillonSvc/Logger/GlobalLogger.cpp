/*
 * Keeps one process-wide logger pointer in an atomic, so threads may read and replace it
 * concurrently.
 */
#include "Logger/GlobalLogger.h"

#include <atomic>

namespace quillon {

namespace {
std::atomic<ILogger*> g_logger{nullptr};
}

ILogger* GlobalLogger() {
    return g_logger.load();
}

void SetGlobalLogger(ILogger* logger) {
    g_logger.store(logger);
}

} // namespace quillon
