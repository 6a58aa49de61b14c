#include "PrinterInfo/InstalledVersion.h"

#include "platform/Registry.h"
#include "platform/WinError.h"

#include <cstdint>
#include <vector>

namespace utility {

namespace {

constexpr const char kDisplayVersion[] = "DisplayVersion";
constexpr size_t kDisplayVersionBytes = 256;

} // namespace

std::string GetDisplayVersion(const char* subkeyPath) {
    if (subkeyPath == nullptr) {
        return std::string();
    }
    namespace reg = platform::registry;
    reg::ValueType type = reg::ValueType::None;
    std::vector<uint8_t> data;
    if (reg::GetValueA(reg::Root::LocalMachine, subkeyPath, kDisplayVersion, &type, &data) != platform::kErrorSuccess ||
        type != reg::ValueType::String) {
        return std::string();
    }
    // The text with its terminator must fit the 256-byte field.
    size_t length = 0;
    while (length < data.size() && data[length] != 0) {
        ++length;
    }
    const std::string text(reinterpret_cast<const char*>(data.data()), length);
    return text.size() < kDisplayVersionBytes ? text : std::string();
}

} // namespace utility
