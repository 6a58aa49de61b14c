#pragma once
// The registry, kept in machine.db. Key paths and value names are compared without case; values are stored
// as the bytes the designed platform returns (strings UTF-16LE with their terminator), and narrow and wide
// reads convert. HKEY_CURRENT_USER is per Unix user. The 32-bit view is "Software\Wow6432Node".
// Every call returns a platform error code (kErrorSuccess = 0) and never throws. Thread-safe.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
namespace registry {

class IRegistryKeyProvider;

enum class Root { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig };

enum class ValueType : uint32_t {
    None = 0,
    String = 1,       // REG_SZ
    ExpandString = 2, // REG_EXPAND_SZ, expanded on read (%NAME% from the environment)
    Binary = 3,       // REG_BINARY
    Dword = 4,        // REG_DWORD (little-endian)
    MultiString = 7,  // REG_MULTI_SZ
    Qword = 11        // REG_QWORD
};

enum class View { Default, Wow64_32 };

// Parses "HKEY_LOCAL_MACHINE", "HKLM", "HKEY_CURRENT_USER", "HKCU", ... False for an unknown name.
// Root names are matched without case.
bool ParseRoot(const std::string& name, Root* root);

// The long name of a root ("HKEY_LOCAL_MACHINE"), for messages.
const char* RootName(Root root);

// Where the roots live. HKEY_LOCAL_MACHINE and HKEY_USERS are machine-wide; HKEY_CURRENT_USER is the calling
// Unix user's own tree (keyed on getuid()) and is also reached as HKEY_USERS\<uid>; HKEY_CLASSES_ROOT is
// HKEY_LOCAL_MACHINE\Software\Classes and HKEY_CURRENT_CONFIG is
// HKEY_LOCAL_MACHINE\System\CurrentControlSet\Hardware Profiles\Current.
// Rights: writing under the machine-wide roots needs an administrator (platform::IsAdministrator(), else
// kErrorAccessDenied = 5); a user reads and writes its own tree; another user's tree needs an administrator.
// View::Wow64_32 maps "Software\X" under HKLM and HKCU to "Software\Wow6432Node\X".
//
// Limits: a path element is 1..255 characters, a path at most 512 elements deep, a value name at most 16383
// characters, no NUL in either; otherwise kErrorInvalidParameter (87). A machine.db that is not a database
// gives kErrorBadDb (1009) and is left untouched; a full disk gives kErrorDiskFull (112), a root that cannot be
// written kErrorAccessDenied, and the file stays as it was (MachineDb::ErrorOfResult).

// Keys. Paths use "\" (a "/" is taken as "\"); an empty path is the root itself.
uint32_t CreateKey(Root root, const std::string& path, View view = View::Default);
uint32_t KeyExists(Root root, const std::string& path, View view = View::Default); // 0 or kErrorFileNotFound
// Deletes the key and everything below it.
uint32_t DeleteKey(Root root, const std::string& path, View view = View::Default);
uint32_t EnumSubKeys(Root root, const std::string& path, std::vector<std::string>* names, View view = View::Default);
uint32_t EnumValues(Root root, const std::string& path, std::vector<std::string>* names, View view = View::Default);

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
uint32_t GetMultiString(Root root, const std::string& path, const std::string& name, std::vector<std::string>* values,
                        View view = View::Default);
// The items of a multi-string as stored (UTF-16LE, each item ending in a zero unit, an empty item ending the
// list), in UTF-8: what GetMultiString reads, for a value's bytes read elsewhere (a spooler printer's data).
// Every item up to the list's end; an item without its final zero unit at the end of the data is kept.
std::vector<std::string> MultiStringItems(const std::vector<uint8_t>& stored);
uint32_t GetDword(Root root, const std::string& path, const std::string& name, uint32_t* value,
                  View view = View::Default);
uint32_t GetQword(Root root, const std::string& path, const std::string& name, uint64_t* value,
                  View view = View::Default);

// Reads a DWORD and returns fallback when it is absent or not a DWORD (the usual "switch" read).
uint32_t ReadDwordOr(Root root, const std::string& path, const std::string& name, uint32_t fallback,
                     View view = View::Default);

// Narrow raw access, as the designed platform's 8-bit calls: string types (SZ, EXPAND_SZ, MULTI_SZ) travel as
// UTF-8 with their terminators (not expanded) and are stored as UTF-16LE; other types as they stand.
uint32_t GetValueA(Root root, const std::string& path, const std::string& name, ValueType* type,
                   std::vector<uint8_t>* data, View view = View::Default);
uint32_t SetValueA(Root root, const std::string& path, const std::string& name, ValueType type,
                   const std::vector<uint8_t>& data, View view = View::Default);

// The folding used to compare key paths and value names without case (Unicode simple upper-casing, as the
// designed platform compares them). Other tables that name things the same way (services) use it too.
std::string FoldName(const std::string& text);

// Keys kept in step with other tables. A provider registered for (root, pathPrefix) answers every call on
// that key and below it (the longest registered prefix wins); the keys on the way to the prefix exist, and each
// shows the prefix's next element among its sub-keys. The prefix follows the view and alias rules above at
// registration. The registry holds no lock while a provider runs, so a provider may call the registry itself;
// a registry call made while the thread holds a MachineDb::Transaction runs inside that transaction, so a
// provider's table and stored keys can change in one commit. Rights are checked before the provider is called.
// Registration is per process and thread-safe; the registry keeps the provider alive until it is unregistered. A second
// provider for the same prefix gives kErrorAlreadyExists (183); a null provider or bad prefix kErrorInvalidParameter
// (87).
uint32_t RegisterVirtualKeyProvider(Root root, const std::string& pathPrefix,
                                    std::shared_ptr<IRegistryKeyProvider> provider, View view = View::Default);
// kErrorFileNotFound when nothing is registered for the prefix. Calls already inside the provider finish.
uint32_t UnregisterVirtualKeyProvider(Root root, const std::string& pathPrefix, View view = View::Default);

} // namespace registry
} // namespace platform
