// The base library's C interface and its process-wide state: one logger and one configuration map, created
// when the library is loaded and destroyed when it is unloaded.
#include "KyvBase.h"

#include "KyvBaseInternal/Base64.h"
#include "KyvBaseInternal/ConfigurationMap.h"
#include "KyvBaseInternal/Logger.h"
#include "criticalsection/AutoCriticalSection.h"
#include "criticalsection/CriticalSection.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <memory>

using KyvBaseInternal::Base64;
using KyvBaseInternal::ConfigurationMap;
using KyvBaseInternal::Logger;

namespace {

constexpr const char kVersion[] = "3.19.0.218";
constexpr const char16_t kVersionW[] = u"3.19.0.218";

// The state the functions read is constant-initialised and trivially destructible, so it is valid before any
// other initialisation of the library runs and after every destruction (a late message then finds it stopped).
std::atomic<Logger*> g_logger{nullptr};
std::atomic<ConfigurationMap*> g_config{nullptr};
int g_startCount = 0;

bool Start(criticalsection::CriticalSection& lock) {
    criticalsection::AutoCriticalSection guard(&lock);
    if (g_logger.load() != nullptr || g_config.load() != nullptr) {
        ++g_startCount;
        return true;
    }
    Logger* logger = new (std::nothrow) Logger();
    std::unique_ptr<ConfigurationMap> config;
    if (logger != nullptr) {
        config = ConfigurationMap::LoadFile(ConfigurationMap::kFileName);
    }
    if (logger == nullptr || config == nullptr) {
        delete logger;
        return false;
    }
    g_config.store(config.release());
    g_logger.store(logger);
    ++g_startCount;
    return true;
}

void Stop(criticalsection::CriticalSection& lock) {
    criticalsection::AutoCriticalSection guard(&lock);
    if (g_logger.load() == nullptr || g_config.load() == nullptr) {
        return;
    }
    if (--g_startCount == 0) {
        delete g_logger.exchange(nullptr);
        delete g_config.exchange(nullptr);
    }
}

// Load and unload of the library: the one object of the library's static data. Its lock, which guards start
// and stop, is made before the start that the load runs and goes after the stop that the unload runs. A start
// that fails (memory) leaves the library stopped: every function then answers with its defaults.
class Library {
public:
    Library() { Start(lock_); }
    ~Library() { Stop(lock_); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

private:
    criticalsection::CriticalSection lock_;
};

Library g_library;

int ToIntSize(uint64_t size) {
    return size <= static_cast<uint64_t>(INT_MAX) ? static_cast<int>(size) : -1;
}

} // namespace

extern "C" {

const char* KyvBase_GetVersion(void) {
    return kVersion;
}

const char16_t* KyvBase_GetVersionW(void) {
    return kVersionW;
}

const char* KyvBase_GetConfig(const char* key, const char* defaultValue) {
    ConfigurationMap* config = g_config.load();
    return config != nullptr ? config->Get(key, defaultValue) : defaultValue;
}

unsigned KyvBase_GetConfigUInt(const char* key, unsigned defaultValue) {
    ConfigurationMap* config = g_config.load();
    return config != nullptr ? config->GetUInt(key, defaultValue) : defaultValue;
}

void KyvBase_SetLogger(KyvBase_LogCallback callback) {
    if (Logger* logger = g_logger.load()) {
        logger->SetCallback(callback);
    }
}

void KyvBase_EnableLog(int level) {
    if (Logger* logger = g_logger.load()) {
        logger->SetThreshold(level);
    }
}

void KyvBase_DisableLog(void) {
    if (Logger* logger = g_logger.load()) {
        logger->SetThreshold(KYVBASE_LOG_OFF);
    }
}

int KyvBase_PrintLog(int level, const char16_t* format, ...) {
    Logger* logger = g_logger.load();
    if (logger == nullptr) {
        return 0;
    }
    if (level <= logger->Threshold()) {
        va_list args;
        va_start(args, format);
        bool written = Logger::WriteLine(level, format, args);
        va_end(args);
        if (!written) {
            return 1; // out of memory: the message is dropped, the callback too
        }
    }
    if (KyvBase_LogCallback callback = logger->Callback()) {
        va_list args;
        va_start(args, format);
        callback(level, format, args);
        va_end(args);
    }
    return 1;
}

void KyvBase_EncodeBinary(const unsigned char* data, unsigned length, char** buffer, int* size) {
    if (size == nullptr) {
        return;
    }
    int needed = ToIntSize(Base64::EncodedLength(length) + 1);
    if (buffer == nullptr) {
        *size = needed;
        return;
    }
    if (*buffer == nullptr || needed < 0) {
        return;
    }
    std::string text;
    try {
        text = Base64::Encode(data, data != nullptr ? length : 0);
    } catch (const std::bad_alloc&) {
        return;
    }
    std::memcpy(*buffer, text.c_str(), text.size() + 1);
    *size = static_cast<int>(text.size() + 1);
}

void KyvBase_DecodeBinary(const char* text, unsigned char** buffer, int* size) {
    if (size == nullptr) {
        return;
    }
    if (buffer == nullptr) {
        *size = ToIntSize(Base64::DecodedBound(text != nullptr ? std::strlen(text) : 0));
        return;
    }
    if (*buffer == nullptr) {
        return;
    }
    std::vector<uint8_t> bytes;
    try {
        bytes = Base64::Decode(text);
    } catch (const std::bad_alloc&) {
        return;
    }
    if (!bytes.empty()) {
        std::memcpy(*buffer, bytes.data(), bytes.size());
    }
    *size = static_cast<int>(bytes.size());
}

} // extern "C"
