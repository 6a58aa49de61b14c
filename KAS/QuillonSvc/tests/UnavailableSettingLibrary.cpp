/*
 * Stands in for a settings library that is not linked: Create returns a null handle, and the other
 * calls ignore the handle they get, so that null can be passed to them.
 */
#include "UnavailableSettingLibrary.h"

#include "Logger/GlobalLogger.h"
#include "Logger/LogLevel.h"

namespace quillon {

void* UnavailableSettingLibrary::Create(const std::string& /*connectorsDescription*/,
                                        const std::u16string& /*printerName*/, const std::u16string& /*modelName*/,
                                        const std::u16string& /*modelPath*/) {
    // exchange returns the previous value, so of several callers arriving together one sees false
    // and logs. The flag is used up even if there is no logger at that moment.
    if (!reported_.exchange(true)) {
        ILogger* logger = GlobalLogger();
        if (logger != nullptr) {
            logger->Log(u"[%s] [SettingLibrary] [Create] [settings library not linked: no settings handle] {%s}",
                        kLevelWarning, u"quillon::UnavailableSettingLibrary::Create");
        }
    }
    return nullptr;
}

// Nothing to free, as Create allocates nothing.
void UnavailableSettingLibrary::Delete(void* /*handle*/) {}

void UnavailableSettingLibrary::SelectWriter(void* /*handle*/, const std::string& /*connector*/) {}

void UnavailableSettingLibrary::SelectReader(void* /*handle*/, const std::string& /*connector*/) {}

bool UnavailableSettingLibrary::Pull(void* /*handle*/) {
    return false;
}

bool UnavailableSettingLibrary::PushValue(void* /*handle*/, const std::string& /*key*/) {
    return false;
}

} // namespace quillon
