#include "Setting/SettingLibrary.h"

#include "Setting/UnavailableSettingLibrary.h"

namespace quillon {

ISettingLibrary& DefaultSettingLibrary() {
    static UnavailableSettingLibrary library;
    return library;
}

} // namespace quillon
