#pragma once
// Functions that programs look up at run time in a system library of the designed platform ("ntdll.dll",
// "kernel32.dll", ...) are answered from this table of what the layer provides. Each entry is a function of
// this layer with the signature its provider documents (see SystemInfo.h for the ones the layer registers).
//
// Library names are compared without case and with or without ".dll" and a folder (a full path ending in
// "KERNEL32.DLL" is "kernel32"); function names are compared exactly, as the designed platform does.
// All functions are thread-safe.
#include <string>

namespace platform {

// The function registered under library and name, or null: kErrorModNotFound (126) in GetLastError() when
// the library has no entry at all (or is hidden as a whole), kErrorProcNotFound (127) when the function is
// absent or hidden.
void* LookupSystemFunction(const std::string& library, const std::string& name);

// Typed form: LookupSystemFunctionAs<int32_t (*)(OsVersionInfo*)>("ntdll.dll", "RtlGetVersion").
template <typename Function> Function LookupSystemFunctionAs(const std::string& library, const std::string& name) {
    return reinterpret_cast<Function>(LookupSystemFunction(library, name));
}

// True when the library has at least one entry and is not hidden (what loading it by name would find).
bool IsSystemLibraryAvailable(const std::string& library);

// Adds or replaces an entry. Providers call it from a static SystemFunctionRegistrar.
void RegisterSystemFunction(const std::string& library, const std::string& name, void* function);

// For tests: makes an entry look absent (an empty name hides the whole library) until UnhideAll().
void HideSystemFunction(const std::string& library, const std::string& name);
void UnhideAll();

// Libraries of the machine that programs load by name at run time, under their designed-platform name:
// "winscard.dll" is pcsc-lite's "libpcsclite.so.1". Every load is the caller's own and ends with its
// FreeSystemLibrary; what HideSystemFunction hides applies to these libraries too.
using SystemLibraryHandle = void*;
// Null with kErrorModNotFound (126) in GetLastError() when the name is unknown, hidden, or not installed.
SystemLibraryHandle LoadSystemLibrary(const std::string& library);
// Null with kErrorProcNotFound (127) when the function is absent or hidden; library is the name it was loaded by.
void* GetSystemLibraryFunction(SystemLibraryHandle handle, const std::string& library, const std::string& name);
void FreeSystemLibrary(SystemLibraryHandle handle);

// Registers one entry when the provider's library is loaded:
//   static const platform::SystemFunctionRegistrar kRtlGetVersion("ntdll", "RtlGetVersion", &RtlGetVersion);
class SystemFunctionRegistrar {
public:
    template <typename Function> SystemFunctionRegistrar(const char* library, const char* name, Function* function) {
        RegisterSystemFunction(library, name, reinterpret_cast<void*>(function));
    }
};

} // namespace platform
