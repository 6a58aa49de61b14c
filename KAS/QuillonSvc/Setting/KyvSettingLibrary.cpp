/*
 * Forwards each call to the KyvSetting C interface, passing strings as C pointers and turning its
 * non-zero results into true. The object keeps no state of its own: callers hold the opaque handle
 * that Create returns, and each later call casts it back to the library's type. ContainsKey,
 * IsEnable, GetValue and SetValue turn down a null handle themselves, while the other calls pass
 * it on as it is.
 */
#include "Setting/KyvSettingLibrary.h"

#include "KyvSetting.h"

namespace quillon {

void* KyvSettingLibrary::Create(const std::string& connectorsDescription, const std::u16string& printerName,
                                const std::u16string& modelName, const std::u16string& modelPath) {
    return KyvSetting_Create(connectorsDescription.c_str(), printerName.c_str(), modelName.c_str(), modelPath.c_str(),
                             nullptr);
}

void KyvSettingLibrary::Delete(void* handle) {
    KyvSetting_Delete(static_cast<KyvSettingHandle>(handle));
}

void KyvSettingLibrary::SelectWriter(void* handle, const std::string& connector) {
    KyvSetting_SelectWriter(static_cast<KyvSettingHandle>(handle), connector.c_str());
}

void KyvSettingLibrary::SelectReader(void* handle, const std::string& connector) {
    KyvSetting_SelectReader(static_cast<KyvSettingHandle>(handle), connector.c_str());
}

bool KyvSettingLibrary::Pull(void* handle) {
    return KyvSetting_Pull(static_cast<KyvSettingHandle>(handle)) != 0;
}

bool KyvSettingLibrary::PushValue(void* handle, const std::string& key) {
    return KyvSetting_PushValue(static_cast<KyvSettingHandle>(handle), key.c_str()) != 0;
}

bool KyvSettingLibrary::ContainsKey(void* handle, const std::string& key) {
    // The null test comes first, so without a handle the library is not called at all.
    return handle != nullptr && KyvSetting_ContainsKey(static_cast<KyvSettingHandle>(handle), key.c_str()) != 0;
}

bool KyvSettingLibrary::IsEnable(void* handle, const std::string& key) {
    return handle != nullptr && KyvSetting_IsEnable(static_cast<KyvSettingHandle>(handle), key.c_str()) != 0;
}

bool KyvSettingLibrary::GetValue(void* handle, const std::string& key, std::string* value) {
    if (handle == nullptr || value == nullptr) {
        return false;
    }
    const char* text = KyvSetting_GetValue(static_cast<KyvSettingHandle>(handle), key.c_str());
    // Tested before the assignment, because building a string from null is undefined; this also
    // leaves *value untouched. An empty text is still a value and gives true.
    if (text == nullptr) {
        return false;
    }
    *value = text;
    return true;
}

bool KyvSettingLibrary::SetValue(void* handle, const std::string& key, const std::string& value) {
    return handle != nullptr &&
           KyvSetting_SetValue(static_cast<KyvSettingHandle>(handle), key.c_str(), value.c_str()) != 0;
}

} // namespace quillon
