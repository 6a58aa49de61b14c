/*
 * Answers the setup calls for device sets and USB interface lists from the device table, keeping
 * in the set what callers choose between calls. A set is created, queried by index and then
 * destroyed by its caller; failures leave their code in the last error. Installing a driver takes
 * several calls in order: select the device, store install parameters naming one INF, build the
 * driver list, pick the best match, then install it. The driver steps meet in the device's entry,
 * where each reads what the earlier one left. Device node handles outlive the sets and come from a
 * process-wide table behind a mutex.
 */
#include "platform/SetupApi.h"

#include "platform/Devices.h"
#include "platform/DriverStore.h"
#include "platform/InfFile.h"
#include "platform/Registry.h"
#include "platform/SystemFunctions.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include "ValueCodec.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <tuple>

namespace platform {
namespace setupapi {

namespace {

// A device of a device set with what the setup calls keep for it.
struct DeviceEntry {
    // A copy taken when the entry was made, so it can fall behind the device table.
    // SetupDiSetDeviceRegistryProperty replaces it after a successful store.
    devices::DeviceRecord record;
    // The handle from DevInstOf. Entries for the same instance id share it, even across sets.
    uint32_t devInst = 0;
    DevInstallParams installParams;
    // True while removeParams holds parameters that RemoveDevice has not yet used up; false makes
    // it treat the removal as global.
    bool hasRemoveParams = false;
    RemoveDeviceParams removeParams;
    std::vector<DriverInfoData> drivers; // the compatible-driver list, once built
    // Parallel to drivers: SetupDiBuildDriverInfoList clears and fills both together, and
    // SelectBestDriver reads them with the same index.
    std::vector<int> driverRanks;        // lower is better: how the device's ids matched
    // Index into drivers, or -1 while none is chosen. Rebuilding the list resets it, because an
    // old index would name a different driver.
    int selectedDriver = -1;
};

} // namespace

// DeviceInfoSet points to this. It works in one of two modes: with deviceSet true the devices
// vector is filled, otherwise interfaces is. An index handed to a caller therefore means a
// position in one vector or the other, and the calls check the mode or the bounds before using it.
struct DeviceInfoList {
    std::string classGuid;
    std::vector<devices::UsbInterfaceRecord> interfaces;
    bool deviceSet = false;
    std::vector<DeviceEntry> devices;
    // Index into devices, or -1. Only SetupDiSetSelectedDevice sets it, after EntryOf has accepted
    // the index, and devices only grows, so it stays in range.
    int selectedDevice = -1;
};

namespace {

bool IsUsbClass(const std::string& guid) {
    return registry::FoldName(guid) == registry::FoldName(kGuidDevInterfaceUsbDevice);
}

// Lets a caller set the last error and return in one statement. Callers that return a pointer name
// T themselves, since a bare nullptr would deduce std::nullptr_t.
template <typename T> T Fail(uint32_t error, T value) {
    SetLastError(error);
    return value;
}

bool Succeed() {
    SetLastError(kErrorSuccess);
    return true;
}

// Device node handles: one per instance id (compared without case) for the life of the process, from 1.
std::mutex& NodeMutex() {
    static std::mutex mutex;
    return mutex;
}

// Position i holds the id of handle i + 1. Ids are only ever appended, because removing or
// reordering one would change what existing handles mean. Hold NodeMutex while using the returned
// reference.
std::vector<std::string>& NodeIds() {
    static std::vector<std::string>* ids = new std::vector<std::string>(); // lookups may run during exit
    return *ids;
}

// Finds the handle of an id or hands out the next one. The first id seen gets 1, the second 2, and
// asking for the first again in other letter case still gives 1. Search and append share one lock,
// so two threads cannot give the same id two handles.
uint32_t DevInstOf(const std::string& instanceId) {
    std::lock_guard<std::mutex> lock(NodeMutex());
    std::vector<std::string>& ids = NodeIds();
    const std::string folded = registry::FoldName(instanceId);
    for (size_t i = 0; i < ids.size(); ++i) {
        if (registry::FoldName(ids[i]) == folded) {
            return static_cast<uint32_t>(i + 1);
        }
    }
    ids.push_back(instanceId);
    return static_cast<uint32_t>(ids.size());
}

// Reverse of DevInstOf. The id is copied out under the lock because another thread's append may
// move the vector's storage.
bool InstanceOfDevInst(uint32_t devInst, std::string* instanceId) {
    std::lock_guard<std::mutex> lock(NodeMutex());
    const std::vector<std::string>& ids = NodeIds();
    // Handles start at 1, so 0 is no handle and ids.size() is still a good one.
    if (devInst == 0 || devInst > ids.size()) {
        return false;
    }
    *instanceId = ids[devInst - 1];
    return true;
}

DeviceEntry MakeEntry(const devices::DeviceRecord& record) {
    DeviceEntry entry;
    entry.record = record;
    entry.devInst = DevInstOf(record.instanceId);
    return entry;
}

// The device of a device set that the data names; null (with the reason set) when there is none.
DeviceEntry* EntryOf(DeviceInfoSet set, const DeviceInfoData* device) {
    if (set == nullptr) {
        return Fail<DeviceEntry*>(kErrorInvalidHandle, nullptr);
    }
    // No data means the selected device. The index needs no further check, since
    // SetupDiSetSelectedDevice stored it only after it had passed the test below.
    if (device == nullptr) {
        if (set->selectedDevice < 0) {
            return Fail<DeviceEntry*>(kErrorNoDeviceSelected, nullptr);
        }
        return &set->devices[static_cast<size_t>(set->selectedDevice)];
    }
    if (!set->deviceSet || device->index >= set->devices.size()) {
        return Fail<DeviceEntry*>(kErrorInvalidParameter, nullptr);
    }
    return &set->devices[device->index];
}

// Shared end of the property calls. The needed size is written before the buffer is checked, so a
// caller can pass a null buffer, read the size from the kErrorInsufficientBuffer failure and call
// again.
bool CopyOut(const std::vector<uint8_t>& bytes, uint8_t* buffer, uint32_t bufferSize, uint32_t* requiredSize) {
    if (requiredSize != nullptr) {
        *requiredSize = static_cast<uint32_t>(bytes.size());
    }
    if (buffer == nullptr || bufferSize < bytes.size()) {
        return Fail(kErrorInsufficientBuffer, false);
    }
    std::memcpy(buffer, bytes.data(), bytes.size());
    return Succeed();
}

// Accepts only the braced form: 32 hex digits, 4 hyphens and 2 braces make the 38 characters.
// "{A5DCBF10-6530-11D2-901F-00C04FB951ED}" gives data1 0xA5DCBF10, data2 0x6530, data3 0x11D2 and
// data4 starting 0x90, 0x1F. The guid is untouched on failure.
bool ParseGuid(const std::string& text, Guid* guid) {
    unsigned int d1 = 0;
    unsigned int d2 = 0;
    unsigned int d3 = 0;
    unsigned int b[8] = {};
    char close = 0;
    // Twelve conversions are eleven numbers plus the closing character. Reading that character
    // with %c is what lets the brace be checked, as sscanf does not report whether literal text
    // after its last conversion matched.
    if (text.size() != 38 ||
        std::sscanf(text.c_str(), "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x%c", &d1, &d2, &d3, &b[0], &b[1], &b[2], &b[3],
                    &b[4], &b[5], &b[6], &b[7], &close) != 12 ||
        close != '}') {
        return false;
    }
    guid->data1 = d1;
    guid->data2 = static_cast<uint16_t>(d2);
    guid->data3 = static_cast<uint16_t>(d3);
    for (int i = 0; i < 8; ++i) {
        guid->data4[i] = static_cast<uint8_t>(b[i]);
    }
    return true;
}

bool SameKey(const DevPropKey& a, const DevPropKey& b) {
    return a.pid == b.pid && a.fmtid.data1 == b.fmtid.data1 && a.fmtid.data2 == b.fmtid.data2 &&
           a.fmtid.data3 == b.fmtid.data3 && std::memcmp(a.fmtid.data4, b.fmtid.data4, 8) == 0;
}

// "USB\VID_1234&PID_5678&REV_0100" becomes "USB\VID_1234&PID_5678". The position is found in the
// folded copy and applied to the original, so FoldCase has to keep the length.
std::string WithoutRevision(const std::string& hardwareId) {
    const size_t revision = FoldCase(hardwareId).find("&rev_");
    return revision == std::string::npos ? hardwareId : hardwareId.substr(0, revision);
}

// How well a model's ids fit the device: 0 the hardware id, 1 the hardware id without its revision, 2 + i
// the i-th compatible id; -1 not at all.
int MatchRank(const devices::DeviceRecord& device, const InfModel& model, std::string* matchingId) {
    std::vector<std::string> deviceIds;
    if (!device.hardwareId.empty()) {
        deviceIds.push_back(device.hardwareId);
        // An id without a revision fills both slots with the same text and matches at rank 0, as
        // the lower rank is tried first.
        deviceIds.push_back(WithoutRevision(device.hardwareId));
    } else {
        // Two empty placeholders keep the first compatible id at rank 2 when there is no hardware
        // id; the loop below skips them.
        deviceIds.push_back(std::string());
        deviceIds.push_back(std::string());
    }
    deviceIds.insert(deviceIds.end(), device.compatibleIds.begin(), device.compatibleIds.end());
    // Ranks are the outer loop, so the best-fitting device id wins whatever the order of the
    // model's ids. The matching id is returned as the model spells it and is left alone when
    // nothing matches.
    for (size_t rank = 0; rank < deviceIds.size(); ++rank) {
        if (deviceIds[rank].empty()) {
            continue;
        }
        for (const std::string& id : model.ids) {
            if (FoldCase(id) == FoldCase(deviceIds[rank])) {
                *matchingId = id;
                return static_cast<int>(rank);
            }
        }
    }
    return -1;
}

// "mm/dd/yyyy,a.b.c.d" as numbers that compare in order: date first, then the four version parts.
std::tuple<int, int, int, int, int, int, int> DriverRank(const std::string& driverVer) {
    int month = 0, day = 0, year = 0, a = 0, b = 0, c = 0, d = 0;
    std::sscanf(driverVer.c_str(), "%d/%d/%d,%d.%d.%d.%d", &month, &day, &year, &a, &b, &c, &d);
    return std::make_tuple(year, month, day, a, b, c, d);
}

} // namespace

// Builds either an interface list or a device set; when both flags are given, the interface flag
// decides. In a device set the class is stored but does not filter the devices. An interface class
// other than the USB one gives an empty list, not an error. The caller owns the result and frees
// it with SetupDiDestroyDeviceInfoList.
DeviceInfoSet SetupDiGetClassDevs(const std::string& classGuid, uint32_t flags) {
    if ((flags & (kDigcfDeviceInterface | kDigcfAllClasses)) == 0) {
        return Fail<DeviceInfoSet>(kErrorInvalidParameter, nullptr);
    }
    auto* set = new DeviceInfoList;
    set->classGuid = classGuid;
    if ((flags & kDigcfDeviceInterface) == 0) {
        set->deviceSet = true;
        devices::RefreshFromDeviceTree(); // what is plugged in now; a failed refresh leaves the table as it was
        std::vector<devices::DeviceRecord> all;
        const uint32_t error = devices::EnumDevices(&all);
        if (error != kErrorSuccess) {
            delete set;
            return Fail<DeviceInfoSet>(error, nullptr);
        }
        for (const devices::DeviceRecord& device : all) {
            // Without kDigcfPresent, devices known to the table but not plugged in are listed too.
            if ((flags & kDigcfPresent) == 0 || device.present) {
                set->devices.push_back(MakeEntry(device));
            }
        }
    } else if (IsUsbClass(classGuid)) {
        std::vector<devices::UsbInterfaceRecord> all;
        const uint32_t error = devices::EnumUsbInterfaces(&all);
        if (error != kErrorSuccess) {
            delete set;
            return Fail<DeviceInfoSet>(error, nullptr);
        }
        for (const devices::UsbInterfaceRecord& usb : all) {
            devices::DeviceRecord device;
            // The device record decides whether the interface is present. If it cannot be read, an
            // interface with a device node counts as present.
            const bool present =
                devices::GetDevice(usb.instanceId, &device) == kErrorSuccess ? device.present : !usb.deviceNode.empty();
            if ((flags & kDigcfPresent) == 0 || present) {
                set->interfaces.push_back(usb);
            }
        }
    }
    SetLastError(kErrorSuccess);
    return set;
}

// Starts an empty device set, which SetupDiOpenDeviceInfo then fills one device at a time.
DeviceInfoSet SetupDiCreateDeviceInfoList() {
    auto* set = new DeviceInfoList;
    set->deviceSet = true;
    SetLastError(kErrorSuccess);
    return set;
}

// Gives the entry of an instance id, adding it from the device table if the set lacks it. Opening
// the same id twice returns the same index and keeps the install parameters and driver list stored
// there. The entry found this way is not read again from the table.
bool SetupDiOpenDeviceInfo(DeviceInfoSet set, const std::string& instanceId, uint32_t /*flags*/,
                           DeviceInfoData* device) {
    if (set == nullptr || !set->deviceSet) {
        return Fail(kErrorInvalidHandle, false);
    }
    for (size_t i = 0; i < set->devices.size(); ++i) {
        if (registry::FoldName(set->devices[i].record.instanceId) == registry::FoldName(instanceId)) {
            if (device != nullptr) {
                device->index = static_cast<uint32_t>(i);
                device->devInst = set->devices[i].devInst;
            }
            return Succeed();
        }
    }
    devices::DeviceRecord record;
    const uint32_t error = devices::GetDevice(instanceId, &record);
    if (error != kErrorSuccess) {
        // The table's "not found" becomes the code setup callers expect for a missing device;
        // other errors pass through unchanged.
        return Fail(error == kErrorFileNotFound ? kErrorNoSuchDevinst : error, false);
    }
    // Appending at the end leaves the indexes already given out valid.
    set->devices.push_back(MakeEntry(record));
    if (device != nullptr) {
        device->index = static_cast<uint32_t>(set->devices.size() - 1);
        device->devInst = set->devices.back().devInst;
    }
    return Succeed();
}

// Callers count index up from 0 until kErrorNoMoreItems ends the loop. An interface list gives
// that at once, having no device entries.
bool SetupDiEnumDeviceInfo(DeviceInfoSet set, uint32_t index, DeviceInfoData* device) {
    if (set == nullptr || device == nullptr) {
        return Fail(kErrorInvalidHandle, false);
    }
    if (!set->deviceSet || index >= set->devices.size()) {
        return Fail(kErrorNoMoreItems, false);
    }
    device->index = index;
    device->devInst = set->devices[index].devInst;
    return Succeed();
}

// Sizes here count char16_t units including the terminator, not bytes: a 3-unit id needs 4, and 8
// bytes are copied. As in CopyOut, the needed size is given even when the buffer is missing or too
// small.
bool SetupDiGetDeviceInstanceId(DeviceInfoSet set, const DeviceInfoData& device, char16_t* buffer, uint32_t bufferSize,
                                uint32_t* requiredSize) {
    DeviceEntry* entry = EntryOf(set, &device);
    if (entry == nullptr) {
        return false;
    }
    const std::u16string id = Utf8ToUtf16(entry->record.instanceId);
    if (requiredSize != nullptr) {
        *requiredSize = static_cast<uint32_t>(id.size() + 1);
    }
    if (buffer == nullptr || bufferSize < id.size() + 1) {
        return Fail(kErrorInsufficientBuffer, false);
    }
    std::memcpy(buffer, id.c_str(), (id.size() + 1) * sizeof(char16_t));
    return Succeed();
}

// Steps through the list as SetupDiEnumDeviceInfo does. Asking for a class other than the one the
// set was made for ends the enumeration immediately. The data handed back is just a position,
// which SetupDiGetDeviceInterfaceDetail turns into a path.
bool SetupDiEnumDeviceInterfaces(DeviceInfoSet set, const std::string& classGuid, uint32_t index,
                                 DeviceInterfaceData* data) {
    if (set == nullptr || data == nullptr) {
        return Fail(kErrorInvalidHandle, false);
    }
    if (registry::FoldName(classGuid) != registry::FoldName(set->classGuid) || index >= set->interfaces.size()) {
        return Fail(kErrorNoMoreItems, false);
    }
    data->classGuid = classGuid;
    data->index = index;
    SetLastError(kErrorSuccess);
    return true;
}

bool SetupDiGetDeviceInterfaceDetail(DeviceInfoSet set, const DeviceInterfaceData& data, std::u16string* devicePath,
                                     DeviceInfoData* device) {
    if (set == nullptr || data.index >= set->interfaces.size()) {
        return Fail(kErrorInvalidParameter, false);
    }
    if (devicePath != nullptr) {
        *devicePath = Utf8ToUtf16(set->interfaces[data.index].interfacePath);
    }
    if (device != nullptr) {
        // The interface's own position, which SetupDiGetDeviceRegistryProperty uses in an
        // interface list to find the service name.
        device->index = data.index;
    }
    SetLastError(kErrorSuccess);
    return true;
}

// What can be read depends on the kind of set: config flags and ids from a device set, only the
// service name from an interface list. Values come out in the byte form of the stored registry.
bool SetupDiGetDeviceRegistryProperty(DeviceInfoSet set, const DeviceInfoData& device, uint32_t property,
                                      uint8_t* buffer, uint32_t bufferSize, uint32_t* requiredSize) {
    if (set != nullptr && set->deviceSet) {
        DeviceEntry* entry = EntryOf(set, &device);
        if (entry == nullptr) {
            return false;
        }
        std::vector<uint8_t> bytes;
        if (property == kSpdrpConfigFlags) {
            bytes = registry::EncodeDword(entry->record.configFlags);
        } else if (property == kSpdrpHardwareId || property == kSpdrpCompatibleIds) {
            const std::vector<std::string> ids = property == kSpdrpHardwareId
                                                     ? std::vector<std::string>{entry->record.hardwareId}
                                                     : entry->record.compatibleIds;
            // No ids, or an empty first one, counts as no data. EncodeMultiString also refuses an
            // empty id further on, because it would end the list early for a reader.
            if (ids.empty() || ids[0].empty() || !registry::EncodeMultiString(ids, &bytes)) {
                return Fail(kErrorInvalidData, false);
            }
        } else {
            return Fail(kErrorInvalidData, false);
        }
        return CopyOut(bytes, buffer, bufferSize, requiredSize);
    }
    if (set == nullptr || device.index >= set->interfaces.size()) {
        return Fail(kErrorInvalidParameter, false);
    }
    if (property != kSpdrpService) {
        return Fail(kErrorInvalidParameter, false);
    }
    const std::string& service = set->interfaces[device.index].service;
    if (service.empty()) {
        return Fail(kErrorInvalidData, false);
    }
    return CopyOut(registry::EncodeString(Utf8ToUtf16(service)), buffer, bufferSize, requiredSize);
}

// Only the config flags can be written, as exactly four bytes. The current record is read, changed
// in that one field and stored, and the set's copy is replaced only once the store has worked.
bool SetupDiSetDeviceRegistryProperty(DeviceInfoSet set, const DeviceInfoData& device, uint32_t property,
                                      const uint8_t* buffer, uint32_t bufferSize) {
    DeviceEntry* entry = EntryOf(set, &device);
    if (entry == nullptr) {
        return false;
    }
    if (property != kSpdrpConfigFlags || buffer == nullptr || bufferSize != sizeof(uint32_t)) {
        return Fail(kErrorInvalidParameter, false);
    }
    uint32_t flags = 0;
    std::memcpy(&flags, buffer, sizeof flags); // the layer's machines are little-endian, as the stored DWORD
    // The other fields as they are now: the set's copy may be older.
    devices::DeviceRecord record;
    uint32_t error = devices::GetDevice(entry->record.instanceId, &record);
    if (error != kErrorSuccess) {
        return Fail(error == kErrorFileNotFound ? kErrorNoSuchDevinst : error, false);
    }
    record.configFlags = flags;
    error = devices::SetDevice(record);
    if (error != kErrorSuccess) {
        return Fail(error, false);
    }
    entry->record = record;
    return Succeed();
}

// Answers one property, the container id, for a device of a device set. The type is written before
// the buffer is checked, so a first call with no buffer yields both type and size.
bool SetupDiGetDevicePropertyW(DeviceInfoSet set, const DeviceInfoData* device, const DevPropKey* key,
                               uint32_t* propertyType, uint8_t* buffer, uint32_t bufferSize, uint32_t* requiredSize,
                               uint32_t flags) {
    if (key == nullptr || propertyType == nullptr || flags != 0) {
        return Fail(kErrorInvalidParameter, false);
    }
    // Unlike the install calls, a null device does not mean the selected one here; it is an
    // invalid parameter.
    DeviceEntry* entry = device != nullptr ? EntryOf(set, device) : nullptr;
    if (entry == nullptr) {
        return device == nullptr ? Fail(kErrorInvalidParameter, false) : false;
    }
    Guid guid = {};
    // A container id that is missing or not in GUID form gets the same answer as an unknown
    // property.
    if (!SameKey(*key, kDevpkeyDeviceContainerId) || !ParseGuid(entry->record.containerId, &guid)) {
        return Fail(kErrorNotFound, false);
    }
    *propertyType = kDevpropTypeGuid;
    std::vector<uint8_t> bytes(sizeof(Guid));
    std::memcpy(bytes.data(), &guid, sizeof(Guid));
    return CopyOut(bytes, buffer, bufferSize, requiredSize);
}

// Stores removal parameters for a later kDifRemove, or drops them when params is null. They are
// copied, so the caller's structure may go away after the call.
bool SetupDiSetClassInstallParams(DeviceInfoSet set, const DeviceInfoData* device, const ClassInstallHeader* params,
                                  uint32_t size) {
    DeviceEntry* entry = EntryOf(set, device);
    if (entry == nullptr) {
        return false;
    }
    if (params == nullptr) {
        entry->hasRemoveParams = false;
        return Succeed();
    }
    // cbSize covers the header alone while size covers the whole structure. Both must fit before
    // the cast below, as it reads fields beyond the header.
    if (params->cbSize != sizeof(ClassInstallHeader) || params->installFunction != kDifRemove ||
        size != sizeof(RemoveDeviceParams)) {
        return Fail(kErrorInvalidParameter, false);
    }
    const auto* remove = reinterpret_cast<const RemoveDeviceParams*>(params);
    if (remove->scope != kDiRemoveDeviceGlobal && remove->scope != kDiRemoveDeviceConfigSpecific) {
        return Fail(kErrorInvalidParameter, false);
    }
    entry->removeParams = *remove;
    entry->hasRemoveParams = true;
    return Succeed();
}

namespace {

bool RemoveDevice(DeviceEntry* entry) {
    if (entry->hasRemoveParams && entry->removeParams.scope != kDiRemoveDeviceGlobal) {
        // The machine has one hardware profile: a removal from one profile is not known here.
        return Fail(kErrorInvalidParameter, false);
    }
    const uint32_t error = devices::RemoveDevice(entry->record.instanceId);
    if (error != kErrorSuccess) {
        return Fail(error == kErrorFileNotFound ? kErrorNoSuchDevinst : error, false);
    }
    // The parameters serve one removal; a failed one keeps them for another try. The entry itself
    // stays in the set, so the indexes of other devices do not shift.
    entry->hasRemoveParams = false;
    return Succeed();
}

// Picks the lowest rank, and among equal ranks the newest DriverVer. Both comparisons are strict,
// so a full tie keeps the earlier driver: ranks {1, 0, 0} with equal versions select index 1.
bool SelectBestDriver(DeviceEntry* entry) {
    int best = -1;
    for (size_t i = 0; i < entry->drivers.size(); ++i) {
        if (best < 0) {
            best = static_cast<int>(i);
            continue;
        }
        const size_t b = static_cast<size_t>(best);
        if (entry->driverRanks[i] < entry->driverRanks[b] ||
            (entry->driverRanks[i] == entry->driverRanks[b] &&
             DriverRank(entry->drivers[i].driverVer) > DriverRank(entry->drivers[b].driverVer))) {
            best = static_cast<int>(i);
        }
    }
    // The list is empty, either because no model matched or because SetupDiBuildDriverInfoList has
    // not filled it. An earlier selection is not touched.
    if (best < 0) {
        return Fail(kErrorNoCompatDrivers, false);
    }
    entry->selectedDriver = best;
    return Succeed();
}

} // namespace

// Handles removal and best-driver selection. The selection reads the list from
// SetupDiBuildDriverInfoList, so that call has to come first.
bool SetupDiCallClassInstaller(uint32_t installFunction, DeviceInfoSet set, const DeviceInfoData* device) {
    DeviceEntry* entry = EntryOf(set, device);
    if (entry == nullptr) {
        return false;
    }
    if (installFunction == kDifRemove) {
        return RemoveDevice(entry);
    }
    if (installFunction == kDifSelectBestCompatDrv) {
        return SelectBestDriver(entry);
    }
    return Fail(kErrorInvalidParameter, false);
}

bool SetupDiGetDeviceInstallParams(DeviceInfoSet set, const DeviceInfoData* device, DevInstallParams* params) {
    DeviceEntry* entry = EntryOf(set, device);
    if (entry == nullptr) {
        return false;
    }
    if (params == nullptr) {
        return Fail(kErrorInvalidParameter, false);
    }
    *params = entry->installParams;
    return Succeed();
}

// Replaces all stored parameters, so a caller changing one field should start from
// SetupDiGetDeviceInstallParams. It does not rebuild the driver list; the new path counts from the
// next SetupDiBuildDriverInfoList.
bool SetupDiSetDeviceInstallParams(DeviceInfoSet set, const DeviceInfoData* device, const DevInstallParams& params) {
    DeviceEntry* entry = EntryOf(set, device);
    if (entry == nullptr) {
        return false;
    }
    constexpr size_t kMaxPath = 260;
    // The limit leaves room for a terminator: a path of 259 passes and one of 260 is refused.
    if (params.driverPath.size() >= kMaxPath) {
        return Fail(kErrorInvalidParameter, false);
    }
    entry->installParams = params;
    return Succeed();
}

// Matches the models of one INF against the device's ids and keeps those that fit, each with its
// rank. The stored install parameters must already name the INF.
bool SetupDiBuildDriverInfoList(DeviceInfoSet set, const DeviceInfoData* device, uint32_t driverType) {
    DeviceEntry* entry = EntryOf(set, device);
    if (entry == nullptr) {
        return false;
    }
    if (driverType != kSpditCompatDriver) {
        return Fail(kErrorInvalidParameter, false);
    }
    // Cleared before anything can fail below, so a file that cannot be loaded leaves an empty list
    // instead of the previous one.
    entry->drivers.clear();
    entry->driverRanks.clear();
    entry->selectedDriver = -1;
    // With no single INF named there is nothing to search. The call succeeds with an empty list,
    // and a later selection reports kErrorNoCompatDrivers.
    if ((entry->installParams.flags & kDiEnumSingleInf) == 0 || entry->installParams.driverPath.empty()) {
        return Succeed();
    }
    InfFile inf;
    std::string reason;
    if (!inf.Load(entry->installParams.driverPath, &reason)) {
        return Fail(kErrorFileNotFound, false);
    }
    std::string driverVer;
    for (const InfLine& line : inf.Lines("Version")) {
        if (FoldCase(line.key) == "driverver") {
            for (size_t i = 0; i < line.fields.size(); ++i) {
                // The INF reader splits the line into fields, so date and version are joined again
                // with a comma to give the form DriverRank parses.
                driverVer += (i > 0 ? "," : "") + line.fields[i];
            }
        }
    }
    for (const InfModel& model : inf.Models()) {
        std::string matchingId;
        const int rank = MatchRank(entry->record, model, &matchingId);
        if (rank < 0) {
            continue;
        }
        DriverInfoData driver;
        driver.description = model.description;
        driver.manufacturer = model.manufacturer;
        driver.provider = inf.Value("Version", "Provider");
        driver.driverVer = driverVer;
        driver.infPath = entry->installParams.driverPath;
        driver.matchingId = matchingId;
        entry->drivers.push_back(driver);
        entry->driverRanks.push_back(rank);
    }
    return Succeed();
}

bool SetupDiGetSelectedDriver(DeviceInfoSet set, const DeviceInfoData* device, DriverInfoData* driver) {
    DeviceEntry* entry = EntryOf(set, device);
    if (entry == nullptr) {
        return false;
    }
    if (entry->selectedDriver < 0) {
        return Fail(kErrorNoDriverSelected, false);
    }
    if (driver != nullptr) {
        *driver = entry->drivers[static_cast<size_t>(entry->selectedDriver)];
    }
    return Succeed();
}

// Sets the device that calls with a null device use; InstallSelectedDriver has no other way to
// learn its target.
bool SetupDiSetSelectedDevice(DeviceInfoSet set, const DeviceInfoData& device) {
    if (EntryOf(set, &device) == nullptr) {
        return false;
    }
    set->selectedDevice = static_cast<int>(device.index);
    return Succeed();
}

// Reports through its return value and does not set the last error itself. The table is refreshed
// first so that a device unplugged since the handle was given out is noticed. The two outputs are
// written only on success.
uint32_t CM_Get_DevNode_Status(uint32_t* status, uint32_t* problemNumber, uint32_t devInst, uint32_t flags) {
    if (status == nullptr || problemNumber == nullptr) {
        return kCrInvalidPointer;
    }
    if (flags != 0) {
        return kCrInvalidFlag;
    }
    std::string instanceId;
    if (!InstanceOfDevInst(devInst, &instanceId)) {
        return kCrInvalidDevnode;
    }
    devices::RefreshFromDeviceTree();
    devices::DeviceRecord record;
    if (devices::GetDevice(instanceId, &record) != kErrorSuccess || !record.present) {
        return kCrNoSuchDevnode;
    }
    *status = kDnStarted | kDnDriverLoaded;
    *problemNumber = 0;
    return kCrSuccess;
}

// Installs the INF of the chosen driver on the selected device. It needs both
// SetupDiSetSelectedDevice and a successful kDifSelectBestCompatDrv beforehand, and fails with a
// separate error for each that is missing.
bool InstallSelectedDriver(void* /*parentWindow*/, DeviceInfoSet set, const char16_t* /*reserved*/, bool /*backup*/,
                           uint32_t* reboot) {
    DeviceEntry* entry = EntryOf(set, nullptr);
    if (entry == nullptr) {
        return false;
    }
    if (entry->selectedDriver < 0) {
        return Fail(kErrorNoDriverSelected, false);
    }
    const DriverInfoData& driver = entry->drivers[static_cast<size_t>(entry->selectedDriver)];
    bool needReboot = false;
    const uint32_t error = drivers::InstallDriverPackageOnDevice(driver.infPath, entry->record.instanceId, &needReboot);
    // Written before the error check, so the caller gets a value even when the installation
    // failed.
    if (reboot != nullptr) {
        *reboot = needReboot ? kDiNeedReboot : 0;
    }
    if (error != kErrorSuccess) {
        return Fail(error, false);
    }
    return Succeed();
}

// Opens nothing: it yields the key's path below HKEY_LOCAL_MACHINE and checks that the key exists.
// The path is filled in even when that check fails.
bool SetupDiOpenClassRegKeyEx(const std::string& classGuid, uint32_t flags, std::string* keyPath) {
    if (flags != kDiocrInterface || keyPath == nullptr || classGuid.empty()) {
        return Fail(kErrorInvalidParameter, false);
    }
    *keyPath = InterfaceClassKeyPath(classGuid);
    const uint32_t error = registry::KeyExists(registry::Root::LocalMachine, *keyPath);
    SetLastError(error);
    return error == kErrorSuccess;
}

void SetupDiDestroyDeviceInfoList(DeviceInfoSet set) {
    delete set;
}

std::string InterfaceClassKeyPath(const std::string& classGuid) {
    return "SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\" + classGuid;
}

std::string InterfaceKeyName(const std::string& interfacePath) {
    return interfacePath.compare(0, 4, "\\\\?\\") == 0 ? "##?#" + interfacePath.substr(4) : interfacePath;
}

namespace {
// These objects register the functions under a module and function name while static objects are
// initialised.
const SystemFunctionRegistrar kGetDevicePropertyEntry("setupapi", "SetupDiGetDevicePropertyW",
                                                      &SetupDiGetDevicePropertyW);
const SystemFunctionRegistrar kInstallSelectedDriverEntry("newdev", "InstallSelectedDriver", &InstallSelectedDriver);
} // namespace

} // namespace setupapi
} // namespace platform
