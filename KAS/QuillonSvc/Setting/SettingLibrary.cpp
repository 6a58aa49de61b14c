/*
 * Hands out one shared settings library, built on the first call.
 */
#include "Setting/SettingLibrary.h"

#include "Setting/KyvSettingLibrary.h"

namespace quillon {

ISettingLibrary& DefaultSettingLibrary() {
    static KyvSettingLibrary library;
    return library;
}

} // namespace quillon
