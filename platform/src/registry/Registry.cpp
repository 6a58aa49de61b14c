// The registry API: resolves each call to a location, checks the caller's rights, and hands it to the
// provider that keeps that part in step with another table or to the stored registry.
#include "platform/Registry.h"

#include "RegistryLocation.h"
#include "RegistryStore.h"
#include "ValueCodec.h"
#include "VirtualKeyTable.h"

#include "platform/IRegistryKeyProvider.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include <algorithm>
#include <unistd.h>

namespace platform {
namespace registry {

namespace {

struct RootEntry {
    const char* longName;
    const char* shortName;
    Root root;
};

// ParseRoot compares upper-cased input with these entries as they stand, so a name added here must
// be in upper case. Both the long and the short form are accepted; RootName returns the long one.
constexpr RootEntry kRootNames[] = {
    {"HKEY_CLASSES_ROOT", "HKCR", Root::ClassesRoot},     {"HKEY_CURRENT_USER", "HKCU", Root::CurrentUser},
    {"HKEY_LOCAL_MACHINE", "HKLM", Root::LocalMachine},   {"HKEY_USERS", "HKU", Root::Users},
    {"HKEY_CURRENT_CONFIG", "HKCC", Root::CurrentConfig},
};

// One call's target: where it lives, and the provider that answers it when another table does.
struct Target {
    // Locate fills all three: the location for the stored registry, and the match with the
    // provider and the path relative to its prefix. Without a provider the call goes to
    // RegistryStore.
    Root root = Root::LocalMachine;
    RegistryLocation location;
    VirtualKeyTable::Match match;
    bool IsVirtual() const { return match.provider != nullptr; }
};

// The first step of every call here that reads or changes a key or value. A caller passes write as
// true when it changes something, and must not use the target after an error.
uint32_t Locate(Root root, const std::string& path, View view, bool write, Target* target) {
    target->root = root;
    uint32_t error = ResolveLocation(root, path, view, &target->location);
    if (error != kErrorSuccess) {
        return error;
    }
    // Comes before the provider look-up, so keys answered by a provider pass the same check of
    // rights as stored ones.
    error = CheckAccess(target->location, write);
    if (error != kErrorSuccess) {
        return error;
    }
    // Finding no provider is not an error: match.provider then stays null and IsVirtual() is
    // false.
    VirtualKeyTable::Instance().Find(target->location, &target->match);
    return kErrorSuccess;
}

// HKEY_USERS\<uid> exists for the calling user and for every user whose tree holds something.
bool IsKnownUserTree(const Target& target) {
    // The caller's own tree is settled first, without listing the others; it counts as present
    // even when nothing is stored in it.
    if (target.location.ownerUid == static_cast<uint32_t>(::getuid())) {
        return true;
    }
    std::vector<uint32_t> uids;
    // The binary search needs the uids in ascending order, so UserTrees must deliver them sorted.
    // When the listing fails, the user counts as unknown.
    return RegistryStore::UserTrees(&uids) == kErrorSuccess &&
           std::binary_search(uids.begin(), uids.end(), target.location.ownerUid);
}

// Joins two name lists without case and sorts them: {"Beta", "alpha"} with extra {"ALPHA",
// "gamma"} gives alpha, Beta, gamma.
void SortAndMerge(std::vector<std::string>* names, const std::vector<std::string>& extra) {
    // With nothing to add, the names keep the order in which the store gave them.
    if (extra.empty()) {
        return;
    }
    std::vector<std::pair<std::string, std::string>> keyed;
    // The names already in the list go in ahead of the extra ones. Together with the stable sort
    // this puts their spelling first among equals, and unique keeps the first: "alpha" wins over
    // "ALPHA" above.
    for (const std::string& name : *names) {
        keyed.emplace_back(FoldName(name), name);
    }
    for (const std::string& name : extra) {
        keyed.emplace_back(FoldName(name), name);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    keyed.erase(
        std::unique(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
        keyed.end());
    names->clear();
    for (auto& entry : keyed) {
        names->push_back(std::move(entry.second));
    }
}

// The common path of all reads of a value: it returns the type and bytes without converting them.
uint32_t ReadRaw(Root root, const std::string& path, const std::string& name, ValueType* type,
                 std::vector<uint8_t>* data, View view) {
    // The pointers are checked here because GetValue and GetValueA pass on what their caller gave
    // them.
    if (type == nullptr || data == nullptr || CheckValueName(name) != kErrorSuccess) {
        return kErrorInvalidParameter;
    }
    Target target;
    uint32_t error = Locate(root, path, view, false, &target);
    if (error != kErrorSuccess) {
        return error;
    }
    if (target.IsVirtual()) {
        return target.match.provider->GetValue(target.match.relative, name, type, data);
    }
    return RegistryStore::ReadValue(target.location, name, type, data);
}

// Reads a string value as UTF-16, expanded when it is an expand-string.
uint32_t ReadText(Root root, const std::string& path, const std::string& name, std::u16string* value, View view) {
    ValueType type = ValueType::None;
    std::vector<uint8_t> data;
    uint32_t error = ReadRaw(root, path, name, &type, &data, view);
    if (error != kErrorSuccess) {
        return error;
    }
    // Only the two string types are accepted: a number read as text gives kErrorInvalidData and
    // leaves *value as it was.
    if (type == ValueType::String) {
        *value = DecodeString(data);
    } else if (type == ValueType::ExpandString) {
        *value = ExpandEnvironment(DecodeString(data));
    } else {
        return kErrorInvalidData;
    }
    return kErrorSuccess;
}

template <typename Number>
uint32_t ReadNumber(Root root, const std::string& path, const std::string& name, ValueType expected, Number* value,
                    View view) {
    if (value == nullptr) {
        return kErrorInvalidParameter;
    }
    ValueType type = ValueType::None;
    std::vector<uint8_t> data;
    uint32_t error = ReadRaw(root, path, name, &type, &data, view);
    if (error != kErrorSuccess) {
        return error;
    }
    // Both type and size must fit. A Dword of three bytes is refused rather than filled up with
    // zeros.
    if (type != expected || data.size() != sizeof(Number)) {
        return kErrorInvalidData;
    }
    Number out = 0;
    for (size_t i = 0; i < sizeof(Number); ++i) {
        // The lowest byte comes first: 2C 01 00 00 gives 44 + 256 = 300. The cast before the shift
        // matters for a Qword, whose last byte moves by 56 bits, more than an int holds.
        out |= static_cast<Number>(data[i]) << (8 * i);
    }
    *value = out;
    return kErrorSuccess;
}

} // namespace

bool ParseRoot(const std::string& name, Root* root) {
    if (root == nullptr) {
        return false;
    }
    // Folding makes "hklm" and "HKLM" the same. For an unknown name *root is not written.
    std::string folded = FoldName(name);
    for (const RootEntry& entry : kRootNames) {
        if (folded == entry.longName || folded == entry.shortName) {
            *root = entry.root;
            return true;
        }
    }
    return false;
}

const char* RootName(Root root) {
    for (const RootEntry& entry : kRootNames) {
        if (entry.root == root) {
            return entry.longName;
        }
    }
    // A value outside the table still gives a printable string, so the result is never null.
    return "?";
}

uint32_t CreateKey(Root root, const std::string& path, View view) {
    Target target;
    uint32_t error = Locate(root, path, view, true, &target);
    if (error != kErrorSuccess) {
        return error;
    }
    // The provider decides whether a key may be made in its part; the store is not touched for
    // such a path.
    if (target.IsVirtual()) {
        return target.match.provider->CreateKey(target.match.relative);
    }
    return RegistryStore::CreateKey(target.location);
}

uint32_t KeyExists(Root root, const std::string& path, View view) {
    Target target;
    uint32_t error = Locate(root, path, view, false, &target);
    if (error != kErrorSuccess) {
        return error;
    }
    if (target.IsVirtual()) {
        return target.match.provider->KeyExists(target.match.relative);
    }
    // The top of a user's tree is judged by the user, not by a stored key, so HKEY_USERS\<uid> can
    // exist for a caller who has stored nothing yet.
    if (root == Root::Users && target.location.perUser && target.location.IsRoot()) {
        return IsKnownUserTree(target) ? kErrorSuccess : kErrorFileNotFound;
    }
    error = RegistryStore::KeyExists(target.location);
    // A key that is not stored still exists when a provider is registered below it. With one at
    // "SYSTEM\CurrentControlSet\Enum", the key "SYSTEM\CurrentControlSet" must be found, or nobody
    // could walk down to the provider.
    if (error == kErrorFileNotFound && !VirtualKeyTable::Instance().ChildrenOnTheWay(target.location).empty()) {
        return kErrorSuccess;
    }
    return error;
}

uint32_t DeleteKey(Root root, const std::string& path, View view) {
    Target target;
    uint32_t error = Locate(root, path, view, true, &target);
    if (error != kErrorSuccess) {
        return error;
    }
    if (target.IsVirtual()) {
        return target.match.provider->DeleteKey(target.match.relative);
    }
    // Reached only for stored keys; a path that a provider answers has been handed over above.
    if (target.location.IsRoot()) {
        return kErrorInvalidParameter; // a root is not deleted
    }
    return RegistryStore::DeleteKey(target.location);
}

uint32_t EnumSubKeys(Root root, const std::string& path, std::vector<std::string>* names, View view) {
    if (names == nullptr) {
        return kErrorInvalidParameter;
    }
    // Cleared before anything that can fail, so a refused call does not leave the names of an
    // earlier one in the list.
    names->clear();
    Target target;
    uint32_t error = Locate(root, path, view, false, &target);
    if (error != kErrorSuccess) {
        return error;
    }
    if (target.IsVirtual()) {
        // The provider's list is returned as it comes, neither sorted nor merged.
        return target.match.provider->EnumSubKeys(target.match.relative, names);
    }
    // The same rule as in KeyExists, so that both calls agree on which user trees are there.
    if (root == Root::Users && target.location.perUser && target.location.IsRoot() && !IsKnownUserTree(target)) {
        return kErrorFileNotFound;
    }
    std::vector<std::string> extra = VirtualKeyTable::Instance().ChildrenOnTheWay(target.location);
    error = RegistryStore::SubKeys(target.location, names);
    // The key is not stored but leads to a provider, so the names on the way there are answer
    // enough.
    if (error == kErrorFileNotFound && !extra.empty()) {
        error = kErrorSuccess;
    }
    if (error != kErrorSuccess) {
        return error;
    }
    // At HKEY_USERS itself each user tree appears as a subkey named by its decimal uid, such as
    // "1000". When the trees cannot be listed, they are left out and the call still succeeds.
    if (root == Root::Users && target.location.hive == kUsersHive && target.location.IsRoot()) {
        std::vector<uint32_t> uids;
        if (RegistryStore::UserTrees(&uids) == kErrorSuccess) {
            for (uint32_t uid : uids) {
                extra.push_back(std::to_string(uid));
            }
        }
    }
    SortAndMerge(names, extra);
    return kErrorSuccess;
}

uint32_t EnumValues(Root root, const std::string& path, std::vector<std::string>* names, View view) {
    if (names == nullptr) {
        return kErrorInvalidParameter;
    }
    names->clear();
    Target target;
    uint32_t error = Locate(root, path, view, false, &target);
    if (error != kErrorSuccess) {
        return error;
    }
    if (target.IsVirtual()) {
        return target.match.provider->EnumValues(target.match.relative, names);
    }
    error = RegistryStore::ValueNames(target.location, names);
    // Success here matches KeyExists: a key that is there only because it leads to a provider has
    // no values, and that is not an error.
    if (error == kErrorFileNotFound && !VirtualKeyTable::Instance().ChildrenOnTheWay(target.location).empty()) {
        return kErrorSuccess;
    }
    return error;
}

// All the typed setters end here with their data already encoded. The size of the data is not
// compared with the type at this level.
uint32_t SetValue(Root root, const std::string& path, const std::string& name, ValueType type,
                  const std::vector<uint8_t>& data, View view) {
    // Tested before the path is resolved, so a bad value name gives the same error whatever the
    // key is.
    if (CheckValueName(name) != kErrorSuccess) {
        return kErrorInvalidParameter;
    }
    Target target;
    uint32_t error = Locate(root, path, view, true, &target);
    if (error != kErrorSuccess) {
        return error;
    }
    if (target.IsVirtual()) {
        return target.match.provider->SetValue(target.match.relative, name, type, data);
    }
    return RegistryStore::WriteValue(target.location, name, type, data);
}

uint32_t GetValue(Root root, const std::string& path, const std::string& name, ValueType* type,
                  std::vector<uint8_t>* data, View view) {
    // Gives the bytes as they are kept: an expand-string comes back with its variables in place,
    // where GetString expands them.
    return ReadRaw(root, path, name, type, data, view);
}

uint32_t DeleteValue(Root root, const std::string& path, const std::string& name, View view) {
    if (CheckValueName(name) != kErrorSuccess) {
        return kErrorInvalidParameter;
    }
    Target target;
    uint32_t error = Locate(root, path, view, true, &target);
    if (error != kErrorSuccess) {
        return error;
    }
    if (target.IsVirtual()) {
        // As with SetValue, the provider alone decides about values in its part.
        return target.match.provider->DeleteValue(target.match.relative, name);
    }
    return RegistryStore::DeleteValue(target.location, name);
}

uint32_t SetString(Root root, const std::string& path, const std::string& name, const std::string& value, View view) {
    // The text comes in as UTF-8 and is stored as UTF-16; SetStringW skips that conversion.
    return SetValue(root, path, name, ValueType::String, EncodeString(Utf8ToUtf16(value)), view);
}

uint32_t SetStringW(Root root, const std::string& path, const std::string& name, const std::u16string& value,
                    View view) {
    return SetValue(root, path, name, ValueType::String, EncodeString(value), view);
}

uint32_t SetExpandString(Root root, const std::string& path, const std::string& name, const std::string& value,
                         View view) {
    // Stored with its variables unexpanded. ReadText expands them at each read, so the result
    // follows the environment of the process that reads.
    return SetValue(root, path, name, ValueType::ExpandString, EncodeString(Utf8ToUtf16(value)), view);
}

uint32_t SetMultiString(Root root, const std::string& path, const std::string& name,
                        const std::vector<std::string>& values, View view) {
    std::vector<uint8_t> data;
    // A list that cannot be encoded is refused before anything is written, so the old value stays
    // in place.
    if (!EncodeMultiString(values, &data)) {
        return kErrorInvalidParameter;
    }
    return SetValue(root, path, name, ValueType::MultiString, data, view);
}

uint32_t SetDword(Root root, const std::string& path, const std::string& name, uint32_t value, View view) {
    return SetValue(root, path, name, ValueType::Dword, EncodeDword(value), view);
}

uint32_t SetQword(Root root, const std::string& path, const std::string& name, uint64_t value, View view) {
    return SetValue(root, path, name, ValueType::Qword, EncodeQword(value), view);
}

uint32_t SetBinary(Root root, const std::string& path, const std::string& name, const std::vector<uint8_t>& value,
                   View view) {
    // The bytes go through unchanged, and an empty vector is passed on like any other.
    return SetValue(root, path, name, ValueType::Binary, value, view);
}

uint32_t GetString(Root root, const std::string& path, const std::string& name, std::string* value, View view) {
    if (value == nullptr) {
        return kErrorInvalidParameter;
    }
    std::u16string wide;
    uint32_t error = ReadText(root, path, name, &wide, view);
    // Written only on success: after an error the caller's string keeps its earlier content.
    if (error == kErrorSuccess) {
        *value = Utf16ToUtf8(wide);
    }
    return error;
}

uint32_t GetStringW(Root root, const std::string& path, const std::string& name, std::u16string* value, View view) {
    // Checked here because ReadText writes through the pointer without a test of its own.
    if (value == nullptr) {
        return kErrorInvalidParameter;
    }
    return ReadText(root, path, name, value, view);
}

uint32_t GetMultiString(Root root, const std::string& path, const std::string& name, std::vector<std::string>* values,
                        View view) {
    if (values == nullptr) {
        return kErrorInvalidParameter;
    }
    ValueType type = ValueType::None;
    std::vector<uint8_t> data;
    uint32_t error = ReadRaw(root, path, name, &type, &data, view);
    if (error != kErrorSuccess) {
        return error;
    }
    // A plain string is not taken as a list of one item; the type must match.
    if (type != ValueType::MultiString) {
        return kErrorInvalidData;
    }
    *values = MultiStringItems(data);
    return kErrorSuccess;
}

// Needs only the stored bytes and no key, so it also serves a caller who holds data from GetValue.
std::vector<std::string> MultiStringItems(const std::vector<uint8_t>& stored) {
    std::vector<std::string> items;
    for (const std::u16string& item : DecodeMultiString(stored)) {
        items.push_back(Utf16ToUtf8(item));
    }
    return items;
}

uint32_t GetDword(Root root, const std::string& path, const std::string& name, uint32_t* value, View view) {
    // The pointer's type sets the size that ReadNumber demands: 4 bytes here, 8 in GetQword. A
    // stored Dword is not widened for GetQword, which gives kErrorInvalidData.
    return ReadNumber(root, path, name, ValueType::Dword, value, view);
}

uint32_t GetQword(Root root, const std::string& path, const std::string& name, uint64_t* value, View view) {
    return ReadNumber(root, path, name, ValueType::Qword, value, view);
}

uint32_t ReadDwordOr(Root root, const std::string& path, const std::string& name, uint32_t fallback, View view) {
    uint32_t value = 0;
    // Every failure gives the fallback, be it a missing value, another type or refused access. Use
    // GetDword where the reason matters.
    return GetDword(root, path, name, &value, view) == kErrorSuccess ? value : fallback;
}

uint32_t GetValueA(Root root, const std::string& path, const std::string& name, ValueType* type,
                   std::vector<uint8_t>* data, View view) {
    uint32_t error = ReadRaw(root, path, name, type, data, view);
    // Both pointers can be followed here, because ReadRaw succeeds only when neither is null. The
    // type is needed to choose the conversion, so it is read first.
    if (error == kErrorSuccess) {
        *data = StoredToNarrow(*type, *data);
    }
    return error;
}

uint32_t SetValueA(Root root, const std::string& path, const std::string& name, ValueType type,
                   const std::vector<uint8_t>& data, View view) {
    // The reverse of GetValueA: narrow data is brought into the stored form before it joins the
    // common write path.
    return SetValue(root, path, name, type, NarrowToStored(type, data), view);
}

uint32_t RegisterVirtualKeyProvider(Root root, const std::string& pathPrefix,
                                    std::shared_ptr<IRegistryKeyProvider> provider, View view) {
    RegistryLocation location;
    // The prefix is resolved in the same way as the path of a later call. Both are then locations
    // of one form, which is what lets Find compare them.
    uint32_t error = ResolveLocation(root, pathPrefix, view, &location);
    if (error != kErrorSuccess) {
        return error;
    }
    return VirtualKeyTable::Instance().Add(location, std::move(provider));
}

uint32_t UnregisterVirtualKeyProvider(Root root, const std::string& pathPrefix, View view) {
    RegistryLocation location;
    uint32_t error = ResolveLocation(root, pathPrefix, view, &location);
    if (error != kErrorSuccess) {
        return error;
    }
    // The entry is found by its resolved location, so pass a root, prefix and view that resolve to
    // the same place as at registration.
    return VirtualKeyTable::Instance().Remove(location);
}

} // namespace registry
} // namespace platform
