#pragma once
// An installed component's version, as its uninstall entry gives it. Never throws.
#include <string>

namespace utility {

// "DisplayVersion" of HKEY_LOCAL_MACHINE\subkeyPath (64-bit view); empty when it cannot be read or holds
// 256 bytes or more.
std::string GetDisplayVersion(const char* subkeyPath);

} // namespace utility
