#pragma once
// The registry, kept in machine.db. Key paths and value names are compared without case; values are stored
// as the bytes the designed platform returns (strings UTF-16LE with their terminator), and narrow and wide
// reads convert. HKEY_CURRENT_USER is per Unix user. The 32-bit view is "Software\Wow6432Node".
// Every call returns a platform error code (kErrorSuccess = 0) and never throws. Thread-safe.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
namespace registry {

enum class Root { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig };

enum class ValueType : uint32_t {
    None = 0,
    String = 1,         // REG_SZ
    ExpandString = 2,   // REG_EXPAND_SZ, expanded on read (%NAME% from the environment)
    Binary = 3,         // REG_BINARY
    Dword = 4,          // REG_DWORD (little-endian)
    MultiString = 7,    // REG_MULTI_SZ
    Qword = 11          // REG_QWORD
};

enum class View { Default, Wow64_32 };

// Parses "HKEY_LOCAL_MACHINE", "HKLM", "HKEY_CURRENT_USER", "HKCU", ... False for an unknown name.
bool ParseRoot(const std::string& name, Root* root);

// Keys. Paths use "\" (a "/" is taken as "\"); an empty path is the root itself.
uint32_t CreateKey(Root root, const std::string& path, View view = View::Default);
uint32_t KeyExists(Root root, const std::string& path, View view = View::Default); // 0 or kErrorFileNotFound
// Deletes the key and everything below it.
uint32_t DeleteKey(Root root, const std::string& path, View view = View::Default);
uint32_t EnumSubKeys(Root root, const std::string& path, std::vector<std::string>* names,
                     View view = View::Default);
uint32_t EnumValues(Root root, const std::string& path, std::vector<std::string>* names,
                    View view = View::Default);

// Raw values: the stored bytes and type. SetValue creates the key when missing.
uint32_t SetValue(Root root, const std::string& path, const std::string& name, ValueType type,
                  const std::vector<uint8_t>& data, View view = View::Default);
// kErrorFileNotFound when the key or value is absent.
uint32_t GetValue(Root root, const std::string& path, const std::string& name, ValueType* type,
                  std::vector<uint8_t>* data, View view = View::Default);
uint32_t DeleteValue(Root root, const std::string& path, const std::string& name, View view = View::Default);

// Typed helpers. Strings are stored as UTF-16LE with terminator; reads convert from SZ/EXPAND_SZ (expanded)
// and fail with kErrorInvalidData (13) for another type.
uint32_t SetString(Root root, const std::string& path, const std::string& name, const std::string& value,
                   View view = View::Default);
uint32_t SetStringW(Root root, const std::string& path, const std::string& name, const std::u16string& value,
                    View view = View::Default);
uint32_t SetExpandString(Root root, const std::string& path, const std::string& name, const std::string& value,
                         View view = View::Default);
uint32_t SetMultiString(Root root, const std::string& path, const std::string& name,
                        const std::vector<std::string>& values, View view = View::Default);
uint32_t SetDword(Root root, const std::string& path, const std::string& name, uint32_t value,
                  View view = View::Default);
uint32_t SetQword(Root root, const std::string& path, const std::string& name, uint64_t value,
                  View view = View::Default);
uint32_t SetBinary(Root root, const std::string& path, const std::string& name, const std::vector<uint8_t>& value,
                   View view = View::Default);

uint32_t GetString(Root root, const std::string& path, const std::string& name, std::string* value,
                   View view = View::Default);
uint32_t GetStringW(Root root, const std::string& path, const std::string& name, std::u16string* value,
                    View view = View::Default);
uint32_t GetMultiString(Root root, const std::string& path, const std::string& name,
                        std::vector<std::string>* values, View view = View::Default);
uint32_t GetDword(Root root, const std::string& path, const std::string& name, uint32_t* value,
                  View view = View::Default);
uint32_t GetQword(Root root, const std::string& path, const std::string& name, uint64_t* value,
                  View view = View::Default);

// Reads a DWORD and returns fallback when it is absent or not a DWORD (the usual "switch" read).
uint32_t ReadDwordOr(Root root, const std::string& path, const std::string& name, uint32_t fallback,
                     View view = View::Default);

} // namespace registry
} // namespace platform
