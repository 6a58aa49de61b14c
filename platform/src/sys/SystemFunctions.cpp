/*
 * Keeps a process-wide table of functions registered under a library and a function name, and
 * answers lookups from it as if real system libraries were present. Each library name is first
 * reduced to a key, so path, letter case and a .dll ending don't matter. Hiding an entry makes
 * lookups fail without removing it. A second route opens a real shared library of the machine
 * through dlopen and dlsym, with the same hiding rules for its names. Failed lookups and loads
 * return null and set the last error.
 */
#include "platform/SystemFunctions.h"

#include "platform/Path.h"
#include "platform/WinError.h"

#include <cctype>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace platform {

namespace {

// The mutex guards both containers. Hidden names are kept apart from the entries, so clearing the
// hidden set brings every registered function back without registering it again.
struct Table {
    std::mutex mutex;
    std::map<std::pair<std::string, std::string>, void*> entries; // (library key, function name)
    std::set<std::pair<std::string, std::string>> hidden;         // name "" hides the library
};

// A function-local static: providers register from static constructors of any library, in any order.
Table& TheTable() {
    static Table* table = new Table(); // never destroyed: lookups may run during other statics' destruction
    return *table;
}

// "C:\Windows\System32\KERNEL32.DLL" -> "kernel32".
std::string LibraryKey(const std::string& library) {
    std::string key = FileNameOf(library);
    // Lower case comes before the suffix test, so ".DLL" and ".dll" are both cut. A name that is
    // just ".dll" keeps its four characters and doesn't become an empty key.
    for (char& c : key) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (key.size() > 4 && key.compare(key.size() - 4, 4, ".dll") == 0) {
        key.resize(key.size() - 4);
    }
    return key;
}

// The machine's libraries behind the designed-platform names that programs load at run time.
const std::map<std::string, std::string>& MachineLibraries() {
    static const std::map<std::string, std::string> kLibraries = {{"winscard", "libpcsclite.so.1"}};
    return kLibraries;
}

// The caller must hold the table's mutex; std::mutex is not recursive, so locking again here would
// deadlock.
bool HiddenNoLock(const Table& table, const std::string& key, const std::string& name) {
    return table.hidden.count(std::make_pair(key, name)) != 0;
}

bool LibraryKnownNoLock(const Table& table, const std::string& key) {
    // The empty name sorts before every other name, so lower_bound lands on the library's first
    // function if it has one. A library is therefore known once one function is registered, unless
    // the whole library is hidden.
    auto it = table.entries.lower_bound(std::make_pair(key, std::string()));
    return it != table.entries.end() && it->first.first == key &&
           table.hidden.count(std::make_pair(key, std::string())) == 0;
}

} // namespace

void* LookupSystemFunction(const std::string& library, const std::string& name) {
    Table& table = TheTable();
    std::string key = LibraryKey(library);
    std::lock_guard<std::mutex> lock(table.mutex);
    // The library is checked before the function, so that the error tells the two cases apart: an
    // unknown or hidden library gives the module error, a missing or hidden function in a known
    // library the procedure error.
    if (!LibraryKnownNoLock(table, key)) {
        SetLastError(kErrorModNotFound);
        return nullptr;
    }
    auto it = table.entries.find(std::make_pair(key, name));
    if (name.empty() || it == table.entries.end() || table.hidden.count(std::make_pair(key, name)) != 0) {
        SetLastError(kErrorProcNotFound);
        return nullptr;
    }
    return it->second;
}

bool IsSystemLibraryAvailable(const std::string& library) {
    Table& table = TheTable();
    std::string key = LibraryKey(library);
    std::lock_guard<std::mutex> lock(table.mutex);
    return LibraryKnownNoLock(table, key);
}

void RegisterSystemFunction(const std::string& library, const std::string& name, void* function) {
    // An empty name is refused because it stands for the whole library in the hidden set. A later
    // registration under the same key and name replaces the earlier one.
    if (name.empty() || function == nullptr) {
        return;
    }
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.entries[std::make_pair(LibraryKey(library), name)] = function;
}

void HideSystemFunction(const std::string& library, const std::string& name) {
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.hidden.insert(std::make_pair(LibraryKey(library), name));
}

void UnhideAll() {
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.hidden.clear();
}

SystemLibraryHandle LoadSystemLibrary(const std::string& library) {
    Table& table = TheTable();
    const std::string key = LibraryKey(library);
    auto it = MachineLibraries().find(key);
    {
        // The lock ends before dlopen, because the opened library's static constructors may
        // register functions and would then wait for this same mutex. The iterator stays valid,
        // since the map of machine libraries never changes.
        std::lock_guard<std::mutex> lock(table.mutex);
        if (it == MachineLibraries().end() || HiddenNoLock(table, key, std::string())) {
            SetLastError(kErrorModNotFound);
            return nullptr;
        }
    }
    void* handle = ::dlopen(it->second.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        SetLastError(kErrorModNotFound);
    }
    return handle;
}

void* GetSystemLibraryFunction(SystemLibraryHandle handle, const std::string& library, const std::string& name) {
    Table& table = TheTable();
    {
        std::lock_guard<std::mutex> lock(table.mutex);
        // Only the single function's hiding is checked here; hiding a whole library takes effect
        // when it is loaded, not on a handle already open.
        if (handle == nullptr || name.empty() || HiddenNoLock(table, LibraryKey(library), name)) {
            SetLastError(kErrorProcNotFound);
            return nullptr;
        }
    }
    void* function = ::dlsym(handle, name.c_str());
    if (function == nullptr) {
        SetLastError(kErrorProcNotFound);
    }
    return function;
}

void FreeSystemLibrary(SystemLibraryHandle handle) {
    // dlopen counts references, so each successful load needs its own call here.
    if (handle != nullptr) {
        ::dlclose(handle);
    }
}

} // namespace platform
