// The settings library's C interface: argument checks and refusals, then the handle's setting manager.
#include "KyvSetting.h"

#include "KyvSettingLog.h"
#include "SettingManager/SettingManager.h"

#include <new>

using KyvSettingInternal::SettingManager;

namespace {

// Edited by hand together with kLibraryVersion: KyvSetting_GetVersion returns that text and
// KyvSetting_GetVersionW this one.
constexpr char16_t kVersionW[] = u"3.20.0.254";
static_assert(sizeof(kVersionW) / sizeof(kVersionW[0]) == sizeof(KyvSettingInternal::kLibraryVersion),
              "the two version texts match");

// Runs a call into the handle; an exception (memory running out) never crosses the interface: it is logged
// and answered with the failure result.
template <typename Result, typename Body> Result Guarded(const char* function, Result failure, Body body) {
    // Result is deduced from the failure argument alone, not from the body. That is why callers
    // returning text pass static_cast<const char*>(nullptr): a bare nullptr would make Result
    // std::nullptr_t, and the body's pointer could not be returned.
    try {
        return body();
    } catch (...) {
        // The message is the same whatever type was thrown; only the function name tells the log
        // entries apart.
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, nullptr, "%S failed : out of memory", function);
        return failure;
    }
}

// The variant for calls without a result: Guarded needs a failure value to return, and void has
// none. The caller cannot see that the body was cut short; only the log shows it.
template <typename Body> void GuardedVoid(const char* function, Body body) {
    try {
        body();
    } catch (...) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, nullptr, "%S failed : out of memory", function);
    }
}

} // namespace

// A refusal: a null handle or text argument, logged with the function's name.
#define KYVSETTING_REFUSE_IF(condition, function, result)                                                              \
    if (condition) {                                                                                                   \
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, nullptr, function " failed : null parameter");                               \
        return result;                                                                                                 \
    }

extern "C" {

KYVSETTING_API const char* KyvSetting_GetVersion(void) {
    return KyvSettingInternal::kLibraryVersion;
}

KYVSETTING_API const char16_t* KyvSetting_GetVersionW(void) {
    return kVersionW;
}

// Does not go through Guarded, because a failure here must also delete the half-built manager. The
// device pointer is cast straight back from void*, which adjusts nothing: a caller holding a
// derived class must convert it to IKyvMclInterface* before passing it, or the calls through it
// would use a wrong address.
KYVSETTING_API KyvSettingHandle KyvSetting_Create(const char* connectors, const char16_t* printerName,
                                                  const char16_t* modelName, const char16_t* modelsFolder,
                                                  void* device) {
    // Tested without the refusal macro, so nothing is logged. A null connectors text or a null
    // device passes this test.
    if (printerName == nullptr || modelName == nullptr || modelsFolder == nullptr) {
        return nullptr;
    }
    // Declared outside the try so that the clean-up below can reach it. If the constructor throws,
    // new frees the memory itself and the pointer is still null.
    SettingManager* manager = nullptr;
    try {
        // A missing description is an empty one: it builds nothing and the handle is refused.
        manager = new SettingManager(connectors != nullptr ? connectors : "", printerName, modelName, modelsFolder,
                                     static_cast<IKyvMclInterface*>(device));
        // Ownership passes to the caller only here. A false result leaves the try block and takes
        // the same path as an exception.
        if (manager->Initialize()) {
            return manager;
        }
    } catch (const std::exception&) {
    }
    KYVSETTING_LOG(KYVBASE_LOG_ERROR, nullptr, "KyvSetting_Create failed : initialisation");
    // Deletes the manager whose Initialize failed or threw; after a throwing constructor the
    // pointer is null and this does nothing.
    delete manager;
    return nullptr;
}

// The delete needs the complete SettingManager type, which its header gives here; the public
// header only declares the class.
KYVSETTING_API void KyvSetting_Delete(KyvSettingHandle handle) {
    delete handle;
}

KYVSETTING_API int KyvSetting_GetCollectionSize(KyvSettingHandle handle) {
    // The macro expands to a whole if statement with its return, so no semicolon follows. The
    // function name must be a string literal, as it is joined to " failed : null parameter" at
    // compile time.
    KYVSETTING_REFUSE_IF(handle == nullptr, "KyvSetting_GetCollectionSize", 0)
    return Guarded("KyvSetting_GetCollectionSize", 0, [&] { return handle->GetCollectionSize(); });
}

// The index is handed on unchecked; the range is the manager's concern.
KYVSETTING_API const char* KyvSetting_GetSettingKey(KyvSettingHandle handle, int index) {
    KYVSETTING_REFUSE_IF(handle == nullptr, "KyvSetting_GetSettingKey", nullptr)
    return Guarded("KyvSetting_GetSettingKey", static_cast<const char*>(nullptr),
                   [&] { return handle->GetSettingKey(index); });
}

// 0 stands for an absent key as well as for a refusal or an exception; only the last two are
// logged here.
KYVSETTING_API int KyvSetting_ContainsKey(KyvSettingHandle handle, const char* key) {
    KYVSETTING_REFUSE_IF(handle == nullptr || key == nullptr, "KyvSetting_ContainsKey", 0)
    return Guarded("KyvSetting_ContainsKey", 0, [&] { return handle->ContainsKey(key) ? 1 : 0; });
}

// Null has several causes: a refusal, an exception, or an unknown, disabled or unbound key.
// KyvSetting_ContainsKey, KyvSetting_IsEnable and KyvSetting_IsBound tell the last three apart.
KYVSETTING_API const char* KyvSetting_GetValue(KyvSettingHandle handle, const char* key) {
    KYVSETTING_REFUSE_IF(handle == nullptr || key == nullptr, "KyvSetting_GetValue", nullptr)
    return Guarded("KyvSetting_GetValue", static_cast<const char*>(nullptr), [&] { return handle->GetValue(key); });
}

KYVSETTING_API const char* KyvSetting_GetDefaultValue(KyvSettingHandle handle, const char* key) {
    KYVSETTING_REFUSE_IF(handle == nullptr || key == nullptr, "KyvSetting_GetDefaultValue", nullptr)
    return Guarded("KyvSetting_GetDefaultValue", static_cast<const char*>(nullptr),
                   [&] { return handle->GetDefaultValue(key); });
}

KYVSETTING_API const char* KyvSetting_GetAllowedValues(KyvSettingHandle handle, const char* key) {
    KYVSETTING_REFUSE_IF(handle == nullptr || key == nullptr, "KyvSetting_GetAllowedValues", nullptr)
    return Guarded("KyvSetting_GetAllowedValues", static_cast<const char*>(nullptr),
                   [&] { return handle->GetAllowedValues(key); });
}

KYVSETTING_API const char* KyvSetting_GetCompatibilityDescription(KyvSettingHandle handle, const char* key) {
    KYVSETTING_REFUSE_IF(handle == nullptr || key == nullptr, "KyvSetting_GetCompatibilityDescription", nullptr)
    return Guarded("KyvSetting_GetCompatibilityDescription", static_cast<const char*>(nullptr),
                   [&] { return handle->GetCompatibilityDescription(key); });
}

KYVSETTING_API int KyvSetting_IsEnable(KyvSettingHandle handle, const char* key) {
    KYVSETTING_REFUSE_IF(handle == nullptr || key == nullptr, "KyvSetting_IsEnable", 0)
    return Guarded("KyvSetting_IsEnable", 0, [&] { return handle->IsEnable(key) ? 1 : 0; });
}

KYVSETTING_API int KyvSetting_IsBound(KyvSettingHandle handle, const char* key) {
    KYVSETTING_REFUSE_IF(handle == nullptr || key == nullptr, "KyvSetting_IsBound", 0)
    return Guarded("KyvSetting_IsBound", 0, [&] { return handle->IsBound(key) ? 1 : 0; });
}

KYVSETTING_API void KyvSetting_Unbind(KyvSettingHandle handle, const char* key) {
    // The empty third argument turns the macro's return into a plain "return ;", as a void
    // function needs.
    KYVSETTING_REFUSE_IF(handle == nullptr || key == nullptr, "KyvSetting_Unbind", )
    GuardedVoid("KyvSetting_Unbind", [&] { handle->Unbind(key); });
}

// Only a null value is refused here; an empty text goes on to the manager's validation. The false
// marks a new value to store, as opposed to KyvSetting_PushValue, which calls the same method with
// true.
KYVSETTING_API int KyvSetting_SetValue(KyvSettingHandle handle, const char* key, const char* value) {
    KYVSETTING_REFUSE_IF(handle == nullptr || key == nullptr || value == nullptr, "KyvSetting_SetValue", 0)
    return Guarded("KyvSetting_SetValue", 0, [&] { return handle->SetValue(key, value, false) ? 1 : 0; });
}

KYVSETTING_API int KyvSetting_Pull(KyvSettingHandle handle) {
    KYVSETTING_REFUSE_IF(handle == nullptr, "KyvSetting_Pull", 0)
    return Guarded("KyvSetting_Pull", 0, [&] { return handle->Pull() ? 1 : 0; });
}

KYVSETTING_API int KyvSetting_Push(KyvSettingHandle handle) {
    KYVSETTING_REFUSE_IF(handle == nullptr, "KyvSetting_Push", 0)
    return Guarded("KyvSetting_Push", 0, [&] { return handle->Push() ? 1 : 0; });
}

// Shares the manager's SetValue: the true asks for the current value to be written, so the empty
// string only fills the parameter and is not a new value.
KYVSETTING_API int KyvSetting_PushValue(KyvSettingHandle handle, const char* key) {
    KYVSETTING_REFUSE_IF(handle == nullptr || key == nullptr, "KyvSetting_PushValue", 0)
    return Guarded("KyvSetting_PushValue", 0, [&] { return handle->SetValue(key, std::string(), true) ? 1 : 0; });
}

KYVSETTING_API void KyvSetting_ResetToFactorySetting(KyvSettingHandle handle) {
    KYVSETTING_REFUSE_IF(handle == nullptr, "KyvSetting_ResetToFactorySetting", )
    GuardedVoid("KyvSetting_ResetToFactorySetting", [&] { handle->ResetToDefault(); });
}

// To compare two profiles, copy the first text before the second call, which ends its validity.
KYVSETTING_API const char* KyvSetting_SaveProfile(KyvSettingHandle handle) {
    KYVSETTING_REFUSE_IF(handle == nullptr, "KyvSetting_SaveProfile", nullptr)
    return Guarded("KyvSetting_SaveProfile", static_cast<const char*>(nullptr), [&] { return handle->SaveProfile(); });
}

KYVSETTING_API const char* KyvSetting_SaveReaderFormattedProfile(KyvSettingHandle handle) {
    KYVSETTING_REFUSE_IF(handle == nullptr, "KyvSetting_SaveReaderFormattedProfile", nullptr)
    return Guarded("KyvSetting_SaveReaderFormattedProfile", static_cast<const char*>(nullptr),
                   [&] { return handle->SaveReaderFormattedProfile(); });
}

// A result of 1 does not mean that every value was taken, since refused ones are skipped.
KYVSETTING_API int KyvSetting_LoadProfile(KyvSettingHandle handle, const char* profile) {
    KYVSETTING_REFUSE_IF(handle == nullptr || profile == nullptr, "KyvSetting_LoadProfile", 0)
    return Guarded("KyvSetting_LoadProfile", 0, [&] { return handle->LoadProfile(profile) ? 1 : 0; });
}

// The choice decides where KyvSetting_Push, KyvSetting_PushValue and, in full-sync mode,
// KyvSetting_SetValue write.
KYVSETTING_API int KyvSetting_SelectWriter(KyvSettingHandle handle, const char* name) {
    KYVSETTING_REFUSE_IF(handle == nullptr || name == nullptr, "KyvSetting_SelectWriter", 0)
    return Guarded("KyvSetting_SelectWriter", 0, [&] { return handle->SelectWriter(name) ? 1 : 0; });
}

// The choice decides the source of KyvSetting_Pull and of full-sync reads, and the vocabulary of
// KyvSetting_SaveReaderFormattedProfile.
KYVSETTING_API int KyvSetting_SelectReader(KyvSettingHandle handle, const char* name) {
    KYVSETTING_REFUSE_IF(handle == nullptr || name == nullptr, "KyvSetting_SelectReader", 0)
    return Guarded("KyvSetting_SelectReader", 0, [&] { return handle->SelectReader(name) ? 1 : 0; });
}

KYVSETTING_API void KyvSetting_FullSyncMode(KyvSettingHandle handle, int flag) {
    KYVSETTING_REFUSE_IF(handle == nullptr, "KyvSetting_FullSyncMode", )
    GuardedVoid("KyvSetting_FullSyncMode", [&] { handle->SetFullSync(flag != 0); });
}

} // extern "C"
