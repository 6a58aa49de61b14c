/*
 * Keeps two lists in SQLite tables: devices with their compatible ids, and USB interfaces with the
 * node that OpenDevice opens. Administrators change rows through the Set and Remove functions;
 * devices also change when RefreshFromDeviceTree compares them with what ReadUsbPrinters finds. Db
 * and UsbDb register the schemas and have to run before the tables are used, so writers call them
 * too before they enter MachineDb::Transact. Readers work on the plain connection and turn rows
 * into records by column position. A row that does not exist is reported as kErrorFileNotFound,
 * which ResolveDeviceNode turns into kErrorDeviceNotConnected.
 */
#include "platform/Devices.h"

#include "platform/MachineDb.h"
#include "platform/Security.h"
#include "platform/WinError.h"

#include <cctype>
#include <sqlite3.h>
#include <string>

namespace platform {
namespace devices {

namespace {

// Later columns are added with ALTER TABLE ... ADD COLUMN and a default; every statement names its columns.
// from_tree marks the rows that the device tree brought in: only those lose their presence when the device
// leaves the tree.
constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS devices ("
                                " instance_id TEXT PRIMARY KEY COLLATE NOCASE,"
                                " hardware_id TEXT NOT NULL DEFAULT '',"
                                " container_id TEXT NOT NULL DEFAULT '',"
                                " present INTEGER NOT NULL DEFAULT 0,"
                                " config_flags INTEGER NOT NULL DEFAULT 0,"
                                " device_node TEXT NOT NULL DEFAULT '',"
                                " from_tree INTEGER NOT NULL DEFAULT 0);"
                                "CREATE TABLE IF NOT EXISTS device_compatible_ids ("
                                " instance_id TEXT NOT NULL COLLATE NOCASE,"
                                " position INTEGER NOT NULL,"
                                " compatible_id TEXT NOT NULL,"
                                " PRIMARY KEY (instance_id, position));";

// RowToRecord reads these by position, and WriteDevice binds them in this order with from_tree
// added as the seventh, so a change here has to be made in both.
constexpr const char* kColumns = "instance_id, hardware_id, container_id, present, config_flags, device_node";
constexpr size_t kMaxInstanceIdLength = 200;

// The static initializer registers the schema once in the process, even when threads arrive
// together, and before the connection is asked for. SetDevice and RemoveDevice call this for that
// effect and for the error; their statements use the connection that Transact passes in.
sqlite3* Db(uint32_t* error) {
    static const bool registered = [] {
        MachineDb::RegisterSchema(kSchema);
        return true;
    }();
    (void)registered;
    return MachineDb::Connection(error);
}

DeviceRecord RowToRecord(const DbStatement& row) {
    DeviceRecord record;
    record.instanceId = row.Text(0);
    record.hardwareId = row.Text(1);
    record.containerId = row.Text(2);
    record.present = row.Int(3) != 0;
    record.configFlags = static_cast<uint32_t>(row.Int(4));
    record.deviceNode = row.Text(5);
    return record;
}

// Accepts elements parted by single backslashes, such as USB\VID_1234&PID_5678\1-1. A leading,
// trailing or doubled backslash would make an empty element and is refused.
bool ValidInstanceId(const std::string& id) {
    if (id.empty() || id.size() > kMaxInstanceIdLength || id.front() == '\\' || id.back() == '\\' ||
        id.find("\\\\") != std::string::npos) {
        return false;
    }
    for (char c : id) {
        // Bytes from 0x80 up are refused whether char is signed or not: 0xC3 is either -61, caught
        // by the first test, or 195, caught by the second.
        if (c <= 0x20 || c >= 0x7F) {
            return false;
        }
    }
    return true;
}

// An empty id passes. Otherwise the text must match the 38-character pattern: an x stands for one
// hex digit of either case, and braces and hyphens must stand exactly where the pattern has them.
bool ValidContainerId(const std::string& id) {
    if (id.empty()) {
        return true;
    }
    static const char* const kShape = "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
    if (id.size() != std::char_traits<char>::length(kShape)) {
        return false;
    }
    for (size_t i = 0; i < id.size(); ++i) {
        const char c = id[i];
        if (kShape[i] == 'x' ? !std::isxdigit(static_cast<unsigned char>(c)) : c != kShape[i]) {
            return false;
        }
    }
    return true;
}

// The cast makes the bytes of UTF-8 sequences count as 128 and up, so non-ASCII text passes; a
// signed char would be negative and be refused like a control character.
bool ValidText(const std::string& text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20) {
            return false;
        }
    }
    return true;
}

// Inserts the row, or overwrites the one whose id matches without regard to ASCII case and keeps
// that row's spelling of the id. from_tree can rise but not fall: when SetDevice writes 0 over a
// 1, max(1, 0) leaves 1, so the device is still marked absent once it leaves the tree.
uint32_t WriteDevice(sqlite3* db, const DeviceRecord& record, bool fromTree) {
    DbStatement upsert(db, std::string("INSERT INTO devices (") + kColumns +
                               ", from_tree) VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT(instance_id) DO UPDATE SET"
                               " hardware_id = excluded.hardware_id, container_id = excluded.container_id,"
                               " present = excluded.present, config_flags = excluded.config_flags,"
                               " device_node = excluded.device_node, from_tree = max(from_tree, excluded.from_tree)");
    upsert.Bind(1, record.instanceId)
        .Bind(2, record.hardwareId)
        .Bind(3, record.containerId)
        .Bind(4, int64_t{record.present ? 1 : 0})
        .Bind(5, static_cast<int64_t>(record.configFlags))
        .Bind(6, record.deviceNode)
        .Bind(7, int64_t{fromTree ? 1 : 0});
    return upsert.Run() ? kErrorSuccess : MachineDb::ErrorOf(db);
}

// Replaces the whole list. The old rows go first, because their positions would clash with the new
// ones under the primary key and a shorter list would leave the old tail behind. Positions count
// from 0 and preserve the order given.
uint32_t WriteCompatibleIds(sqlite3* db, const DeviceRecord& record) {
    DbStatement clear(db, "DELETE FROM device_compatible_ids WHERE instance_id = ?");
    if (!clear.Bind(1, record.instanceId).Run()) {
        return MachineDb::ErrorOf(db);
    }
    for (size_t i = 0; i < record.compatibleIds.size(); ++i) {
        DbStatement insert(db, "INSERT INTO device_compatible_ids (instance_id, position, compatible_id)"
                               " VALUES (?, ?, ?)");
        insert.Bind(1, record.instanceId).Bind(2, static_cast<int64_t>(i)).Bind(3, record.compatibleIds[i]);
        if (!insert.Run()) {
            return MachineDb::ErrorOf(db);
        }
    }
    return kErrorSuccess;
}

// Fills in the compatible ids of the records read.
uint32_t ReadCompatibleIds(sqlite3* db, std::vector<DeviceRecord*> records) {
    for (DeviceRecord* record : records) {
        DbStatement select(db, "SELECT compatible_id FROM device_compatible_ids WHERE instance_id = ?"
                               " ORDER BY position");
        select.Bind(1, record->instanceId);
        record->compatibleIds.clear();
        while (select.Step()) {
            record->compatibleIds.push_back(select.Text(0));
        }
        // Step returns false at the end of the rows and on an error alike; without this test a
        // broken read would pass for a short list.
        if (select.Failed()) {
            return MachineDb::ErrorOf(db);
        }
    }
    return kErrorSuccess;
}

bool ValidCompatibleIds(const std::vector<std::string>& ids) {
    for (const std::string& id : ids) {
        if (id.empty() || !ValidText(id)) {
            return false;
        }
    }
    return true;
}

// configFlags and compatibleIds are left out: the tree reader sets the first to 0 and does not
// fill the second, so a difference there is no change in the tree.
bool SameTreeFields(const DeviceRecord& a, const DeviceRecord& b) {
    return a.hardwareId == b.hardwareId && a.containerId == b.containerId && a.present == b.present &&
           a.deviceNode == b.deviceNode;
}

} // namespace

uint32_t SetDevice(const DeviceRecord& record) {
    if (!IsAdministrator()) {
        return kErrorAccessDenied;
    }
    // An empty deviceNode is accepted, but a filled one must be an absolute path.
    if (!ValidInstanceId(record.instanceId) || !ValidContainerId(record.containerId) || !ValidText(record.hardwareId) ||
        !ValidText(record.deviceNode) || !ValidCompatibleIds(record.compatibleIds) ||
        (!record.deviceNode.empty() && record.deviceNode.front() != '/')) {
        return kErrorInvalidParameter;
    }
    uint32_t error = kErrorSuccess;
    if (Db(&error) == nullptr) {
        return error;
    }
    return MachineDb::Transact([&](sqlite3* db) {
        const uint32_t result = WriteDevice(db, record, false);
        return result != kErrorSuccess ? result : WriteCompatibleIds(db, record);
    });
}

uint32_t RemoveDevice(const std::string& instanceId) {
    if (!IsAdministrator()) {
        return kErrorAccessDenied;
    }
    uint32_t error = kErrorSuccess;
    if (Db(&error) == nullptr) {
        return error;
    }
    return MachineDb::Transact([&](sqlite3* db) {
        DbStatement remove(db, "DELETE FROM devices WHERE instance_id = ?");
        if (!remove.Bind(1, instanceId).Run()) {
            return MachineDb::ErrorOf(db);
        }
        // sqlite3_changes counts the rows of the latest DELETE, so it has to be read before the
        // second one runs.
        if (sqlite3_changes(db) == 0) {
            return kErrorFileNotFound;
        }
        DbStatement ids(db, "DELETE FROM device_compatible_ids WHERE instance_id = ?");
        return ids.Bind(1, instanceId).Run() ? kErrorSuccess : MachineDb::ErrorOf(db);
    });
}

// Leaves *record untouched unless a row was found. The compatible ids are then read straight into
// the caller's record.
uint32_t GetDevice(const std::string& instanceId, DeviceRecord* record) {
    uint32_t error = kErrorSuccess;
    sqlite3* db = Db(&error);
    if (db == nullptr) {
        return error;
    }
    DbStatement select(db, std::string("SELECT ") + kColumns + " FROM devices WHERE instance_id = ?");
    select.Bind(1, instanceId);
    if (select.Step()) {
        *record = RowToRecord(select);
        return ReadCompatibleIds(db, {record});
    }
    return select.Failed() ? MachineDb::ErrorOf(db) : kErrorFileNotFound;
}

uint32_t EnumDevices(std::vector<DeviceRecord>* records) {
    records->clear();
    uint32_t error = kErrorSuccess;
    sqlite3* db = Db(&error);
    if (db == nullptr) {
        return error;
    }
    DbStatement select(db, std::string("SELECT ") + kColumns + " FROM devices ORDER BY instance_id");
    while (select.Step()) {
        records->push_back(RowToRecord(select));
    }
    if (select.Failed()) {
        return MachineDb::ErrorOf(db);
    }
    // The pointers are taken after the last push_back: growing the vector moves its records, and
    // pointers collected during the read would then dangle.
    std::vector<DeviceRecord*> all;
    for (DeviceRecord& record : *records) {
        all.push_back(&record);
    }
    return ReadCompatibleIds(db, all);
}

// Writes devices that are new or differ from their row. A device that came from the tree and is no
// longer there keeps its row with present set to 0, so its configFlags and compatible ids are
// still there when it returns. When nothing is found under sysRoot, all present rows from the tree
// are marked absent this way.
uint32_t RefreshFromDeviceTree(const std::string& sysRoot) {
    const std::vector<DeviceRecord> found = ReadUsbPrinters(sysRoot);
    uint32_t error = kErrorSuccess;
    sqlite3* db = Db(&error);
    if (db == nullptr) {
        return error;
    }
    // What changes, judged from a plain read first: opening a link must not take the write lock each time.
    auto pending = [&](sqlite3* conn, std::vector<DeviceRecord>* writes) {
        writes->clear();
        // Starts as the present rows that came from the tree; devices found are struck off below,
        // and what remains has left the tree.
        std::vector<DeviceRecord> gone;
        DbStatement tree(conn, std::string("SELECT ") + kColumns + " FROM devices WHERE from_tree = 1 AND present = 1");
        while (tree.Step()) {
            gone.push_back(RowToRecord(tree));
        }
        for (const DeviceRecord& device : found) {
            DeviceRecord stored;
            DbStatement select(conn, std::string("SELECT ") + kColumns + " FROM devices WHERE instance_id = ?");
            select.Bind(1, device.instanceId);
            const bool known = select.Step();
            if (known) {
                stored = RowToRecord(select);
            }
            DeviceRecord wanted = device;
            // The reader reports 0 for configFlags, so the stored value is kept: a row with flags
            // 4 still has 4 after the device is plugged in again.
            wanted.configFlags = known ? stored.configFlags : device.configFlags;
            if (!known || !SameTreeFields(stored, wanted)) {
                writes->push_back(wanted);
            }
            for (auto it = gone.begin(); it != gone.end(); ++it) {
                // sqlite3_stricmp folds ASCII case as the NOCASE column does, so this comparison
                // and the SELECT above agree on which row belongs to the device.
                if (sqlite3_stricmp(it->instanceId.c_str(), device.instanceId.c_str()) == 0) {
                    gone.erase(it);
                    break;
                }
            }
        }
        for (DeviceRecord& device : gone) {
            device.present = false;
            writes->push_back(device);
        }
        return !tree.Failed();
    };
    std::vector<DeviceRecord> writes;
    if (!pending(db, &writes)) {
        return MachineDb::ErrorOf(db);
    }
    if (writes.empty()) {
        return kErrorSuccess;
    }
    return MachineDb::Transact([&](sqlite3* conn) {
        if (!pending(conn, &writes)) { // again under the write lock: another process may have refreshed
            return MachineDb::ErrorOf(conn);
        }
        // WriteCompatibleIds is left out on purpose of the data: these records carry no compatible
        // ids, and calling it would delete the ones SetDevice stored.
        for (const DeviceRecord& device : writes) {
            const uint32_t result = WriteDevice(conn, device, true);
            if (result != kErrorSuccess) {
                return result;
            }
        }
        return kErrorSuccess;
    });
}

// The refresh comes first so that a device plugged in since the last call can be found. An unknown
// device, an absent one and one without a node give the same kErrorDeviceNotConnected; other
// errors of the lookup are passed on, and *node is set on success alone.
uint32_t ResolveDeviceNode(const std::string& instanceId, std::string* node) {
    RefreshFromDeviceTree();
    DeviceRecord record;
    const uint32_t error = GetDevice(instanceId, &record);
    if (error != kErrorSuccess && error != kErrorFileNotFound) {
        return error;
    }
    if (error == kErrorFileNotFound || !record.present || record.deviceNode.empty()) {
        return kErrorDeviceNotConnected;
    }
    *node = record.deviceNode;
    return kErrorSuccess;
}

namespace {

// The interfaces keep the order they were added in (rowid), as the setup functions enumerate them.
constexpr const char* kUsbSchema = "CREATE TABLE IF NOT EXISTS usb_interfaces ("
                                   " interface_path TEXT PRIMARY KEY COLLATE NOCASE,"
                                   " instance_id TEXT NOT NULL DEFAULT '',"
                                   " parent_id_prefix TEXT NOT NULL DEFAULT '',"
                                   " service TEXT NOT NULL DEFAULT '',"
                                   " print_instance TEXT NOT NULL DEFAULT '',"
                                   " description TEXT NOT NULL DEFAULT '',"
                                   " device_node TEXT NOT NULL DEFAULT '',"
                                   " lpt_status INTEGER NOT NULL DEFAULT 24);";

// RowToInterface and the binds in SetUsbInterface depend on this order.
constexpr const char* kUsbColumns =
    "interface_path, instance_id, parent_id_prefix, service, print_instance, description, device_node, lpt_status";

sqlite3* UsbDb(uint32_t* error) {
    static const bool registered = [] {
        MachineDb::RegisterSchema(kUsbSchema);
        return true;
    }();
    (void)registered;
    return MachineDb::Connection(error);
}

UsbInterfaceRecord RowToInterface(const DbStatement& row) {
    UsbInterfaceRecord record;
    record.interfacePath = row.Text(0);
    record.instanceId = row.Text(1);
    record.parentIdPrefix = row.Text(2);
    record.service = row.Text(3);
    record.printInstance = row.Text(4);
    record.description = row.Text(5);
    record.deviceNode = row.Text(6);
    record.lptStatus = static_cast<int>(row.Int(7));
    return record;
}

// The path needs at least one character after the four of its prefix. printInstance may be empty,
// instanceId may not. lptStatus is held to what DeviceHandle::Control can use: 0 to 255 fits its
// one output byte, and -1 makes the status request fail on a socket node.
bool ValidInterface(const UsbInterfaceRecord& r) {
    return r.interfacePath.size() > 4 && r.interfacePath.compare(0, 4, "\\\\?\\") == 0 && ValidText(r.interfacePath) &&
           ValidInstanceId(r.instanceId) && (r.printInstance.empty() || ValidInstanceId(r.printInstance)) &&
           ValidText(r.parentIdPrefix) && ValidText(r.service) && ValidText(r.description) && ValidText(r.deviceNode) &&
           (r.deviceNode.empty() || r.deviceNode.front() == '/') && r.lptStatus >= -1 && r.lptStatus <= 255;
}

} // namespace

uint32_t SetUsbInterface(const UsbInterfaceRecord& record) {
    if (!IsAdministrator()) {
        return kErrorAccessDenied;
    }
    if (!ValidInterface(record)) {
        return kErrorInvalidParameter;
    }
    uint32_t error = kErrorSuccess;
    if (UsbDb(&error) == nullptr) {
        return error;
    }
    return MachineDb::Transact([&](sqlite3* db) {
        // The upsert updates a row in place and so keeps its rowid: an interface that is set again
        // stays at its place in EnumUsbInterfaces. Deleting and inserting it could move it to the
        // end.
        DbStatement upsert(db, std::string("INSERT INTO usb_interfaces (") + kUsbColumns +
                                   ") VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(interface_path) DO UPDATE SET"
                                   " instance_id = excluded.instance_id, parent_id_prefix = excluded.parent_id_prefix,"
                                   " service = excluded.service, print_instance = excluded.print_instance,"
                                   " description = excluded.description, device_node = excluded.device_node,"
                                   " lpt_status = excluded.lpt_status");
        upsert.Bind(1, record.interfacePath)
            .Bind(2, record.instanceId)
            .Bind(3, record.parentIdPrefix)
            .Bind(4, record.service)
            .Bind(5, record.printInstance)
            .Bind(6, record.description)
            .Bind(7, record.deviceNode)
            .Bind(8, static_cast<int64_t>(record.lptStatus));
        return upsert.Run() ? kErrorSuccess : MachineDb::ErrorOf(db);
    });
}

uint32_t RemoveUsbInterface(const std::string& interfacePath) {
    if (!IsAdministrator()) {
        return kErrorAccessDenied;
    }
    uint32_t error = kErrorSuccess;
    if (UsbDb(&error) == nullptr) {
        return error;
    }
    return MachineDb::Transact([&](sqlite3* db) {
        DbStatement remove(db, "DELETE FROM usb_interfaces WHERE interface_path = ?");
        if (!remove.Bind(1, interfacePath).Run()) {
            return MachineDb::ErrorOf(db);
        }
        // No changed row means that no interface had this path.
        return sqlite3_changes(db) > 0 ? kErrorSuccess : kErrorFileNotFound;
    });
}

uint32_t EnumUsbInterfaces(std::vector<UsbInterfaceRecord>* records) {
    records->clear();
    uint32_t error = kErrorSuccess;
    sqlite3* db = UsbDb(&error);
    if (db == nullptr) {
        return error;
    }
    DbStatement select(db, std::string("SELECT ") + kUsbColumns + " FROM usb_interfaces ORDER BY rowid");
    while (select.Step()) {
        records->push_back(RowToInterface(select));
    }
    return select.Failed() ? MachineDb::ErrorOf(db) : kErrorSuccess;
}

// *record stays as it was unless a row matched. The NOCASE column makes the lookup ignore ASCII
// case, so a path ending in usb#a finds one stored with USB#A.
uint32_t FindUsbInterface(const std::string& interfacePath, UsbInterfaceRecord* record) {
    uint32_t error = kErrorSuccess;
    sqlite3* db = UsbDb(&error);
    if (db == nullptr) {
        return error;
    }
    DbStatement select(db, std::string("SELECT ") + kUsbColumns + " FROM usb_interfaces WHERE interface_path = ?");
    select.Bind(1, interfacePath);
    if (select.Step()) {
        *record = RowToInterface(select);
        return kErrorSuccess;
    }
    return select.Failed() ? MachineDb::ErrorOf(db) : kErrorFileNotFound;
}

} // namespace devices
} // namespace platform
