#pragma once
// The calls the centre service makes on the settings library (the KyvSetting C interface) to make a printer's
// settings handle. A handle is opaque and belongs to its creator until Delete.
//
// Thread safety: as the library's: each handle is used by one thread at a time; different handles may be used
// in parallel. Nothing throws.
#include <string>

namespace quillon {

class ISettingLibrary {
public:
    virtual ~ISettingLibrary() = default;

    // KyvSetting_Create: the printer's settings handle for the connectors description, printer name, model
    // name and models folder, with no device. Null when the library cannot make one.
    virtual void* Create(const std::string& connectorsDescription, const std::u16string& printerName,
                         const std::u16string& modelName, const std::u16string& modelPath) = 0;
    // KyvSetting_Delete. A null handle does nothing.
    virtual void Delete(void* handle) = 0;
    // KyvSetting_SelectWriter and KyvSetting_SelectReader: the connectors the handle writes to and reads from.
    virtual void SelectWriter(void* handle, const std::string& connector) = 0;
    virtual void SelectReader(void* handle, const std::string& connector) = 0;
    // KyvSetting_Pull: reads every setting through the reader. True on success.
    virtual bool Pull(void* handle) = 0;
    // KyvSetting_PushValue: writes the value the handle holds for key through the writer. True on success.
    virtual bool PushValue(void* handle, const std::string& key) = 0;

    // The reads and the set of one setting of a handle. A library without them refuses each call (false).
    // KyvSetting_ContainsKey: the model knows the setting.
    virtual bool ContainsKey(void* /*handle*/, const std::string& /*key*/) { return false; }
    // KyvSetting_IsEnable: the setting is enabled.
    virtual bool IsEnable(void* /*handle*/, const std::string& /*key*/) { return false; }
    // KyvSetting_GetValue: the value the handle holds; false (value untouched) for an unknown, disabled or
    // unbound setting.
    virtual bool GetValue(void* /*handle*/, const std::string& /*key*/, std::string* /*value*/) { return false; }
    // KyvSetting_SetValue: validates and stores the value in the handle. True on success.
    virtual bool SetValue(void* /*handle*/, const std::string& /*key*/, const std::string& /*value*/) { return false; }
};

} // namespace quillon
