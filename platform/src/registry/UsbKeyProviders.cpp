// The registry keys that Windows keeps for USB printer-class interfaces, answered from the USB interface
// table of the device table:
//   HKLM "SYSTEM\CurrentControlSet\Control\DeviceClasses\{A5DCBF10-6530-11D2-901F-00C04FB951ED}": one key per
//     interface, named after its path with "##?#" for the leading "\\?\", value "DeviceInstance";
//   HKLM "SYSTEM\CurrentControlSet\Enum\USBPRINT": the printer-class children ("<model>\<instance>"), value
//     "DeviceDesc".
// Read only: the administration command `kyvdev` edits the table.
#include "platform/DebugOutput.h"
#include "platform/Devices.h"
#include "platform/IRegistryKeyProvider.h"
#include "platform/SetupApi.h"
#include "platform/Text.h"

#include "ValueCodec.h"

#include <functional>
#include <memory>

namespace platform {
namespace registry {

namespace {

// One key per entry (a path of elements below the provider's prefix) with one string value.
struct KeyEntry {
    // Relative to the provider's prefix, in its original letter case. Keys above it need no entry
    // of their own, as EntryKeyProvider derives them from the path.
    std::string path;
    std::string valueName;
    std::string value;
};

// Presents a flat list of paths as a key tree. The entries function runs anew for each query, so
// answers follow the device table and nothing here has to be invalidated.
class EntryKeyProvider : public IRegistryKeyProvider {
public:
    explicit EntryKeyProvider(std::function<std::vector<KeyEntry>()> entries) : entries_(std::move(entries)) {}

    uint32_t KeyExists(const std::string& path) override {
        std::vector<std::string> names;
        return EnumSubKeys(path, &names);
    }

    // Lists the distinct next path elements below a key. With entries "M\1" and "M\2", the empty
    // path yields "M" once and "M" yields "1" and "2". The result also says whether the key
    // exists, which is all that KeyExists uses.
    uint32_t EnumSubKeys(const std::string& path, std::vector<std::string>* names) override {
        names->clear();
        // The provider's own root exists even when no device is in the table.
        bool exists = path.empty();
        // The trailing backslash makes whole elements match, so asking for "M" does not pick up
        // "M2\1".
        const std::string prefix = path.empty() ? std::string() : FoldName(path) + "\\";
        std::vector<std::string> seen;
        for (const KeyEntry& entry : entries_()) {
            const std::string folded = FoldName(entry.path);
            // The entry is the key asked for: it exists but adds no sub-key.
            if (folded + "\\" == prefix) {
                exists = true;
                continue;
            }
            if (folded.compare(0, prefix.size(), prefix) != 0) {
                continue;
            }
            exists = true;
            // For a last element the search gives npos, and substr then stops at the end of the
            // text. The folded prefix's length is used on the unfolded path, so FoldName must not
            // change lengths.
            const size_t end = entry.path.find('\\', prefix.size());
            const std::string child = entry.path.substr(prefix.size(), end - prefix.size());
            bool known = false;
            for (const std::string& s : seen) {
                known = known || s == FoldName(child);
            }
            // Names are compared folded, but the first spelling met is the one returned.
            if (!known) {
                seen.push_back(FoldName(child));
                names->push_back(child);
            }
        }
        return exists ? kErrorSuccess : kErrorFileNotFound;
    }

    // A key that is an entry has exactly one value name. Other paths fall to KeyExists, so a key
    // that exists only as a parent succeeds with an empty list.
    uint32_t EnumValues(const std::string& path, std::vector<std::string>* names) override {
        names->clear();
        for (const KeyEntry& entry : entries_()) {
            if (FoldName(entry.path) == FoldName(path)) {
                names->push_back(entry.valueName);
                return kErrorSuccess;
            }
        }
        return KeyExists(path);
    }

    // Key and value name must both match, ignoring case. A missing key and a missing value give
    // the same error, and the outputs are then untouched.
    uint32_t GetValue(const std::string& path, const std::string& name, ValueType* type,
                      std::vector<uint8_t>* data) override {
        for (const KeyEntry& entry : entries_()) {
            if (FoldName(entry.path) == FoldName(path) && FoldName(entry.valueName) == FoldName(name)) {
                *type = ValueType::String;
                *data = EncodeString(Utf8ToUtf16(entry.value));
                return kErrorSuccess;
            }
        }
        return kErrorFileNotFound;
    }

private:
    std::function<std::vector<KeyEntry>()> entries_;
};

std::vector<devices::UsbInterfaceRecord> Interfaces() {
    std::vector<devices::UsbInterfaceRecord> all;
    devices::EnumUsbInterfaces(&all);
    return all;
}

std::vector<KeyEntry> InterfaceClassEntries() {
    std::vector<KeyEntry> entries;
    for (const devices::UsbInterfaceRecord& usb : Interfaces()) {
        entries.push_back({setupapi::InterfaceKeyName(usb.interfacePath), "DeviceInstance", usb.instanceId});
    }
    return entries;
}

std::vector<KeyEntry> PrintInstanceEntries() {
    static const std::string kPrefix = "USBPRINT\\";
    std::vector<KeyEntry> entries;
    for (const devices::UsbInterfaceRecord& usb : Interfaces()) {
        // Interfaces without a printer child fail this test, since substr of a shorter text simply
        // gives less. "USBPRINT\M\1" passes and is stored as "M\1", relative to the registered
        // prefix.
        if (FoldName(usb.printInstance.substr(0, kPrefix.size())) == FoldName(kPrefix)) {
            entries.push_back({usb.printInstance.substr(kPrefix.size()), "DeviceDesc", usb.description});
        }
    }
    return entries;
}

// A prefix that already has a provider is accepted silently. Other errors are only logged, because
// this runs from a static constructor with no caller to return them to.
void Register(const std::string& prefix, std::function<std::vector<KeyEntry>()> entries) {
    const uint32_t error =
        RegisterVirtualKeyProvider(Root::LocalMachine, prefix, std::make_shared<EntryKeyProvider>(std::move(entries)));
    if (error != kErrorSuccess && error != kErrorAlreadyExists) {
        OutputDebugLine("[registry] cannot answer the keys of " + prefix + ": error " + std::to_string(error));
    }
}

struct UsbKeysRegistration {
    UsbKeysRegistration() {
        Register(setupapi::InterfaceClassKeyPath(setupapi::kGuidDevInterfaceUsbDevice), InterfaceClassEntries);
        Register("SYSTEM\\CurrentControlSet\\Enum\\USBPRINT", PrintInstanceEntries);
    }
};

// Constructing this object during static initialisation registers both providers; no other call
// here does it.
const UsbKeysRegistration registration;

} // namespace

} // namespace registry
} // namespace platform
