/*
 * Carries out one numbered driver or device installation step per call and turns its outcome into
 * an exit code. RunKyvHlp1 checks the command and its argument count, then hands over to one
 * helper that works through the platform layer's setup, spooler, registry or cabinet functions.
 * The device commands share ForEachMatchingDevice, which owns the device set, filters the devices
 * with MatchesDevicePattern and either fills a container map or calls an action for them. Driver
 * updates go through a function the caller passes in, and UpdateExitCode maps its error codes.
 * Zero means success for some commands and failure for others, so an exit code has to be read
 * together with its command.
 */
#include "KyvHlp1.h"

#include "platform/Cabinet.h"
#include "platform/InfFile.h"
#include "platform/MachineRoot.h"
#include "platform/PrinterApi.h"
#include "platform/Registry.h"
#include "platform/SetupApi.h"
#include "platform/SystemFunctions.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace kyvhlp1 {

namespace {

// The leading "@" makes the walk match instance ids instead of hardware ids. Two stars with a
// backslash between them ask for a further separator after the prefix: "USBPRINT\ABC\1" matches,
// "USBPRINT\ABC" does not.
constexpr const char* kUsbPrinterInstances = "@USBPRINT\\*\\*";
// Counted in UTF-16 units over the whole list, with the terminator of each name and the one that
// closes the list.
constexpr size_t kMaxDependentFilesChars = 2048;

// The terminator is not included, so a buffer for an id needs one character more.
constexpr size_t kMaxInstanceIdChars = 200;

bool EqualsNoCase(const std::string& a, const std::string& b) {
    return platform::FoldCase(a) == platform::FoldCase(b);
}

using DeviceSet = platform::setupapi::DeviceInfoSet;
using DeviceData = platform::setupapi::DeviceInfoData;

// A device's instance id; false when it cannot be read or is longer than 200 characters.
bool InstanceIdOf(DeviceSet set, const DeviceData& device, std::string* instanceId) {
    char16_t buffer[kMaxInstanceIdChars + 1];
    uint32_t needed = 0;
    // The size is passed in characters, not bytes, and includes the terminator; an id of exactly
    // 200 characters still fits.
    if (!platform::setupapi::SetupDiGetDeviceInstanceId(set, device, buffer, kMaxInstanceIdChars + 1, &needed)) {
        return false;
    }
    *instanceId = platform::Utf16ToUtf8(buffer);
    return true;
}

// The ids of a list property (hardware or compatible ids); none when the device has none.
std::vector<std::string> IdListOf(DeviceSet set, const DeviceData& device, uint32_t property) {
    std::vector<std::string> ids;
    uint32_t needed = 0;
    // This first call only asks for the size. It has no buffer to fill, so its return value says
    // nothing useful and only the needed size is looked at.
    platform::setupapi::SetupDiGetDeviceRegistryProperty(set, device, property, nullptr, 0, &needed);
    if (needed == 0) {
        return ids;
    }
    std::vector<uint8_t> bytes(needed);
    if (!platform::setupapi::SetupDiGetDeviceRegistryProperty(set, device, property, bytes.data(), needed, &needed)) {
        return ids;
    }
    std::u16string id;
    // The property is a run of little-endian UTF-16 strings: the bytes 0x41 0x00 become "A". The
    // bound i + 1 keeps an odd last byte from being read as half a character.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (c != u'\0') {
            id.push_back(c);
        } else if (id.empty()) {
            // An empty string closes the list: A, 0, B, 0, 0 gives "A" and "B" and stops at the
            // last zero.
            break;
        } else {
            // An id is added only when its terminator is reached.
            ids.push_back(platform::Utf16ToUtf8(id));
            id.clear();
        }
    }
    return ids;
}

// The device's container id in braced text form, read through the setup library's property reader.
bool ContainerIdOf(DeviceSet set, const DeviceData& device, std::string* containerId) {
    // The property reader is looked up at run time, so a system without it makes this function
    // return false and the caller merely records no container id.
    const auto getProperty = platform::LookupSystemFunctionAs<platform::setupapi::SetupDiGetDevicePropertyWFunction>(
        "Setupapi.dll", "SetupDiGetDevicePropertyW");
    if (getProperty == nullptr) {
        return false;
    }
    platform::setupapi::Guid guid = {};
    uint32_t type = 0;
    uint32_t size = 0;
    // The bytes in guid mean something only if the property really has the GUID type, so the type
    // is checked after a successful read too.
    if (!getProperty(set, &device, &platform::setupapi::kDevpkeyDeviceContainerId, &type,
                     reinterpret_cast<uint8_t*>(&guid), sizeof guid, &size, 0) ||
        type != platform::setupapi::kDevpropTypeGuid) {
        return false;
    }
    // Room for 38 characters and the terminator: two braces, four hyphens and 32 hexadecimal
    // digits.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.data1, guid.data2,
                  guid.data3, guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3], guid.data4[4], guid.data4[5],
                  guid.data4[6], guid.data4[7]);
    *containerId = text;
    return true;
}

using DeviceAction = std::function<int(DeviceSet, const DeviceData&, uint32_t index)>;
using ContainerMap = std::map<std::string, std::string>; // instance id -> container id

// Walks the devices that match the pattern (flags 0, or kDigcfPresent for plugged-in devices only). With a
// result map an instance-id pattern records each matching device's container id and no action is called;
// without one the action is called for each, and a non-zero result stops the walk and is its result.
// 0 after a whole walk, 1 when the device set cannot be had.
int ForEachMatchingDevice(uint32_t flags, const std::string& pattern, const DeviceAction& action,
                          ContainerMap* result) {
    namespace setupapi = platform::setupapi;
    const bool instancePattern = !pattern.empty() && pattern[0] == '@';
    // Only an instance pattern without a star names one device that can be opened directly.
    // "@'USB\X\1" takes that short way; "@'USB\X*1" has a star and so takes the full walk, where
    // MatchesIdPattern compares it literally because of the quote. Hardware-id patterns need the
    // full walk in any case.
    const bool everyDevice = pattern.find('*') != std::string::npos || !instancePattern;
    DeviceSet set = nullptr;
    if (everyDevice) {
        set = setupapi::SetupDiGetClassDevs("", setupapi::kDigcfAllClasses | flags);
    } else {
        set = setupapi::SetupDiCreateDeviceInfoList();
        std::string instance = pattern.substr(1);
        // This path does not go through MatchesIdPattern, so the quote that marks a literal id has
        // to be removed here before the id is opened.
        if (!instance.empty() && instance[0] == '\'') {
            instance.erase(0, 1);
        }
        // A named instance that cannot be opened gives the same result, 1, as a missing device
        // set. The set is destroyed here because this return does not reach the cleanup at the
        // end.
        if (set != nullptr && !setupapi::SetupDiOpenDeviceInfo(set, instance, 0, nullptr)) {
            setupapi::SetupDiDestroyDeviceInfoList(set);
            return 1;
        }
    }
    if (set == nullptr) {
        return 1;
    }
    int walk = 0;
    DeviceData device;
    for (uint32_t index = 0; walk == 0 && setupapi::SetupDiEnumDeviceInfo(set, index, &device); ++index) {
        std::string instanceId;
        const bool haveId = InstanceIdOf(set, device, &instanceId);
        if (everyDevice) {
            // In a full walk a device without a readable id is passed over, since it can be
            // neither matched nor recorded. The one device opened by name needs no match and goes
            // on.
            if (!haveId) {
                continue;
            }
            std::vector<std::string> ids;
            // The two id lists are read only for hardware-id patterns; an instance pattern is
            // decided by the instance id alone. The order of the lists does not matter, as one
            // matching id is enough.
            if (!instancePattern) {
                ids = IdListOf(set, device, setupapi::kSpdrpHardwareId);
                const std::vector<std::string> compatible = IdListOf(set, device, setupapi::kSpdrpCompatibleIds);
                ids.insert(ids.end(), compatible.begin(), compatible.end());
            }
            if (!MatchesDevicePattern(pattern, instanceId, ids)) {
                continue;
            }
        } else if ((flags & setupapi::kDigcfPresent) != 0) {
            // The one named device counts as present only while it has a device node.
            uint32_t status = 0;
            uint32_t problem = 0;
            // Opening a device by its id takes no account of presence, so the flag is applied by
            // hand here. Any other status, including a device with a problem, counts as present.
            if (setupapi::CM_Get_DevNode_Status(&status, &problem, device.devInst, 0) == setupapi::kCrNoSuchDevnode) {
                continue;
            }
        }
        if (result != nullptr) {
            // A device whose instance or container id cannot be read is left out of the map
            // without failing the walk. A hardware-id pattern records nothing at all, so callers
            // that want a map must pass a pattern starting with "@".
            std::string containerId;
            if (instancePattern && haveId && ContainerIdOf(set, device, &containerId)) {
                (*result)[instanceId] = containerId;
            }
        } else if (action) {
            // A non-zero value ends the loop through its condition, and the set is still destroyed
            // below.
            walk = action(set, device, index);
        }
    }
    setupapi::SetupDiDestroyDeviceInfoList(set);
    return walk;
}

// Gathers the outcome of several removals: one context is passed through successive RemoveInstance
// calls, so the flag stays set once a removal asks for a restart and the count adds up.
struct RemovalContext {
    bool reboot = false;
    int removed = 0;
};

// Removes one device of the walk (the class installer's DIF_REMOVE, every hardware profile): 1 stops the walk
// when the class installer cannot be called.
int RemoveDevice(DeviceSet set, const DeviceData& device, RemovalContext* context) {
    namespace setupapi = platform::setupapi;
    std::string instanceId;
    // A device without a readable id is left alone and the walk goes on.
    if (!InstanceIdOf(set, device, &instanceId)) {
        return 0;
    }
    setupapi::RemoveDeviceParams params;
    params.header.installFunction = setupapi::kDifRemove;
    params.scope = setupapi::kDiRemoveDeviceGlobal;
    params.hwProfile = 0;
    // The parameters have to be set before the class installer is called, because it takes the
    // scope of the removal from them. The function in the header must be the one that is then
    // called, kDifRemove in both places.
    if (!setupapi::SetupDiSetClassInstallParams(set, &device, &params.header, sizeof params) ||
        !setupapi::SetupDiCallClassInstaller(setupapi::kDifRemove, set, &device)) {
        return 1;
    }
    // The restart flags are read after the removal, since the installer leaves them in the
    // device's install parameters. If they cannot be read, the removal still counts.
    setupapi::DevInstallParams install;
    if (setupapi::SetupDiGetDeviceInstallParams(set, &device, &install) &&
        (install.flags & (setupapi::kDiNeedRestart | setupapi::kDiNeedReboot)) != 0) {
        context->reboot = true;
    }
    ++context->removed;
    return 0;
}

// Removes the device of exactly that instance id (a "*" in it is a character like any other).
void RemoveInstance(const std::string& instanceId, RemovalContext* context) {
    // The "@'" prefix selects the literal comparison. An id without a star is opened directly; one
    // with a star leads to a full walk that still matches only the same text, ignoring case. The
    // result is dropped, so a device that is already gone does not stop the caller's remaining
    // removals.
    ForEachMatchingDevice(
        0, "@'" + instanceId,
        [context](DeviceSet set, const DeviceData& device, uint32_t) { return RemoveDevice(set, device, context); },
        nullptr);
}

// Subtracts the present devices from those known to the system, then removes what is left together
// with the USB printers of the same container whose id holds the part. The pattern must start with
// "@", otherwise both maps stay empty and nothing is removed. Only a failed walk gives 1; the
// outcome of a single removal does not change the exit code.
int RemoveAbsentDevices(const std::string& pattern, const std::string& part) {
    ContainerMap absent;
    ContainerMap present;
    ContainerMap usbPrinters;
    if (ForEachMatchingDevice(0, pattern, nullptr, &absent) != 0 ||
        ForEachMatchingDevice(platform::setupapi::kDigcfPresent, pattern, nullptr, &present) != 0) {
        return 1;
    }
    // Both maps are keyed by instance id, so erasing the present keys leaves the devices that are
    // known but not plugged in. With X and Y known and Y present, X remains.
    for (const auto& entry : present) {
        absent.erase(entry.first);
    }
    // This walk covers plugged-in and absent printers alike and is finished before the first
    // removal, so the container ids are still available when the removals begin.
    if (ForEachMatchingDevice(0, kUsbPrinterInstances, nullptr, &usbPrinters) != 0) {
        return 1;
    }
    RemovalContext context;
    for (const auto& device : absent) {
        // One printer in the container that does not hold the part is enough to keep the absent
        // device, though its matching siblings are still removed. With no USB printer in the
        // container the device itself goes.
        bool kept = false;
        for (const auto& printer : usbPrinters) {
            if (printer.second != device.second) {
                continue;
            }
            if (printer.first.find(part) != std::string::npos) {
                // Two absent devices of one container ask for the same printer twice; the second
                // request finds no device and its result is ignored.
                RemoveInstance(printer.first, &context);
            } else {
                kept = true;
            }
        }
        if (!kept) {
            RemoveInstance(device.first, &context);
        }
    }
    return 0;
}

// Visits the known USB printers whose id holds the part: those with a device node are updated
// through the updater, the others are marked for reinstallation. The first update that returns an
// error ends the walk, so later printers are then not touched.
int UpdateUsbPrinters(const std::string& part, const std::string& infPath, const DeviceDriverUpdater& updater) {
    namespace setupapi = platform::setupapi;
    bool needRestart = false;
    const int result = ForEachMatchingDevice(
        0, kUsbPrinterInstances,
        [&](DeviceSet set, const DeviceData& device, uint32_t) -> int {
            std::string instanceId;
            // The part is compared with exact case, and an empty part is found in any id.
            if (!InstanceIdOf(set, device, &instanceId) || instanceId.find(part) == std::string::npos) {
                return 0;
            }
            uint32_t status = 0;
            uint32_t problem = 0;
            if (setupapi::CM_Get_DevNode_Status(&status, &problem, device.devInst, 0) != setupapi::kCrNoSuchDevnode) {
                bool restart = false;
                const uint32_t update = updater(instanceId, infPath, &restart);
                // A restart asked for by an earlier printer must not be lost when a later one
                // needs none.
                needRestart = needRestart || restart;
                // The error code travels through the walk as an int and is cast back below with
                // its bits unchanged, so 0x800B0109 reaches UpdateExitCode as the same value.
                return static_cast<int>(update);
            }
            // Not plugged in: reinstalled when it next is. A hint only, so errors are passed over.
            uint32_t flags = 0;
            uint32_t size = 0;
            // The present flags are read first so that setting the reinstall bit keeps the others.
            // If they cannot be read, nothing is written.
            if (setupapi::SetupDiGetDeviceRegistryProperty(set, device, setupapi::kSpdrpConfigFlags,
                                                           reinterpret_cast<uint8_t*>(&flags), sizeof flags, &size)) {
                flags |= setupapi::kConfigFlagReinstall;
                setupapi::SetupDiSetDeviceRegistryProperty(set, device, setupapi::kSpdrpConfigFlags,
                                                           reinterpret_cast<const uint8_t*>(&flags), sizeof flags);
            }
            return 0;
        },
        nullptr);
    return UpdateExitCode(static_cast<uint32_t>(result), needRestart);
}

// Accepts one to nine decimal digits and nothing else, no sign and no spaces. The largest value,
// 999999999, fits in 32 bits, so the sum cannot overflow. "42" goes through 4 to 4 * 10 + 2. On
// failure the output is left unchanged.
bool ParseDecimal(const std::string& text, unsigned long* value) {
    if (text.empty() || text.size() > 9) {
        return false;
    }
    unsigned long result = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        result = result * 10 + static_cast<unsigned long>(c - '0');
    }
    *value = result;
    return true;
}

// Limits the whole path, system folder and separator included, not just the file name.
constexpr size_t kMaxSystemPathChars = 512;

// One plain file name: no folder separator and no "..".
bool IsPlainFileName(const std::string& name) {
    // Two dots in a row are refused anywhere in the name, so "a..b.dll" is turned down as well.
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos;
}

int DeleteMonitorAndFile(const std::string& monitor, const std::string& fileName) {
    const std::string path = platform::SystemFolder() + "/" + fileName;
    // Both checks come before the first change, so a refused name leaves the monitor and the file
    // as they were.
    if (!IsPlainFileName(fileName) || path.size() > kMaxSystemPathChars) {
        return 1;
    }
    const std::u16string name = platform::Utf8ToUtf16(monitor);
    // The file is deleted only after the spooler has given up the monitor that uses it.
    if (!platform::DeleteMonitorW(nullptr, nullptr, name.c_str())) {
        return 1;
    }
    ::unlink(path.c_str()); // a file already gone is no failure
    return 0;
}

int ReplaceMonitor(const std::string& monitor, const std::string& dllName) {
    std::u16string name = platform::Utf8ToUtf16(monitor);
    std::u16string dll = platform::Utf8ToUtf16(dllName);
    // The result is ignored because the monitor may not be installed yet; only the add below
    // decides the exit code.
    platform::DeleteMonitorW(nullptr, nullptr, name.c_str());
    platform::MONITOR_INFO_2W info = {};
    // The structure holds plain pointers into these strings, so they must be writable and must
    // outlive the AddMonitorW call.
    info.pName = &name[0];
    info.pEnvironment = nullptr;
    info.pDLLName = &dll[0];
    return platform::AddMonitorW(nullptr, 2, reinterpret_cast<uint8_t*>(&info)) ? 0 : 1;
}

int DeleteDriver(const std::string& driver) {
    const std::u16string name = platform::Utf8ToUtf16(driver);
    // The two nulls stand for the local machine and its own environment.
    return platform::DeletePrinterDriverW(nullptr, nullptr, name.c_str()) ? 0 : 1;
}

// Looks for the printer among the devices first and then among the spooler's printers. A device
// found by its id gives 0, a spooler printer on a USB port gives 1, and finding neither gives 0
// again. The value 2 means that the spooler's list could not be read.
int FindUsbPrinter(const std::string& part, const std::string& driverPrefix) {
    // Has to differ from 1, which the walk returns when there is no device set. That failure is
    // not taken for a find and leads on to the spooler search.
    constexpr int kFound = 2;
    const int walk = ForEachMatchingDevice(
        0, kUsbPrinterInstances,
        [&](DeviceSet set, const DeviceData& device, uint32_t) {
            std::string instanceId;
            return InstanceIdOf(set, device, &instanceId) && instanceId.find(part) != std::string::npos ? kFound : 0;
        },
        nullptr);
    if (walk == kFound) {
        return 0;
    }
    const uint32_t flags = platform::PRINTER_ENUM_LOCAL | platform::PRINTER_ENUM_CONNECTIONS;
    uint32_t needed = 0;
    uint32_t count = 0;
    // Asks only for the size; the second call fills the buffer.
    platform::EnumPrintersW(flags, nullptr, 2, nullptr, 0, &needed, &count);
    // At least one byte is kept, so the second call gets a real pointer even when no printer is
    // installed.
    std::vector<uint8_t> buffer(needed == 0 ? 1 : needed);
    if (!platform::EnumPrintersW(flags, nullptr, 2, buffer.data(), static_cast<uint32_t>(buffer.size()), &needed,
                                 &count)) {
        return 2;
    }
    const std::u16string prefix = platform::Utf8ToUtf16(driverPrefix);
    // The names these records point to lie in the same buffer, which therefore has to live as long
    // as they are read.
    const auto* printers = reinterpret_cast<const platform::PRINTER_INFO_2W*>(buffer.data());
    for (uint32_t i = 0; i < count; ++i) {
        const std::u16string driver = printers[i].pDriverName != nullptr ? printers[i].pDriverName : u"";
        const std::u16string port = printers[i].pPortName != nullptr ? printers[i].pPortName : u"";
        // Both comparisons look at the start of the text with exact case: port "USB001" passes,
        // "LPT1:" does not. A driver name shorter than the prefix does not match, and an empty
        // prefix accepts any driver.
        if (driver.compare(0, prefix.size(), prefix) == 0 && port.compare(0, 3, u"USB") == 0) {
            return 1;
        }
    }
    return 0;
}

// Bounds the driver cache path and the path of NEWDEV.DLL; an INF path may be one character
// shorter at most.
constexpr size_t kMaxPathChars = 260;
constexpr const char* kSetupKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup";
// Shared by the plain copy and the cabinet extraction. The cabinet's member names are looked up
// with exact case, so these spellings must match them.
const char* const kCoreFiles[] = {"stdnames.gpd", "unidrv.dll", "unidrv.hlp", "unidrvui.dll", "unires.dll"};

bool IsFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool CopyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    if (!in || !out) {
        return false;
    }
    out << in.rdbuf();
    // Closing before the check flushes the buffer, so a write error that shows only then still
    // makes the copy fail. An empty source fails too, because streaming no characters sets the
    // fail bit.
    out.close();
    return static_cast<bool>(out) && !in.bad();
}

// ---- Cabinet extraction handlers ----

using ExtractionMap = std::map<std::string, std::string>; // member name -> destination path

// Start of the callbacks handed to FDICreate. Memory the cabinet engine gets here comes back
// through CabFree, so the two must keep using the same allocator.
void* CabAlloc(uint32_t size) {
    return std::malloc(size);
}
void CabFree(void* memory) {
    std::free(memory);
}
intptr_t CabOpen(char* path, int flags, int mode) {
    return ::open(path, flags, mode);
}
uint32_t CabRead(intptr_t handle, void* buffer, uint32_t size) {
    const ssize_t got = ::read(static_cast<int>(handle), buffer, size);
    // Zero already means end of file, so an error needs its own value: minus one as an unsigned
    // number.
    return got < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(got);
}
uint32_t CabWrite(intptr_t handle, void* buffer, uint32_t size) {
    const ssize_t put = ::write(static_cast<int>(handle), buffer, size);
    return put < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(put);
}
int CabClose(intptr_t handle) {
    // CabNotify uses 0 for a skipped member and passes on -1 for a failed open, so neither is
    // treated as an open file here.
    return handle > 0 ? ::close(static_cast<int>(handle)) : 0;
}
long CabSeek(intptr_t handle, long distance, int whence) {
    return static_cast<long>(::lseek(static_cast<int>(handle), distance, whence));
}

// The member's MS-DOS date and time as Unix time: local time unless the attributes say UTC (0x100).
time_t MemberTime(uint16_t date, uint16_t time, uint16_t attributes) {
    std::tm parts = {};
    // The date packs seven bits of year since 1980, four of month and five of day, while tm counts
    // years from 1900 and months from 0. For example 0x5A21 holds 45, 1 and 1: tm_year 125 and
    // tm_mon 0, which is 1 January 2025.
    parts.tm_year = ((date >> 9) & 0x7F) + 80;
    parts.tm_mon = ((date >> 5) & 0x0F) - 1;
    parts.tm_mday = date & 0x1F;
    parts.tm_hour = (time >> 11) & 0x1F;
    parts.tm_min = (time >> 5) & 0x3F;
    // Seconds are stored in steps of two, so 0x6C2F is 13:33:30 with 15 in the low five bits.
    parts.tm_sec = (time & 0x1F) * 2;
    // A negative value lets mktime work out whether daylight saving time applied on that date.
    parts.tm_isdst = -1;
    constexpr uint16_t kAttributeUtcTime = 0x100;
    return (attributes & kAttributeUtcTime) != 0 ? ::timegm(&parts) : std::mktime(&parts);
}

// Steers the extraction for the cabinet engine. For a member about to be copied it returns the
// handle to write to, and after the last write it closes that file and sets its time and mode. The
// map given to the copy call arrives here as pv and decides which members are wanted and where
// they go.
intptr_t CabNotify(platform::cabinet::FDINOTIFICATIONTYPE type, platform::cabinet::FDINOTIFICATION* note) {
    const auto* map = static_cast<const ExtractionMap*>(note->pv);
    switch (type) {
    case platform::cabinet::fdintCOPY_FILE: {
        const auto found = map->find(note->psz1 != nullptr ? note->psz1 : "");
        if (found == map->end()) {
            // Zero tells the engine to skip this member and go on.
            return 0;
        }
        // A failed open returns -1, which the engine takes as the order to stop.
        return ::open(found->second.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
    }
    case platform::cabinet::fdintCLOSE_FILE_INFO: {
        // The file is closed and its data written before the time is set, as a later write would
        // change the modification time again.
        CabClose(note->hf);
        const auto found = map->find(note->psz1 != nullptr ? note->psz1 : "");
        if (found != map->end()) {
            const time_t when = MemberTime(note->date, note->time, note->attribs);
            const struct timespec times[2] = {{when, 0}, {when, 0}};
            ::utimensat(AT_FDCWD, found->second.c_str(), times, 0);
            constexpr uint16_t kAttributeReadOnly = 0x1;
            // The mask 0x27 lets the read-only bit through, so that bit alone decides: 0x21 makes
            // the file read-only, 0x20 does not.
            if ((note->attribs & 0x27 & kAttributeReadOnly) != 0) {
                ::chmod(found->second.c_str(), 0440);
            }
        }
        // Non-zero lets the extraction go on, even if the time or mode could not be set.
        return 1;
    }
    case platform::cabinet::fdintNEXT_CABINET:
        // A non-zero fdie reports trouble with the cabinet asked for, and -1 then gives up instead
        // of having the engine ask again.
        return note->fdie != 0 ? -1 : 0;
    default:
        return 0;
    }
}

// Extracts the core files from "sp3.cab" in the source folder through "Cabinet.dll".
int ExtractCoreFilesFromCabinet(const std::string& source, const std::string& driverFolder) {
    using platform::cabinet::HFDI;
    const auto create =
        platform::LookupSystemFunctionAs<decltype(&platform::cabinet::FDICreate)>("Cabinet.dll", "FDICreate");
    const auto copy = platform::LookupSystemFunctionAs<decltype(&platform::cabinet::FDICopy)>("Cabinet.dll", "FDICopy");
    const auto destroy =
        platform::LookupSystemFunctionAs<decltype(&platform::cabinet::FDIDestroy)>("Cabinet.dll", "FDIDestroy");
    // The functions are needed together, so one missing entry ends the step before a context
    // exists that would have to be destroyed.
    if (create == nullptr || copy == nullptr || destroy == nullptr) {
        return 1;
    }
    platform::cabinet::ERF erf = {};
    // The order of the callbacks is fixed by FDICreate. CabRead and CabWrite have the same type,
    // so swapping them would still compile.
    HFDI context =
        create(CabAlloc, CabFree, CabOpen, CabRead, CabWrite, CabClose, CabSeek, platform::cabinet::cpu80386, &erf);
    if (context == nullptr) {
        return 1;
    }
    ExtractionMap map;
    for (const char* file : kCoreFiles) {
        map[file] = driverFolder + "/" + file;
    }
    // The copy call takes writable text, hence the local strings. The engine joins folder and name
    // as they are, so the source has to end with a separator.
    std::string cabinet = "sp3.cab";
    std::string folder = source;
    const bool extracted = copy(context, &cabinet[0], &folder[0], 0, CabNotify, nullptr, &map) != 0;
    // The context is released whether or not the copy worked; the map was needed only during the
    // copy.
    destroy(context);
    return extracted ? 0 : 1;
}

// Fills the printer driver folder from the driver cache named in the registry, by plain copies if
// the core files lie there one by one, otherwise from the cabinet.
int InstallCoreFiles() {
    uint32_t needed = 0;
    platform::GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &needed);
    // The size is in bytes. The extra character stays zero, so the text is terminated when it is
    // read back as a string.
    std::vector<uint8_t> buffer(needed + sizeof(char16_t));
    if (needed == 0 || !platform::GetPrinterDriverDirectoryW(nullptr, nullptr, 1, buffer.data(), needed, &needed)) {
        return 1;
    }
    const std::string driverFolder = platform::Utf16ToUtf8(reinterpret_cast<const char16_t*>(buffer.data()));
    std::string cache;
    if (platform::registry::GetString(platform::registry::Root::LocalMachine, kSetupKey, "DriverCachePath", &cache) !=
            0 ||
        cache.empty() || cache.size() > kMaxPathChars) {
        return 1;
    }
    // The closing slash is needed twice: file names are appended directly, and the cabinet engine
    // gets this text as its folder.
    const std::string source = cache + "/i386/";
    bool allThere = true;
    for (const char* file : kCoreFiles) {
        // A single missing file rules out the plain copy altogether, and the cabinet is tried
        // instead.
        allThere = allThere && IsFile(source + file);
    }
    if (allThere) {
        for (const char* file : kCoreFiles) {
            // A copy that fails ends the step; there is no second try with the cabinet.
            if (!CopyFile(source + file, driverFolder + "/" + file)) {
                return 1;
            }
        }
        return 0;
    }
    if (IsFile(source + "sp3.cab")) {
        return ExtractCoreFilesFromCabinet(source, driverFolder);
    }
    return 1;
}

// Answers 1 for installed and 0 for not, the reverse of most of the other steps. A system without
// the package function counts as not installed.
int InstallFromPackage(const std::string& infPath, const std::string& driverName) {
    using InstallFunction = int32_t (*)(const char16_t*, const char16_t*, const char16_t*, const char16_t*, uint32_t);
    const auto install =
        platform::LookupSystemFunctionAs<InstallFunction>("Winspool.drv", "InstallPrinterDriverFromPackageW");
    if (install == nullptr) {
        return 0;
    }
    const std::u16string inf = platform::Utf8ToUtf16(infPath);
    const std::u16string driver = platform::Utf8ToUtf16(driverName);
    constexpr uint32_t kCopyAllFiles = 1;
    // The function returns an HRESULT, where zero is success, so the test turns it round.
    return install(nullptr, inf.c_str(), driver.c_str(), nullptr, kCopyAllFiles) == 0 ? 1 : 0;
}

// Builds a driver record from the INF and the arguments and adds it, returning 1 when added and 0
// otherwise. The arguments after the command are the INF, driver, monitor, data file, three
// dependent files, the number of further files and then those files from index 9 on. Callers must
// have checked that at least nine entries are there.
int AddGenericDriver(const std::vector<std::string>& args) {
    unsigned long extra = 0;
    // The command line check lets a count of zero, or one that is not a number, through to here,
    // so such a call ends with 0 and not with the bad command line code.
    if (!ParseDecimal(args[8], &extra) || extra < 1) {
        return 0;
    }
    platform::InfFile inf;
    std::string error;
    if (!inf.Load(args[1], &error)) {
        return 0;
    }
    // Takes the first DriverVer line, whatever its case. Its first field is the date and its
    // second the version; a missing field is passed on as empty text.
    const std::vector<platform::InfLine> driverVer = [&] {
        for (const platform::InfLine& line : inf.Lines("Version")) {
            if (EqualsNoCase(line.key, "DriverVer")) {
                return std::vector<platform::InfLine>{line};
            }
        }
        return std::vector<platform::InfLine>{};
    }();
    const std::string provider = inf.Value("Version", "Provider");
    const std::string date = !driverVer.empty() && !driverVer[0].fields.empty() ? driverVer[0].fields[0] : "";
    const std::string version = !driverVer.empty() && driverVer[0].fields.size() > 1 ? driverVer[0].fields[1] : "";
    const std::vector<platform::InfLine> manufacturers = inf.Lines("Manufacturer");
    const std::string manufacturer = manufacturers.empty() ? "" : manufacturers[0].key;
    const std::vector<platform::InfLine> models = inf.Lines("Microsoft.NTx86");
    // The first model's second field is its hardware id. Only the letters A to Z are lowered
    // below; other characters stay as they are.
    std::string hardwareId = !models.empty() && models[0].fields.size() > 1 ? models[0].fields[1] : "";
    for (char& c : hardwareId) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }

    // Two fixed files come first, then the three named arguments, then the further files. In the
    // list each name ends with a zero and one more zero closes it: "A" and "B" become A, 0, B, 0,
    // 0, five units that count towards the limit.
    std::vector<std::string> dependents = {"UNIRES.DLL", "STDNAMES.GPD", args[5], args[6], args[7]};
    dependents.insert(dependents.end(), args.begin() + 9, args.end());
    std::u16string dependentList;
    for (const std::string& file : dependents) {
        dependentList += platform::Utf8ToUtf16(file);
        dependentList.push_back(u'\0');
    }
    dependentList.push_back(u'\0');
    if (dependentList.size() > kMaxDependentFilesChars) {
        return 0;
    }

    // The record below stores only pointers, so these strings stay local, writable and unchanged
    // until AddPrinterDriverW has returned.
    std::u16string name = platform::Utf8ToUtf16(args[2]);
    std::u16string driverPath = u"UNIDRV.DLL";
    std::u16string dataFile = platform::Utf8ToUtf16(args[4]);
    std::u16string configFile = u"UNIDRVUI.DLL";
    std::u16string helpFile = u"UNIDRV.HLP";
    std::u16string monitor = platform::Utf8ToUtf16(args[3]);
    std::u16string datatype = u"RAW";
    std::u16string manufacturerName = platform::Utf8ToUtf16(manufacturer);
    std::u16string hardware = platform::Utf8ToUtf16(hardwareId);
    std::u16string providerName = platform::Utf8ToUtf16(provider);
    const uint64_t fileTime = platform::InfDriverDate(platform::AnsiToUtf8(platform::Utf8ToAnsi(date)));

    platform::DRIVER_INFO_6W info = {};
    info.cVersion = 6;
    info.pName = &name[0];
    info.pEnvironment = nullptr;
    info.pDriverPath = &driverPath[0];
    info.pDataFile = &dataFile[0];
    info.pConfigFile = &configFile[0];
    info.pHelpFile = &helpFile[0];
    info.pDependentFiles = &dependentList[0];
    info.pMonitorName = &monitor[0];
    info.pDefaultDataType = &datatype[0];
    info.pszzPreviousNames = nullptr;
    // The 64-bit time is split into two halves: 0x0123456789ABCDEF gives 0x89ABCDEF as the low
    // part and 0x01234567 as the high one.
    info.ftDriverDate.dwLowDateTime = static_cast<uint32_t>(fileTime & 0xFFFFFFFFu);
    info.ftDriverDate.dwHighDateTime = static_cast<uint32_t>(fileTime >> 32);
    info.dwlDriverVersion = platform::InfDriverVersion(version);
    info.pszMfgName = &manufacturerName[0];
    info.pszOEMUrl = nullptr;
    info.pszHardwareID = &hardware[0];
    info.pszProvider = &providerName[0];
    // Level 6 tells the spooler that the buffer is a DRIVER_INFO_6W, so the number and the
    // structure type must change together.
    return platform::AddPrinterDriverW(nullptr, 6, reinterpret_cast<uint8_t*>(&info)) ? 1 : 0;
}

} // namespace

// Installs the driver from one INF on one device and returns a Windows error code, zero for
// success. It opens the device in a set of its own, limits the driver search to that INF, lets the
// class installer choose the best compatible driver and has NEWDEV.DLL install it. A restart is
// reported only after a successful installation.
uint32_t UpdateDeviceDriver(const std::string& instanceId, const std::string& infPath, bool* needRestart) {
    namespace setupapi = platform::setupapi;
    *needRestart = false;
    DeviceSet set = setupapi::SetupDiCreateDeviceInfoList();
    if (set == nullptr) {
        return platform::GetLastError();
    }
    // Every step's failure ends the update with the reason the failing call left.
    const uint32_t result = [&]() -> uint32_t {
        DeviceData device;
        // The device must also be the selected one of its set, because the install function below
        // receives only the set.
        if (!setupapi::SetupDiOpenDeviceInfo(set, instanceId, 0, &device) ||
            !setupapi::SetupDiSetSelectedDevice(set, device)) {
            return platform::GetLastError();
        }
        setupapi::DevInstallParams params;
        // The current parameters are fetched first, so the flags added below join those already
        // set.
        if (!setupapi::SetupDiGetDeviceInstallParams(set, &device, &params)) {
            return platform::GetLastError();
        }
        // Leaves room for the terminator: 259 characters pass, 260 do not.
        if (infPath.size() > kMaxPathChars - 1) {
            return platform::kErrorInvalidParameter;
        }
        // With this flag the driver path names a single INF file and not a folder to search.
        params.flags |= setupapi::kDiEnumSingleInf;
        params.driverPath = infPath;
        params.flagsEx |= setupapi::kDiFlagsExAllowExcludedDrvs;
        setupapi::DriverInfoData driver;
        // Each call builds on the one before: the list is built under the new parameters, the
        // choice is made from the list, and the chosen driver is then read back. The chain stops
        // at the first failure, so the last error still belongs to that call.
        if (!setupapi::SetupDiSetDeviceInstallParams(set, &device, params) ||
            !setupapi::SetupDiBuildDriverInfoList(set, &device, setupapi::kSpditCompatDriver) ||
            !setupapi::SetupDiCallClassInstaller(setupapi::kDifSelectBestCompatDrv, set, &device) ||
            !setupapi::SetupDiGetSelectedDriver(set, &device, &driver)) {
            return platform::GetLastError();
        }
        const std::string newdev = platform::SystemFolder() + "/NEWDEV.DLL";
        if (newdev.size() > kMaxPathChars) {
            return platform::kErrorInsufficientBuffer;
        }
        const auto install =
            platform::LookupSystemFunctionAs<setupapi::InstallSelectedDriverFunction>(newdev, "InstallSelectedDriver");
        if (install == nullptr) {
            return platform::GetLastError();
        }
        uint32_t reboot = 0;
        if (!install(nullptr, set, nullptr, true, &reboot)) {
            return platform::GetLastError();
        }
        *needRestart = (reboot & (setupapi::kDiNeedRestart | setupapi::kDiNeedReboot)) != 0;
        return platform::kErrorSuccess;
    }();
    // The steps above return only from the lambda, so each outcome passes through this cleanup.
    // The error code is already stored and cannot be overwritten by it.
    setupapi::SetupDiDestroyDeviceInfoList(set);
    return result;
}

// Success gives 0, or 1 if a restart is needed; on failure the restart flag is ignored. A listed
// error gives its own code, so 0x800B0109 becomes 4, and an unlisted one, such as the 1 of a
// failed walk, becomes 2.
int UpdateExitCode(uint32_t result, bool needRestart) {
    struct Code {
        uint32_t result;
        int exitCode;
    };
    // The exit codes here must stay clear of 0, 1 and 2, which have the meanings fixed below.
    static const Code kCodes[] = {
        {0x800B0101, 3},  {0x800B0109, 4},  {0x800B0110, 5},  {0x80092003, 6}, {5, 7},           {10, 8},  {1920, 10},
        {2, 11},          {206, 12},        {0xE0000235, 13}, {123, 16},       {87, 17},         {14, 21}, {32, 22},
        {0xE0000244, 23}, {0x800B0100, 24}, {1603, 25},       {1630, 27},      {0xE0000203, 28},
    };
    if (result == 0) {
        return needRestart ? 1 : 0;
    }
    for (const Code& code : kCodes) {
        if (code.result == result) {
            return code.exitCode;
        }
    }
    return 2;
}

// Compares without regard to case. A leading quote makes the rest literal, and a pattern without a
// star must equal the whole id. Otherwise the text before the first star and after the last must
// sit at the two ends, with the other pieces in order between them: "A*B*C" matches "aXbYc", where
// "b" is found between positions 1 and 4.
bool MatchesIdPattern(const std::string& pattern, const std::string& id) {
    const std::string text = platform::FoldCase(id);
    if (!pattern.empty() && pattern[0] == '\'') {
        return platform::FoldCase(pattern.substr(1)) == text;
    }
    const std::string folded = platform::FoldCase(pattern);
    const size_t firstStar = folded.find('*');
    if (firstStar == std::string::npos) {
        return folded == text;
    }
    const size_t lastStar = folded.rfind('*');
    const std::string head = folded.substr(0, firstStar);
    const std::string tail = folded.substr(lastStar + 1);
    // The length test keeps head and tail from sharing characters: "AB*BA" needs at least four, so
    // "ABA" does not match.
    if (text.size() < head.size() + tail.size() || text.compare(0, head.size(), head) != 0 ||
        text.compare(text.size() - tail.size(), tail.size(), tail) != 0) {
        return false;
    }
    // The pieces between the stars, in order, within what the head and the tail leave.
    size_t at = head.size();
    const size_t end = text.size() - tail.size();
    size_t piece = firstStar + 1;
    // With a single star the loop does not run. Inside it a next star is always found, since piece
    // is not past the last one, and two stars in a row give an empty piece that is skipped.
    while (piece <= lastStar) {
        const size_t next = folded.find('*', piece);
        const std::string middle = folded.substr(piece, next - piece);
        if (!middle.empty()) {
            // Taking the earliest place leaves the most room for the remaining pieces, so no other
            // place has to be tried. A piece that would reach into the tail is a mismatch.
            const size_t found = text.find(middle, at);
            if (found == std::string::npos || found + middle.size() > end) {
                return false;
            }
            at = found + middle.size();
        }
        piece = next + 1;
    }
    return true;
}

// An "@" pattern is judged by the instance id alone; any other needs just one matching hardware or
// compatible id, so a device without ids cannot match it.
bool MatchesDevicePattern(const std::string& pattern, const std::string& instanceId,
                          const std::vector<std::string>& hardwareAndCompatibleIds) {
    if (!pattern.empty() && pattern[0] == '@') {
        return MatchesIdPattern(pattern.substr(1), instanceId);
    }
    for (const std::string& id : hardwareAndCompatibleIds) {
        // Without the test for empty text a lone "*" would match an empty id.
        if (!id.empty() && MatchesIdPattern(pattern, id)) {
            return true;
        }
    }
    return false;
}

// Repeats the conditions RunKyvHlp1 uses to choose a step, so a new command or argument count has
// to be entered in both.
bool IsKyvHlp1CommandLine(const std::vector<std::string>& args) {
    if (args.empty()) {
        return false;
    }
    const std::string& command = args[0];
    const size_t count = args.size();
    unsigned long extra = 0;
    // For command 9 a readable count must fit the number of arguments: "2" needs 11 entries, the
    // nine fixed ones and two files. An unreadable count is accepted from nine entries on and is
    // turned down later by AddGenericDriver.
    return (command == "1" && count == 3) || (command == "2" && count == 3) || (command == "3" && count == 2) ||
           (command == "4" && count == 1) || (command == "5" && count == 3) || (command == "6" && count == 3) ||
           (command == "7" && count == 4) || (command == "8" && count == 3) ||
           (command == "9" && count >= 9 &&
            (!ParseDecimal(args[8], &extra) || count == static_cast<size_t>(extra) + 9));
}

const char* KyvHlp1Usage() {
    return "Usage: KyvHlp1 COMMAND [ARGUMENT ...]\n"
           "One driver or device installation step on this machine; the exit code is the result.\n"
           "  1 MONITOR FILE        delete the port monitor, then its file of that plain name (0 deleted, 1 not)\n"
           "  2 MONITOR DLL         add the port monitor again with the DLL (0 added, 1 not)\n"
           "  3 DRIVER              delete the printer driver (0 deleted, 1 not)\n"
           "  4                     install the generic driver core files (0 copied, 1 not)\n"
           "  5 PATTERN PART        remove the devices of the instance-id pattern no longer present (0, 1)\n"
           "  6 PART INF            update the drivers of the USB printers whose id holds PART from the INF\n"
           "  7 PART IGNORED PREFIX look for a USB printer (0 found by its id, 1 by a USB port, 0 none, 2)\n"
           "  8 INF DRIVER          install the driver from the INF's package (1 installed, 0 not)\n"
           "  9 INF DRIVER MONITOR DATAFILE DEP1 DEP2 DEP3 N DEP...(N)\n"
           "                        add a driver of the generic driver family (1 added, 0 not)\n"
           "Another command, or another number of arguments, does nothing and ends with 255.\n";
}

// A known command with the wrong number of arguments fits none of the conditions and ends like an
// unknown one. The updater is used by command 6 only.
int RunKyvHlp1(const std::vector<std::string>& args, const DeviceDriverUpdater& updater) {
    try {
        if (args.empty()) {
            return kExitBadCommandLine;
        }
        const std::string& command = args[0];
        if (command == "1" && args.size() == 3) {
            return DeleteMonitorAndFile(args[1], args[2]);
        }
        if (command == "2" && args.size() == 3) {
            return ReplaceMonitor(args[1], args[2]);
        }
        if (command == "3" && args.size() == 2) {
            return DeleteDriver(args[1]);
        }
        if (command == "5" && args.size() == 3) {
            return RemoveAbsentDevices(args[1], args[2]);
        }
        if (command == "6" && args.size() == 3) {
            return UpdateUsbPrinters(args[1], args[2], updater);
        }
        if (command == "7" && args.size() == 4) {
            // The argument at index 2 counts towards the required number but is not passed on.
            return FindUsbPrinter(args[1], args[3]);
        }
        if (command == "4" && args.size() == 1) {
            return InstallCoreFiles();
        }
        if (command == "8" && args.size() == 3) {
            return InstallFromPackage(args[1], args[2]);
        }
        unsigned long extra = 0;
        if (command == "9" && args.size() >= 9 &&
            (!ParseDecimal(args[8], &extra) || args.size() == static_cast<size_t>(extra) + 9)) {
            return AddGenericDriver(args);
        }
        return kExitBadCommandLine;
    } catch (...) {
        // An exception from a step or from the updater ends here, with the same code as a bad
        // command line, and does not reach the caller.
        return kExitBadCommandLine;
    }
}

} // namespace kyvhlp1
