/*
 * Keeps driver packages as folders in a store on disk and records in the machine database which
 * package serves which device. Each public call that takes an INF runs ReadPackage, which checks
 * the INF and derives the store name from its file name and contents; that name links the folder
 * to the database rows. Installing copies the files through Preinstall before it writes the rows,
 * while uninstalling deletes the rows before the folder. Calls that install or remove packages
 * require IsAdministrator, and failures come back as error codes, often with a log line.
 */
#include "platform/DriverStore.h"

#include "platform/Devices.h"
#include "platform/InfFile.h"
#include "platform/MachineDb.h"
#include "platform/MachineRoot.h"
#include "platform/Security.h"
#include "platform/WinError.h"

#include <openssl/sha.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sqlite3.h>
#include <sstream>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace platform {
namespace drivers {

namespace {

// Flags with a bit outside the low six are refused before anything is read: 0x40 fails, 0x3F
// passes.
constexpr uint32_t kKnownFlags = 0x3F;

// With instance_id as a case-insensitive primary key a device has at most one driver, and
// installing another replaces its row. A package may serve many devices.
constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS device_drivers ("
                                " instance_id TEXT PRIMARY KEY COLLATE NOCASE,"
                                " store_name TEXT NOT NULL,"
                                " driver_ver TEXT NOT NULL DEFAULT '');";

sqlite3* Db(uint32_t* error) {
    // The schema is registered once, on the first call and before the connection is asked for.
    // Callers go through here before Transact even when they do not use the returned handle.
    static const bool registered = [] {
        MachineDb::RegisterSchema(kSchema);
        return true;
    }();
    (void)registered;
    return MachineDb::Connection(error);
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

void Log(const DriverLog& log, uint32_t type, uint32_t error, const std::string& text) {
    if (log) {
        log(type, error, text);
    }
}

bool ReadFile(const std::string& path, std::string* bytes) {
    struct stat st {};
    // Opening a folder for reading can succeed on Linux, so the type is checked first.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    *bytes = data.str();
    return static_cast<bool>(in) || in.eof();
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RemoveFolder(const std::string& path) {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) {
        // A folder that does not exist counts as removed, which lets Preinstall clear a leftover
        // without checking for one.
        return errno == ENOENT;
    }
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            ::unlink((path + "/" + name).c_str());
        }
    }
    ::closedir(dir);
    // Only direct entries are unlinked; a subfolder survives that and makes rmdir fail, so the
    // result is false.
    return ::rmdir(path.c_str()) == 0;
}

bool CopyFile(const std::string& from, const std::string& to) {
    std::string bytes;
    if (!ReadFile(from, &bytes)) {
        return false;
    }
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
    // A short write counts as failure. The copy may then be incomplete, and the caller has to
    // delete it, as Preinstall does with its whole temporary folder.
    bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (fd >= 0) {
        ShareMachineFile(fd);
        ok = ::close(fd) == 0 && ok;
    }
    return ok;
}

// A plain file name: no folder part, nothing that leaves the folder.
bool PlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // For /x.inf the result is empty, and adding a slash and a name still gives a path in the root
    // folder.
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One package as read from its INF.
struct Package {
    std::string infPath;
    std::string infName;   // the INF's file name
    std::string storeName; // <inf name without extension, lower case>_<16 hex digits of its SHA-1>
    std::string driverVer; // "07/25/2014,6.1.7600.16385"
    InfFile inf;
};

// Expects a fresh Package, since driverVer is appended to and not reset. The parsed INF is already
// in the package when a later check fails, so its contents count only after kErrorSuccess.
uint32_t ReadPackage(const std::string& infPath, const DriverLog& log, Package* package) {
    std::string bytes;
    if (!ReadFile(infPath, &bytes)) {
        Log(log, kLogError, kErrorFileNotFound, "INF file '" + infPath + "' not found");
        return kErrorFileNotFound;
    }
    std::string error;
    if (!package->inf.Parse(bytes, &error)) {
        Log(log, kLogError, kErrorGeneralSyntax, "INF file '" + infPath + "': " + error);
        return kErrorGeneralSyntax;
    }
    if (package->inf.Value("Version", "Signature").empty()) {
        Log(log, kLogError, kErrorWrongInfStyle, "INF file '" + infPath + "' has no [Version] signature");
        return kErrorWrongInfStyle;
    }
    unsigned char digest[SHA_DIGEST_LENGTH];
    // Only the INF's bytes are hashed. An edited INF becomes a new package, but a change to
    // another source file alone keeps the store name, and Preinstall then reports the package as
    // already there.
    SHA1(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    char hex[17];
    for (int i = 0; i < 8; ++i) {
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    }
    package->infPath = infPath;
    package->infName = NameOf(infPath);
    std::string stem = Lower(package->infName);
    const size_t dot = stem.rfind('.');
    // Only the last extension goes: Net.V2.INF becomes net.v2. A leading dot is kept, so .inf does
    // not become an empty stem.
    if (dot != std::string::npos && dot > 0) {
        stem.resize(dot);
    }
    package->storeName = stem + "_" + hex;
    const std::vector<InfLine> version = package->inf.Lines("Version");
    for (const InfLine& line : version) {
        if (Lower(line.key) == "driverver") {
            // The value arrives as separate fields, which are joined by commas again into the form
            // that DriverRank reads. Without such a line driverVer stays empty.
            for (size_t i = 0; i < line.fields.size(); ++i) {
                package->driverVer += (i ? "," : "") + line.fields[i];
            }
        }
    }
    return kErrorSuccess;
}

// "mm/dd/yyyy,a.b.c.d" as numbers that compare in order: date first, then the four version parts.
std::tuple<int, int, int, int, int, int, int> DriverRank(const std::string& driverVer) {
    int month = 0, day = 0, year = 0, a = 0, b = 0, c = 0, d = 0;
    // Parsing stops at the first mismatch and the remaining numbers stay 0: 07/25/2014 alone ranks
    // as (2014, 7, 25, 0, 0, 0, 0), and an empty text as all zeros.
    std::sscanf(driverVer.c_str(), "%d/%d/%d,%d.%d.%d.%d", &month, &day, &year, &a, &b, &c, &d);
    return std::make_tuple(year, month, day, a, b, c, d);
}

std::string StripRevision(const std::string& hardwareId) {
    // Lower keeps the length, so the position also fits the original text.
    // USB\VID_1111&PID_2222&REV_0100 is cut to USB\VID_1111&PID_2222.
    const size_t rev = Lower(hardwareId).find("&rev_");
    return rev == std::string::npos ? hardwareId : hardwareId.substr(0, rev);
}

bool Matches(const devices::DeviceRecord& device, const std::vector<std::string>& ids) {
    for (const std::string& id : ids) {
        // An INF id without a revision thus fits every revision of the device, while one with a
        // revision fits only that one.
        if (Lower(id) == Lower(device.hardwareId) || Lower(id) == Lower(StripRevision(device.hardwareId))) {
            return true;
        }
    }
    return false;
}

std::vector<devices::DeviceRecord> MatchingPresentDevices(const Package& package) {
    std::vector<devices::DeviceRecord> all;
    std::vector<devices::DeviceRecord> matching;
    // A failed enumeration looks the same to the caller as no matching device.
    if (devices::EnumDevices(&all) != kErrorSuccess) {
        return matching;
    }
    const std::vector<std::string> ids = package.inf.ModelIds();
    for (const devices::DeviceRecord& device : all) {
        if (device.present && Matches(device, ids)) {
            matching.push_back(device);
        }
    }
    return matching;
}

// Returns kErrorAlreadyExists for a package that is in the store, which the install functions
// accept and PreinstallDriverPackage hands on. Callers check for administrator rights first; this
// function does not.
uint32_t Preinstall(const Package& package, const DriverLog& log) {
    const std::string folder = DriverStoreFolder() + "/" + package.storeName;
    if (IsDirectory(folder)) {
        Log(log, kLogInfo, 0, "Driver package '" + package.storeName + "' is already in the driver store");
        return kErrorAlreadyExists;
    }
    std::vector<std::string> files = {package.infName};
    for (const InfLine& line : package.inf.Lines("SourceDisksFiles")) {
        // A line without a key names the file in its first field. If both are missing the name is
        // empty and PlainName refuses it.
        const std::string name = line.key.empty() && !line.fields.empty() ? line.fields[0] : line.key;
        if (!PlainName(name)) {
            Log(log, kLogError, kErrorGeneralSyntax, "Source file name '" + name + "' is not a plain file name");
            return kErrorGeneralSyntax;
        }
        files.push_back(name);
    }
    // Made beside and renamed, so that the store never holds half a package.
    const std::string temporary = folder + ".tmp" + std::to_string(::getpid());
    RemoveFolder(temporary);
    if (!MakeFolders(temporary)) {
        return kErrorWriteFault;
    }
    for (const std::string& name : files) {
        const std::string from = FolderOf(package.infPath) + "/" + name;
        if (!CopyFile(from, temporary + "/" + name)) {
            RemoveFolder(temporary);
            // The source is probed again to tell a missing file from a failed copy.
            const uint32_t error = ::access(from.c_str(), F_OK) == 0 ? kErrorWriteFault : kErrorFileNotFound;
            Log(log, kLogError, error, "Cannot copy '" + from + "' to the driver store");
            return error;
        }
        Log(log, kLogInfo, 0, "Copied '" + name + "' to the driver store");
    }
    if (::rename(temporary.c_str(), folder.c_str()) != 0) {
        RemoveFolder(temporary);
        // A rename onto a filled folder fails, so if another process added the same package
        // meanwhile, its copy stays and this one is dropped.
        return IsDirectory(folder) ? kErrorAlreadyExists : kErrorWriteFault;
    }
    Log(log, kLogSuccess, 0, "Driver package '" + package.storeName + "' added to the driver store");
    return kErrorSuccess;
}

} // namespace

std::string DriverStoreFolder() {
    const std::string folder = DataFolder() + "/DriverStore";
    MakeFolders(folder);
    return folder;
}

uint32_t PreinstallDriverPackage(const std::string& infPath, uint32_t flags, const DriverLog& log) {
    if ((flags & ~kKnownFlags) != 0) {
        return kErrorInvalidParameter;
    }
    Package package;
    const uint32_t read = ReadPackage(infPath, log, &package);
    if (read != kErrorSuccess) {
        return read;
    }
    if (!IsAdministrator()) {
        Log(log, kLogError, kErrorAccessDenied, "Only administrators change the driver store");
        return kErrorAccessDenied;
    }
    return Preinstall(package, log);
}

uint32_t InstallDriverPackage(const std::string& infPath, uint32_t flags, bool* needReboot, const DriverLog& log) {
    if (needReboot != nullptr) {
        *needReboot = false;
    }
    if ((flags & ~kKnownFlags) != 0) {
        return kErrorInvalidParameter;
    }
    Package package;
    uint32_t result = ReadPackage(infPath, log, &package);
    if (result != kErrorSuccess) {
        return result;
    }
    if (!IsAdministrator()) {
        Log(log, kLogError, kErrorAccessDenied, "Only administrators change the driver store");
        return kErrorAccessDenied;
    }
    const std::vector<devices::DeviceRecord> devices = MatchingPresentDevices(package);
    // This flag decides whether the package may be stored without a device: with it nothing is
    // copied.
    if (devices.empty() && (flags & kPackageOnlyIfDevicePresent) != 0) {
        Log(log, kLogInfo, 0, "No present device matches the INF; nothing installed");
        return kErrorNoSuchDevinst;
    }
    result = Preinstall(package, log);
    if (result != kErrorSuccess && result != kErrorAlreadyExists) {
        return result;
    }
    // The package stays in the store at this point although the result is an error code.
    if (devices.empty()) {
        Log(log, kLogInfo, 0, "No present device matches the INF");
        return kErrorNoSuchDevinst;
    }
    uint32_t dbError = 0;
    sqlite3* db = Db(&dbError);
    if (db == nullptr) {
        return dbError;
    }
    return MachineDb::Transact([&](sqlite3* tx) -> uint32_t {
        int installed = 0;
        for (const devices::DeviceRecord& device : devices) {
            DbStatement current(tx, "SELECT driver_ver FROM device_drivers WHERE instance_id = ?");
            current.Bind(1, device.instanceId);
            // Only a strictly newer stored driver is kept; an equal one is written again. A stored
            // 07/25/2014 loses to a package of 06/01/2015, because the year is compared first.
            if (current.Step() && (flags & kPackageForce) == 0 &&
                DriverRank(current.Text(0)) > DriverRank(package.driverVer)) {
                Log(log, kLogInfo, 0, "Device '" + device.instanceId + "' keeps its newer driver " + current.Text(0));
                continue;
            }
            DbStatement bind(tx, "INSERT OR REPLACE INTO device_drivers (instance_id, store_name, driver_ver) "
                                 "VALUES (?, ?, ?)");
            bind.Bind(1, device.instanceId).Bind(2, package.storeName).Bind(3, package.driverVer);
            if (!bind.Run()) {
                return MachineDb::ErrorOf(tx);
            }
            Log(log, kLogSuccess, 0, "Installed '" + package.storeName + "' on device '" + device.instanceId + "'");
            ++installed;
        }
        return installed > 0 ? kErrorSuccess : kErrorNoMoreItems;
    });
}

// Binds the package to the named device without comparing hardware ids, driver versions or
// presence, so the caller answers for the choice.
uint32_t InstallDriverPackageOnDevice(const std::string& infPath, const std::string& instanceId, bool* needReboot,
                                      const DriverLog& log) {
    if (needReboot != nullptr) {
        *needReboot = false;
    }
    Package package;
    uint32_t result = ReadPackage(infPath, log, &package);
    if (result != kErrorSuccess) {
        return result;
    }
    if (!IsAdministrator()) {
        Log(log, kLogError, kErrorAccessDenied, "Only administrators change the driver store");
        return kErrorAccessDenied;
    }
    devices::DeviceRecord device;
    // The device is looked up before Preinstall, so an unknown id leaves the store unchanged.
    result = devices::GetDevice(instanceId, &device);
    if (result != kErrorSuccess) {
        return result == kErrorFileNotFound ? kErrorNoSuchDevinst : result;
    }
    result = Preinstall(package, log);
    if (result != kErrorSuccess && result != kErrorAlreadyExists) {
        return result;
    }
    uint32_t dbError = 0;
    if (Db(&dbError) == nullptr) {
        return dbError;
    }
    return MachineDb::Transact([&](sqlite3* tx) -> uint32_t {
        DbStatement bind(tx, "INSERT OR REPLACE INTO device_drivers (instance_id, store_name, driver_ver) "
                             "VALUES (?, ?, ?)");
        bind.Bind(1, device.instanceId).Bind(2, package.storeName).Bind(3, package.driverVer);
        if (!bind.Run()) {
            return MachineDb::ErrorOf(tx);
        }
        Log(log, kLogSuccess, 0, "Installed '" + package.storeName + "' on device '" + device.instanceId + "'");
        return kErrorSuccess;
    });
}

// The INF serves as the key here: it must have the same bytes and name stem as the installed one,
// or the store name differs and the package is not found.
uint32_t UninstallDriverPackage(const std::string& infPath, uint32_t flags, bool* needReboot, const DriverLog& log) {
    if (needReboot != nullptr) {
        *needReboot = false;
    }
    if ((flags & ~kKnownFlags) != 0) {
        return kErrorInvalidParameter;
    }
    Package package;
    const uint32_t read = ReadPackage(infPath, log, &package);
    if (read != kErrorSuccess) {
        return read;
    }
    const std::string folder = DriverStoreFolder() + "/" + package.storeName;
    if (!IsDirectory(folder)) {
        Log(log, kLogError, kErrorPackageNotInStore, "Driver package '" + package.storeName + "' is not in the store");
        return kErrorPackageNotInStore;
    }
    if (!IsAdministrator()) {
        Log(log, kLogError, kErrorAccessDenied, "Only administrators change the driver store");
        return kErrorAccessDenied;
    }
    uint32_t dbError = 0;
    if (Db(&dbError) == nullptr) {
        return dbError;
    }
    // The rows go first. If removing the folder then fails, no device refers to a partly emptied
    // package, and the call can be repeated while the folder exists.
    const uint32_t result = MachineDb::Transact([&](sqlite3* tx) -> uint32_t {
        DbStatement unbind(tx, "DELETE FROM device_drivers WHERE store_name = ?");
        unbind.Bind(1, package.storeName);
        return unbind.Run() ? kErrorSuccess : MachineDb::ErrorOf(tx);
    });
    if (result != kErrorSuccess) {
        return result;
    }
    if (!RemoveFolder(folder)) {
        return kErrorWriteFault;
    }
    Log(log, kLogSuccess, 0, "Driver package '" + package.storeName + "' removed from the driver store");
    return kErrorSuccess;
}

// storeInfPath is written only on success.
uint32_t GetDriverPackagePath(const std::string& infPath, std::string* storeInfPath) {
    Package package;
    const uint32_t read = ReadPackage(infPath, nullptr, &package);
    if (read != kErrorSuccess) {
        return read;
    }
    const std::string folder = DriverStoreFolder() + "/" + package.storeName;
    if (!IsDirectory(folder)) {
        return kErrorPackageNotInStore;
    }
    *storeInfPath = folder + "/" + package.infName;
    return kErrorSuccess;
}

uint32_t GetDeviceDriver(const std::string& instanceId, std::string* storeName, std::string* driverVer) {
    uint32_t error = 0;
    sqlite3* db = Db(&error);
    if (db == nullptr) {
        return error;
    }
    DbStatement row(db, "SELECT store_name, driver_ver FROM device_drivers WHERE instance_id = ?");
    row.Bind(1, instanceId);
    // Step gives false both for no row and for an error; Failed tells them apart. Both outputs are
    // emptied in either case.
    if (!row.Step()) {
        storeName->clear();
        driverVer->clear();
        return row.Failed() ? MachineDb::ErrorOf(db) : kErrorFileNotFound;
    }
    *storeName = row.Text(0);
    *driverVer = row.Text(1);
    return kErrorSuccess;
}

} // namespace drivers
} // namespace platform
