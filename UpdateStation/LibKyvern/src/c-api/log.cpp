/*
 * Passes the log level and log path on to the library's settings, logging each call before its
 * change takes effect.
 */
#include "c-api/kyvern.h"

#include "LogSettings.h"
#include "Logging.h"

extern "C" void kyvern_log_set_level(int level) {
    KYVLOG(kyvio::kLogDebug) << "kyvern_log_set_level(level=" << int32_t(level) << ")";
    kyvcore::setLibraryLogLevel(level);
}

extern "C" void kyvern_log_set_path(const char* path) {
    KYVLOG(kyvio::kLogDebug) << "kyvern_log_set_path(path=" << static_cast<const void*>(path) << ")";
    kyvcore::setLibraryLogPath(path);
}
