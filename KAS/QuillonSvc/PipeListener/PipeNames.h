#pragma once
#include <string>

namespace quillon {

// Wide pipe names are kept to 511 characters, as the fixed 512-character buffers of the peers.
constexpr size_t kPipeNameCapacity = 512;

// The service's pipe prefixes and names.
constexpr const char16_t* kPipePrefix = u"\\\\.\\pipe\\";

// Cuts a wide pipe name to its capacity.
std::u16string BoundedPipeName(const std::u16string& name);

} // namespace quillon
