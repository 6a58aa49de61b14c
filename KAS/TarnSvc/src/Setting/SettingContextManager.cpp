/*
 * Takes the device and session name settings out of parallel name and value lists, with empty
 * strings as defaults.
 */
#include "SettingContextManager.h"

#include "ConfigurationList.h"

namespace Tarn {

SettingContextManager::SettingContextManager(const std::vector<std::string>& names,
                                             const std::vector<std::string>& values)
    : device_(ConfigText(names, values, "device", "")), sessionName_(ConfigText(names, values, "sessionname", "")) {}

} // namespace Tarn
