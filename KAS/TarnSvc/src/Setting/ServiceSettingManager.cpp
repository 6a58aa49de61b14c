/*
 * Keeps the open settings sessions, each pairing a named context with a KyvSetting handle.
 * BeginSession finds the printer's driver, creates the handle and stores the session; EndSession
 * deletes both. Set, Get, Import and Export go through RunOnSession, which finds and locks the
 * session before running the operation's body. The manager's lock_ guards the session map and the
 * initialised flag, and Initialize has to succeed before sessions can be used. Set, Get and Export
 * also need the session's latest import to have succeeded.
 */
#include "ServiceSettingManager.h"

#include "../../Include/PrintLog.h"
#include "RpcNames.h"
#include "SettingContextManager.h"
#include "TarnKeys.h"

#include "KyvSetting.h"

#include "platform/PrinterApi.h"
#include "platform/Text.h"

#include <cstdio>
#include <new>
#include <vector>

namespace Tarn {

namespace {

constexpr const char* kCodeGetError = "1400";
constexpr const char* kCodeSetError = "1401";
constexpr const char* kCodeImportError = "1402";
constexpr const char* kCodeExportError = "1403";
constexpr const char* kCodeInvalidSession = "1500";
constexpr const char* kCodeSessionBusy = "1501";
constexpr const char* kCodeImportNotDone = "1502";
constexpr const char* kOk = "OK";
constexpr const char* kContextDevice = "device";
constexpr const char* kContextSessionName = "sessionname";

// The session counter of the process: incremented before use, back to 1 after the last 6-digit value.
constexpr unsigned kLastSessionNumber = 999999;
std::mutex g_sessionCounterLock; // the counter is shared by every manager of the process
unsigned g_sessionCounter = 0;

KyvSettingHandle HandleOf(const ISettingContextManager* context) {
    return static_cast<KyvSettingHandle>(context->GetSettingHandle());
}

// The word that the log lines give a kind of import or export.
const char16_t* KindWord(int kind) {
    switch (kind) {
    case IServiceSettingManager::kKindXml:
        return u"xml";
    case IServiceSettingManager::kKindDefault:
        return u"default";
    case IServiceSettingManager::kKindPrinter:
        return u"printer";
    case IServiceSettingManager::kKindText:
        return u"text";
    default:
        return u"unknown";
    }
}

// The detail of a log line that names the kind: " [xml]" and so on.
std::u16string KindDetail(int kind) {
    return std::u16string(u" [") + KindWord(kind) + u"]";
}

// The format puts no space before the detail, so the detail brings its own: u" [xml] [fail]" gives
// "[Import] [xml] [fail]".
void LogSessionLine(const char16_t* operation, const std::u16string& detail, const ISettingContextManager* context) {
    PrintLog(kLogDebug, u"[ThreadID: %d] [ServiceSettingManager] [%s]%s [sessionid: %S] [device: %S]",
             CurrentThreadId(), operation, detail, context->GetSessionName(), context->GetDevice());
}

// Releases the session's own lock when the operation ends, however it ends.
class SessionUnlock {
public:
    explicit SessionUnlock(ISettingContextManager* context) : context_(context) {}
    ~SessionUnlock() {
        if (context_ != nullptr) {
            context_->Unlock();
        }
    }
    // A copy would unlock the same session a second time.
    SessionUnlock(const SessionUnlock&) = delete;
    SessionUnlock& operator=(const SessionUnlock&) = delete;

private:
    ISettingContextManager* context_;
};

} // namespace

// Replaces the first "%d" only: "Drv%dName" with 2 becomes "Drv2Name". A pattern without it comes
// back unchanged and so names the same key for every n.
std::string SettingDriverKey(const char* pattern, unsigned n) {
    std::string key(pattern);
    const size_t at = key.find("%d");
    if (at != std::string::npos) {
        key.replace(at, 2, std::to_string(n));
    }
    return key;
}

std::unique_ptr<IServiceSettingManager> ServiceSettingManager::Create(const ConfigList& names,
                                                                      const ConfigList& values) {
    // The constructor copies strings and fills a map, so the catch covers those allocations as
    // well as that of the object itself.
    try {
        return std::unique_ptr<IServiceSettingManager>(new ServiceSettingManager(names, values));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Only reads the configuration; whether it is sufficient is decided later, in Initialize.
ServiceSettingManager::ServiceSettingManager(const ConfigList& names, const ConfigList& values) {
    modelPath_ = ConfigText(names, values, kKeySettingModelPathName, "");
    unsigned driverCount = ConfigUInt32(names, values, kKeySettingDrvNb, 0);
    // Limits the loop below, which would otherwise run as often as the configured number says.
    if (driverCount > kMaxSettingDrivers) {
        driverCount = kMaxSettingDrivers;
    }
    // Driver keys are numbered from 1: a count of 2 reads the entries 1 and 2.
    for (unsigned n = 1; n <= driverCount; ++n) {
        const std::string driver =
            ConfigText(names, values, SettingDriverKey(kKeySettingDrvName, n), kDefaultSettingDrvName);
        // When two entries give the same driver name, or both fall back to the default name, the
        // later one replaces the earlier.
        driverModels_[driver] = ConfigText(names, values, SettingDriverKey(kKeySettingDrvModelName, n), "");
    }
    connectors_ = ConfigText(names, values, kKeySettingConnectors, "");
    writerSelection_ = ConfigText(names, values, kKeySettingSelectWriter, "");
    readerSelection_ = ConfigText(names, values, kKeySettingSelectReader, "");
}

// Deletes the handles of sessions that were never ended. Ended ones have already left the map, so
// no handle is deleted twice.
ServiceSettingManager::~ServiceSettingManager() {
    std::lock_guard<std::mutex> guard(lock_);
    if (initialised_ != 0) {
        for (auto& entry : sessions_) {
            KyvSetting_Delete(HandleOf(entry.second.get()));
        }
    }
    sessions_.clear();
}

bool ServiceSettingManager::Initialize() {
    std::lock_guard<std::mutex> guard(lock_);
    // A second call also returns false and leaves the manager initialised. The model path and the
    // driver list may be empty, but these three settings may not.
    if (initialised_ != 0 || connectors_.empty() || writerSelection_.empty() || readerSelection_.empty()) {
        return false;
    }
    initialised_ = 1;
    return true;
}

std::string ServiceSettingManager::SessionName(unsigned n) {
    char text[16];
    // Pads to six digits, so 42 gives "SET000042"; the largest number needs 10 bytes with its
    // terminator.
    std::snprintf(text, sizeof(text), "SET%06u", n);
    return text;
}

// The caller holds lock_, which protects the search in sessions_. The counter lock is taken inside
// it, and that order must be kept everywhere to avoid a deadlock.
std::string ServiceSettingManager::NextSessionNameNoLock() {
    // After the counter wraps, a name still held by an open session is skipped.
    std::lock_guard<std::mutex> counterGuard(g_sessionCounterLock);
    // Tries each number once at most; if all 999999 names are in use, the empty result tells
    // BeginSession to give up.
    for (unsigned tries = 0; tries < kLastSessionNumber; ++tries) {
        // 999999 is followed by 1, so 0 is never handed out.
        g_sessionCounter = g_sessionCounter >= kLastSessionNumber ? 1 : g_sessionCounter + 1;
        std::string name = SessionName(g_sessionCounter);
        if (sessions_.find(name) == sessions_.end()) {
            return name;
        }
    }
    return std::string();
}

// Fetches the driver name of a printer, and returns false if the printer cannot be opened, its
// record cannot be read or the name is empty. The driver string is written only on success.
bool ServiceSettingManager::ReadDriverName(const std::string& device, std::string* driver) {
    const std::u16string name = platform::Utf8ToUtf16(device);
    platform::PRINTER_DEFAULTSW defaults = {nullptr, nullptr, platform::PRINTER_ACCESS_USE};
    platform::PrinterHandle printer = nullptr;
    if (!platform::OpenPrinterW(name.c_str(), &printer, &defaults)) {
        return false;
    }
    uint32_t needed = 0;
    // Asks for the size only: with no buffer the call is expected to fail but to set needed, hence
    // its result is not examined.
    platform::GetPrinterW(printer, 2, nullptr, 0, &needed);
    bool found = false;
    // Also covers a size query that left needed at 0. The buffer size is then rounded up to whole
    // words: 301 bytes take 38 words, or 304 bytes.
    if (needed >= sizeof(platform::PRINTER_INFO_2W)) {
        // Held as 64-bit words so that the record at the start of the buffer is aligned.
        std::vector<uint64_t> buffer((needed + sizeof(uint64_t) - 1) / sizeof(uint64_t));
        uint8_t* bytes = reinterpret_cast<uint8_t*>(buffer.data());
        if (platform::GetPrinterW(printer, 2, bytes, needed, &needed)) {
            const auto* info = reinterpret_cast<const platform::PRINTER_INFO_2W*>(bytes);
            // The name pointer leads into the buffer's data, so the text is converted while the
            // buffer still exists.
            if (info->pDriverName != nullptr && info->pDriverName[0] != 0) {
                *driver = platform::Utf16ToUtf8(info->pDriverName);
                found = true;
            }
        }
    }
    platform::ClosePrinter(printer);
    return found;
}

// Opens a session for a printer and returns its name in out. Until the session is stored, the new
// handle belongs to this method, which has to delete it on failure.
std::string ServiceSettingManager::BeginSession(const std::string& device, std::string& out) {
    std::lock_guard<std::mutex> guard(lock_);
    if (initialised_ == 0) {
        return kCodeInternalError;
    }
    out.clear();
    std::string driver;
    if (!ReadDriverName(device, &driver)) {
        PrintLog(kLogDebug, u"[ThreadID: %d] [ServiceSettingManager] [BeginSession] [fail] [device: %S]",
                 CurrentThreadId(), device);
        return kCodeInternalError;
    }
    auto model = driverModels_.find(driver);
    // A driver without a configured model is no error; the handle is then created with an empty
    // model name.
    const std::string modelName = model != driverModels_.end() ? model->second : std::string();
    const std::u16string printerName = platform::Utf8ToUtf16(device);
    const std::u16string modelFolderName = platform::Utf8ToUtf16(modelName);
    const std::u16string modelPath = platform::Utf8ToUtf16(modelPath_);
    KyvSettingHandle handle = KyvSetting_Create(connectors_.c_str(), printerName.c_str(), modelFolderName.c_str(),
                                                modelPath.c_str(), nullptr);
    if (handle == nullptr) {
        PrintLog(kLogDebug, u"[ThreadID: %d] [ServiceSettingManager] [BeginSession] [fail] [device: %S] [driver: %S]",
                 CurrentThreadId(), device, driver);
        return kCodeInternalError;
    }
    KyvSetting_SelectWriter(handle, writerSelection_.c_str());
    KyvSetting_SelectReader(handle, readerSelection_.c_str());
    const std::string session = NextSessionNameNoLock();
    std::unique_ptr<ISettingContextManager> context;
    try {
        // With no free session name nothing is stored, and the check after the try block cleans
        // up.
        if (!session.empty()) {
            context =
                std::make_unique<SettingContextManager>(std::vector<std::string>{kContextDevice, kContextSessionName},
                                                        std::vector<std::string>{device, session});
            context->SetSettingHandle(handle);
            sessions_.emplace(session, std::move(context));
        }
    } catch (const std::bad_alloc&) {
        // Drops a context that was built but not stored; the method then goes on to the check
        // below instead of letting the exception out.
        context.reset();
    }
    // Looking the name up again shows whether the store worked, whichever allocation failed before
    // it.
    auto stored = sessions_.find(session);
    if (session.empty() || stored == sessions_.end()) {
        // No stored session refers to the handle, so neither EndSession nor the destructor would
        // ever delete it.
        KyvSetting_Delete(handle);
        return kCodeInternalError;
    }
    out = session;
    LogSessionLine(u"BeginSession", u"", stored->second.get());
    return kCodeSuccess;
}

// On success the session's own lock is held and the caller has to release it. On failure *context
// is not set and nothing is locked. The caller must hold lock_, which keeps the found entry in the
// map.
std::string ServiceSettingManager::LockSessionNoLock(const std::string& session, ISettingContextManager** context) {
    auto found = sessions_.find(session);
    if (found == sessions_.end()) {
        return kCodeInvalidSession;
    }
    // Does not wait: a session whose lock is already taken is reported as busy at once.
    if (!found->second->TryLock()) {
        return kCodeSessionBusy;
    }
    *context = found->second.get();
    return kCodeSuccess;
}

std::string ServiceSettingManager::OpenSessionNoLock(const std::string& session, std::string& out,
                                                     ISettingContextManager** context) {
    if (initialised_ == 0) {
        return kCodeInternalError;
    }
    // Clears text from an earlier call, so a refused session leaves out empty; an uninitialised
    // manager returns before this and leaves it alone.
    out.clear();
    return LockSessionNoLock(session, context);
}

// Runs body with both lock_ and the session's lock held, so operations of one manager run one
// after the other, even on different sessions. A body must not call a method that takes lock_
// again, since the mutex is not recursive.
std::string ServiceSettingManager::RunOnSession(const std::string& session, bool needsImport, std::string& out,
                                                const std::function<std::string(ISettingContextManager*)>& body) {
    std::lock_guard<std::mutex> guard(lock_);
    ISettingContextManager* context = nullptr;
    const std::string code = OpenSessionNoLock(session, out, &context);
    if (code != kCodeSuccess) {
        return code;
    }
    // Declared after the guard and therefore destroyed first: the session is unlocked while lock_
    // still keeps its context from being erased.
    SessionUnlock unlock(context);
    if (needsImport && !context->IsImportDone()) {
        return kCodeImportNotDone;
    }
    return body(context);
}

// Needs no import, so a session can be ended right after it began. SessionUnlock is not used
// because the erase destroys the context, and its destructor would then unlock a dead object.
std::string ServiceSettingManager::EndSession(const std::string& session, std::string& out) {
    std::lock_guard<std::mutex> guard(lock_);
    ISettingContextManager* context = nullptr;
    const std::string code = OpenSessionNoLock(session, out, &context);
    if (code != kCodeSuccess) {
        return code;
    }
    out = kOk;
    KyvSetting_Delete(HandleOf(context));
    // The context outlives its handle for a few lines, so the stale pointer is cleared first.
    context->SetSettingHandle(nullptr);
    // Must come before the erase, because the line takes the session and device names from the
    // context.
    LogSessionLine(u"EndSession", u"", context);
    // The session's lock is released before its context is destroyed.
    context->Unlock();
    sessions_.erase(session);
    return kCodeSuccess;
}

std::string ServiceSettingManager::Set(const std::string& session, const std::string& data, std::string& out) {
    return RunOnSession(session, true, out, [&](ISettingContextManager* context) {
        LogSessionLine(u"Set", u"", context);
        // Exactly one "=": "k=" sets an empty value, "k" and "k=a=b" are refused.
        const size_t equal = data.find('=');
        const bool onePair = equal != std::string::npos && data.find('=', equal + 1) == std::string::npos;
        if (onePair) {
            // "k=v" splits into "k" and "v". The key is not checked for being empty: "=v" passes
            // an empty key on.
            const std::string key = data.substr(0, equal);
            const std::string value = data.substr(equal + 1);
            // Only a return of 1 counts as success; any other value ends in the same error as
            // malformed data.
            if (KyvSetting_SetValue(HandleOf(context), key.c_str(), value.c_str()) == 1) {
                out = kOk;
                return std::string(kCodeSuccess);
            }
        }
        LogSessionLine(u"Set", u" [fail]", context);
        return std::string(kCodeSetError);
    });
}

std::string ServiceSettingManager::Get(const std::string& session, const std::string& key, std::string& out) {
    return RunOnSession(session, true, out, [&](ISettingContextManager* context) {
        LogSessionLine(u"Get", u"", context);
        const char* value = KyvSetting_GetValue(HandleOf(context), key.c_str());
        if (value == nullptr) {
            return std::string(kCodeGetError);
        }
        // Copied while both locks are still held, before another operation can work on the handle.
        out = value;
        return std::string(kCodeSuccess);
    });
}

std::string ServiceSettingManager::Import(const std::string& session, int kind, const char* profile, std::string& out) {
    // An import may replace a session's settings whether or not it had one before.
    return RunOnSession(session, false, out, [&](ISettingContextManager* context) {
        const std::u16string word = KindDetail(kind);
        KyvSettingHandle handle = HandleOf(context);
        bool done = false;
        switch (kind) {
        case kKindXml:
            LogSessionLine(u"Import", word, context);
            // Without a profile the load is not tried and the import counts as failed.
            done = profile != nullptr && KyvSetting_LoadProfile(handle, profile) == 1;
            break;
        case kKindDefault:
            LogSessionLine(u"Import", word, context);
            KyvSetting_ResetToFactorySetting(handle);
            // No result is checked for the reset, so this kind always counts as done.
            done = true;
            break;
        case kKindPrinter:
            LogSessionLine(u"Import", word, context);
            done = KyvSetting_Pull(handle) == 1;
            break;
        // An unknown kind leaves done false: it gives kCodeImportError and also takes away the
        // effect of an earlier import.
        default:
            break;
        }
        std::string code = kCodeSuccess;
        if (done) {
            out = kOk;
        } else {
            LogSessionLine(u"Import", word + u" [fail]", context);
            code = kCodeImportError;
        }
        // A failed import leaves the session without an import until the next one succeeds.
        context->SetImportDone(done);
        return code;
    });
}

// Writes the settings to a profile text or to the printer, depending on kind. Each branch signals
// failure through a null text, so one check after the switch serves them all, including an unknown
// kind.
std::string ServiceSettingManager::Export(const std::string& session, int kind, std::string& out) {
    return RunOnSession(session, true, out, [&](ISettingContextManager* context) {
        const std::u16string word = KindDetail(kind);
        KyvSettingHandle handle = HandleOf(context);
        // The profile texts are the output; the printer target answers "OK".
        const char* text = nullptr;
        switch (kind) {
        case kKindXml:
            LogSessionLine(u"Export", word, context);
            text = KyvSetting_SaveProfile(handle);
            break;
        case kKindPrinter:
            LogSessionLine(u"Export", word, context);
            // Maps the numeric result to the convention of the other branches: 1 gives "OK",
            // anything else null.
            text = KyvSetting_Push(handle) == 1 ? kOk : nullptr;
            break;
        case kKindText:
            LogSessionLine(u"Export", word, context);
            text = KyvSetting_SaveReaderFormattedProfile(handle);
            break;
        default:
            break;
        }
        if (text == nullptr) {
            LogSessionLine(u"Export", word + u" [fail]", context);
            return std::string(kCodeExportError);
        }
        // An empty text is still a success; only null is an error.
        out = text;
        return std::string(kCodeSuccess);
    });
}

} // namespace Tarn
