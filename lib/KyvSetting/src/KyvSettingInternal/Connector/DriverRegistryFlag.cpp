#include "DriverRegistryFlag.h"

#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include <vector>

namespace KyvSettingInternal {

bool DriverRegistryFlag::Read(const char16_t* modelName) {
    if (modelName == nullptr) {
        return false;
    }
    using namespace platform::registry;
    ValueType type = ValueType::None;
    std::vector<uint8_t> data;
    if (GetValue(Root::LocalMachine, kKeyPath, platform::Utf16ToUtf8(modelName), &type, &data) !=
            platform::kErrorSuccess ||
        data.size() > 4) {
        return false;
    }
    // The value's type is not looked at: its bytes are read as a little-endian 32-bit number.
    uint32_t number = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        number |= static_cast<uint32_t>(data[i]) << (8 * i);
    }
    return number > 0;
}

} // namespace KyvSettingInternal
