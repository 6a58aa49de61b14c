// Printers, ports and drivers: lookups for everyone, changes for administrators.
#include "SpoolerStore.h"

#include "platform/DebugOutput.h"
#include "platform/DevMode.h"
#include "platform/Security.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include <sqlite3.h>

namespace platform {
namespace spooler {

using detail::Db;
using detail::Transact;

namespace {

// Each item is followed by one zero byte: "a" and "bc" become the five bytes a, 0, b, c, 0. An
// empty item is a lone zero and survives the round trip, and an empty list gives no bytes. Items
// must not contain a zero byte themselves, as DecodeList would split them there.
std::vector<uint8_t> EncodeList(const std::vector<std::string>& items) {
    std::vector<uint8_t> bytes;
    for (const std::string& item : items) {
        bytes.insert(bytes.end(), item.begin(), item.end());
        bytes.push_back(0);
    }
    return bytes;
}

// A zero byte closes the current item, so only terminated items are returned and bytes after the
// last zero are dropped. No bytes give an empty list.
std::vector<std::string> DecodeList(const std::vector<uint8_t>& bytes) {
    std::vector<std::string> items;
    std::string current;
    for (uint8_t b : bytes) {
        if (b == 0) {
            items.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(b));
        }
    }
    return items;
}

// ReadDriverRow reads these 21 columns by position, 0 to 20, for both DriverByName and
// EnumDriverRecords; the two lists have to change together.
const char* const kDriverColumns =
    "name, manufacturer, environment, version, driver_path, data_file, config_file, help_file, dependent_files, "
    "monitor_name, default_datatype, hardware_id, provider, oem_url, driver_date, driver_version, filter, "
    "filter_args, filter_timeout_ms, private_size, private_default";

void ReadDriverRow(const DbStatement& row, DriverRecord* record) {
    record->name = row.Text(0);
    record->manufacturer = row.Text(1);
    record->environment = row.Text(2);
    record->version = static_cast<uint32_t>(row.Int(3));
    record->driverPath = row.Text(4);
    record->dataFile = row.Text(5);
    record->configFile = row.Text(6);
    record->helpFile = row.Text(7);
    record->dependentFiles = DecodeList(row.Blob(8));
    record->monitorName = row.Text(9);
    record->defaultDatatype = row.Text(10);
    record->hardwareId = row.Text(11);
    record->provider = row.Text(12);
    record->oemUrl = row.Text(13);
    // SQLite integers are signed 64-bit values, so the date and version are cast on the way in and
    // back here without losing bits: a value with all 64 bits set is stored as -1 and reads back
    // unchanged.
    record->driverDate = static_cast<uint64_t>(row.Int(14));
    record->driverVersion = static_cast<uint64_t>(row.Int(15));
    record->filter = row.Text(16);
    record->filterArguments = DecodeList(row.Blob(17));
    record->filterTimeoutMs = static_cast<uint32_t>(row.Int(18));
    record->privateDevModeSize = static_cast<uint32_t>(row.Int(19));
    record->privateDevModeDefault = row.Blob(20);
}

uint32_t DriverByName(sqlite3* db, const std::string& name, DriverRecord* record) {
    DbStatement query(db, std::string("SELECT ") + kDriverColumns + " FROM spl_drivers WHERE folded = ?1");
    query.Bind(1, FoldCase(name));
    if (!query.Step()) {
        // A query that failed keeps its own database error; only a clean end without a row means
        // that the driver is unknown.
        return query.Failed() ? query.Error() : kErrorUnknownPrinterDriver;
    }
    ReadDriverRow(query, record);
    return kErrorSuccess;
}

bool PortExists(sqlite3* db, const std::string& name) {
    DbStatement query(db, "SELECT 1 FROM spl_ports WHERE folded = ?1");
    query.Bind(1, FoldCase(name));
    return query.Step();
}

// Which held jobs may now go: the printer is online and not paused.
bool Deliverable(const PrinterRecord& record) {
    // The two conditions live in different fields: offline is an attribute bit, paused a status
    // bit. Callers compare the answer before and after a change to see whether waiting jobs have
    // just become free to go.
    return (record.attributes & kAttributeWorkOffline) == 0 && (record.status & kStatusPaused) == 0;
}

// Writes every setting of the row except name and folded, which RenamePrinterRecord changes.
// Fields the caller left at their defaults overwrite what was stored, so an update should start
// from a record that was read first.
uint32_t WritePrinterRow(sqlite3* db, int64_t id, const PrinterRecord& record) {
    DbStatement update(db, "UPDATE spl_printers SET driver = ?2, port = ?3, comment = ?4, location = ?5, "
                           "share_name = ?6, datatype = ?7, print_processor = ?8, parameters = ?9, "
                           "separator_file = ?10, attributes = ?11, status = ?12, priority = ?13, "
                           "default_priority = ?14, start_time = ?15, until_time = ?16 WHERE id = ?1");
    // An empty datatype is replaced by the default, so the row always names one. The parameter
    // numbers follow the SET list, with ?1 kept for the row id.
    update.Bind(1, id)
        .Bind(2, record.driver)
        .Bind(3, record.port)
        .Bind(4, record.comment)
        .Bind(5, record.location)
        .Bind(6, record.shareName)
        .Bind(7, record.datatype.empty() ? std::string(kDefaultDatatype) : record.datatype)
        .Bind(8, record.printProcessor)
        .Bind(9, record.parameters)
        .Bind(10, record.separatorFile)
        .Bind(11, static_cast<int64_t>(record.attributes))
        .Bind(12, static_cast<int64_t>(record.status))
        .Bind(13, static_cast<int64_t>(record.priority))
        .Bind(14, static_cast<int64_t>(record.defaultPriority))
        .Bind(15, static_cast<int64_t>(record.startTime))
        .Bind(16, static_cast<int64_t>(record.untilTime));
    return update.Run() ? kErrorSuccess : update.Error();
}

} // namespace

// ---- Lookups ----

uint32_t GetPrinterRecord(const std::string& printer, PrinterRecord* record) {
    // The id and the record come from two separate statements. If the printer is deleted between
    // them, PrinterById finds no row and returns the same error as for an unknown name.
    int64_t id = 0;
    uint32_t error = kErrorSuccess;
    sqlite3* db = detail::PrinterDb(printer, &id, &error);
    if (db == nullptr) {
        return error;
    }
    return detail::PrinterById(db, id, record);
}

uint32_t GetPrinterPortName(const std::string& printer, std::string* port) {
    PrinterRecord record;
    uint32_t error = GetPrinterRecord(printer, &record);
    if (error == kErrorSuccess) {
        *port = record.port;
    }
    return error;
}

uint32_t GetPortRecord(const std::string& port, PortRecord* record) {
    uint32_t error = kErrorSuccess;
    sqlite3* db = Db(&error);
    if (db == nullptr) {
        return error;
    }
    DbStatement query(db, "SELECT name, monitor, address, description FROM spl_ports WHERE folded = ?1");
    query.Bind(1, FoldCase(port));
    if (!query.Step()) {
        // An unknown port is reported as file not found, which sets it apart from the unknown
        // printer error when ResolvePrinterPort passes either one on.
        return query.Failed() ? query.Error() : kErrorFileNotFound;
    }
    record->name = query.Text(0);
    record->monitor = query.Text(1);
    record->address = query.Text(2);
    record->description = query.Text(3);
    return kErrorSuccess;
}

// Goes from the printer to its port name and from there to the port's row, since printers refer to
// ports by name. Both outputs are written only after both lookups succeeded, so a failure leaves
// them untouched.
uint32_t ResolvePrinterPort(const std::string& printer, std::string* monitor, std::string* address) {
    std::string portName;
    uint32_t error = GetPrinterPortName(printer, &portName);
    if (error != kErrorSuccess) {
        return error;
    }
    PortRecord port;
    error = GetPortRecord(portName, &port);
    if (error != kErrorSuccess) {
        return error;
    }
    *monitor = port.monitor;
    *address = port.address;
    return kErrorSuccess;
}

uint32_t GetDriverRecord(const std::string& driver, DriverRecord* record) {
    uint32_t error = kErrorSuccess;
    sqlite3* db = Db(&error);
    if (db == nullptr) {
        return error;
    }
    return DriverByName(db, driver, record);
}

uint32_t EnumPrinterRecords(std::vector<PrinterRecord>* records) {
    uint32_t error = kErrorSuccess;
    sqlite3* db = Db(&error);
    if (db == nullptr) {
        return error;
    }
    // The list is emptied only once the database is open, so a failure to open it leaves the
    // caller's old list in place.
    records->clear();
    // One statement for all printers and their job counts: one snapshot, and no query per printer.
    DbStatement query(db, std::string("SELECT ") + detail::kPrinterColumns + ", " + detail::JobStore::kPendingColumn +
                              " FROM spl_printers p ORDER BY p.id");
    while (query.Step()) {
        PrinterRecord record;
        detail::ReadPrinterRow(query, &record);
        // The count stands right behind the printer columns: those fill 0 to 16, so it is column
        // 17.
        record.jobCount = static_cast<uint32_t>(query.Int(detail::kPendingJobsColumnIndex));
        records->push_back(std::move(record));
    }
    // The loop ends the same way on the last row and on an error. After an error the list holds
    // the rows read so far, so callers must look at the result before they use it.
    return query.Failed() ? query.Error() : kErrorSuccess;
}

// Gives a text only when the name is really unknown: an empty name, a printer that exists and a
// database error all give an empty string. For "Lab" on a machine with A and B it reads: no
// printer "Lab" on this machine; its printers: "A", "B".
std::string UnknownPrinterText(const std::string& name) {
    PrinterRecord record;
    if (name.empty() || GetPrinterRecord(name, &record) != kErrorInvalidPrinterName) {
        return std::string();
    }
    std::vector<PrinterRecord> printers;
    std::string known;
    if (EnumPrinterRecords(&printers) == kErrorSuccess) {
        for (const auto& printer : printers) {
            // The first name gets only its opening quote; each later one is preceded by a comma.
            known += (known.empty() ? "\"" : ", \"") + printer.name + "\"";
        }
    }
    return "no printer \"" + name + "\" on this machine; " +
           (known.empty() ? "it has no printers" : "its printers: " + known);
}

// The stamp is raised by the triggers inside the transaction that makes the change, so a
// rolled-back change leaves it as it was. A caller can keep the last value and read the lists
// again only when it differs. A new printer comment or port address does not move it.
uint32_t GetPrinterSetStamp(uint64_t* stamp) {
    uint32_t error = kErrorSuccess;
    sqlite3* db = Db(&error);
    if (db == nullptr) {
        return error;
    }
    DbStatement query(db, "SELECT stamp FROM spl_printer_set WHERE id = 1");
    if (!query.Step()) {
        return query.Failed() ? query.Error() : kErrorBadDb; // the row is made with the table
    }
    *stamp = static_cast<uint64_t>(query.Int(0));
    return kErrorSuccess;
}

uint32_t EnumPortRecords(std::vector<PortRecord>* records) {
    uint32_t error = kErrorSuccess;
    sqlite3* db = Db(&error);
    if (db == nullptr) {
        return error;
    }
    records->clear();
    DbStatement query(db, "SELECT name, monitor, address, description FROM spl_ports ORDER BY id");
    while (query.Step()) {
        // The braces fill PortRecord by position, so the column order of the query must match the
        // order of its fields: name, monitor, address, description.
        records->push_back(PortRecord{query.Text(0), query.Text(1), query.Text(2), query.Text(3)});
    }
    return query.Failed() ? query.Error() : kErrorSuccess;
}

uint32_t EnumDriverRecords(std::vector<DriverRecord>* records) {
    uint32_t error = kErrorSuccess;
    sqlite3* db = Db(&error);
    if (db == nullptr) {
        return error;
    }
    records->clear();
    // Drivers come in id order. A driver replaced through AddDriverRecord gets a new row and so
    // moves to the end of the list.
    DbStatement query(db, std::string("SELECT ") + kDriverColumns + " FROM spl_drivers ORDER BY id");
    while (query.Step()) {
        DriverRecord record;
        ReadDriverRow(query, &record);
        records->push_back(record);
    }
    return query.Failed() ? query.Error() : kErrorSuccess;
}

// ---- Printers ----

uint32_t AddPrinterRecord(const PrinterRecord& record) {
    // Rights and name are tested before the transaction, so a refused call does not take the
    // database's write lock.
    if (!IsAdministrator()) {
        return kErrorAccessDenied;
    }
    if (!detail::ValidPrinterName(record.name)) {
        return kErrorInvalidPrinterName;
    }
    return Transact([&](sqlite3* db) -> uint32_t {
        int64_t existing = 0;
        // The UNIQUE folded column would refuse a duplicate as well, but only with a general
        // database error. This test gives the caller the printer error, also for names that differ
        // in letter case alone.
        if (detail::FindPrinterId(db, record.name, &existing)) {
            return kErrorPrinterAlreadyExists;
        }
        // The driver's row is needed for more than its existence: its stored spelling goes into
        // the printer row, and its version and private data shape the first DEVMODE.
        DriverRecord driver;
        uint32_t error = DriverByName(db, record.driver, &driver);
        if (error != kErrorSuccess) {
            return error;
        }
        if (!PortExists(db, record.port)) {
            return kErrorUnknownPort;
        }
        // The insert names only the columns without a default, and WritePrinterRow fills in the
        // others. All of it is one transaction, so a failure at a later step leaves no half-made
        // printer behind.
        DbStatement insert(db, "INSERT INTO spl_printers (name, folded, driver, port) VALUES (?1, ?2, ?3, ?4)");
        insert.Bind(1, record.name).Bind(2, FoldCase(record.name)).Bind(3, driver.name).Bind(4, record.port);
        if (!insert.Run()) {
            return insert.Error();
        }
        // The id has to be read before the next insert on this connection, as the DEVMODE row
        // added below would replace it.
        int64_t id = sqlite3_last_insert_rowid(db);
        PrinterRecord stored = record;
        stored.driver = driver.name;
        error = WritePrinterRow(db, id, stored);
        if (error != kErrorSuccess) {
            return error;
        }
        // The printer's global DEVMODE starts from the driver's own version, private size and
        // private default bytes. The version is cut to 16 bits, the width of that field in a
        // DEVMODE.
        DevMode devMode = DefaultDevMode(record.name, static_cast<uint16_t>(driver.version), driver.privateDevModeSize,
                                         driver.privateDevModeDefault);
        std::vector<uint8_t> bytes = SerializeDevMode(devMode);
        // This is the row with uid -1 that belongs to the printer as a whole. AddPrinterRecord
        // makes it together with the printer, so later readers find one even if no user has saved
        // settings.
        DbStatement global(db, "INSERT INTO spl_devmodes (printer_id, uid, data) VALUES (?1, -1, ?2)");
        global.Bind(1, id).BindBlob(2, bytes.data(), bytes.size());
        return global.Run() ? kErrorSuccess : global.Error();
    });
}

// The name in the record selects the printer and is not changed; a new name goes through
// RenamePrinterRecord. The driver and port are checked again, since the record may name others
// than before.
uint32_t UpdatePrinterRecord(const PrinterRecord& record) {
    if (!IsAdministrator()) {
        return kErrorAccessDenied;
    }
    bool kick = false;
    uint32_t error = Transact([&](sqlite3* db) -> uint32_t {
        int64_t id = 0;
        if (!detail::FindPrinterId(db, record.name, &id)) {
            return kErrorInvalidPrinterName;
        }
        // The old record is read in the transaction that replaces it, so the comparison for the
        // kick is with the very state that is overwritten.
        PrinterRecord before;
        uint32_t result = detail::PrinterById(db, id, &before);
        if (result != kErrorSuccess) {
            return result;
        }
        DriverRecord driver;
        result = DriverByName(db, record.driver, &driver);
        if (result != kErrorSuccess) {
            return result;
        }
        if (!PortExists(db, record.port)) {
            return kErrorUnknownPort;
        }
        PrinterRecord stored = record;
        // The driver's stored spelling is kept instead of the caller's, so the printer row and the
        // driver row show the same text.
        stored.driver = driver.name;
        // Only the step from held to free needs a kick. Clearing the pause on an online printer
        // gives true; clearing it while the printer is still offline gives false, and so does a
        // change to a printer that was already free.
        kick = !Deliverable(before) && Deliverable(stored);
        return WritePrinterRow(db, id, stored);
    });
    // The delivery is started after the commit; started from inside the transaction, it could
    // still read the printer as paused or offline.
    if (error == kErrorSuccess && kick) {
        KickDelivery(record.name);
    }
    return error;
}

uint32_t RenamePrinterRecord(const std::string& printer, const std::string& newName) {
    if (!IsAdministrator()) {
        return kErrorAccessDenied;
    }
    if (!detail::ValidPrinterName(newName)) {
        return kErrorInvalidPrinterName;
    }
    return detail::TransactOnPrinter(printer, [&](sqlite3* db, int64_t id) -> uint32_t {
        int64_t other = 0;
        // Finding the printer itself is allowed, so a rename may change the letter case alone:
        // "lab" to "Lab" finds the same id and goes through.
        if (detail::FindPrinterId(db, newName, &other) && other != id) {
            return kErrorPrinterAlreadyExists;
        }
        // The name and its folded form must change together, because every lookup goes by the
        // folded one. The row id stays, and with it the jobs, values, DEVMODEs and the lock file's
        // name.
        DbStatement update(db, "UPDATE spl_printers SET name = ?2, folded = ?3 WHERE id = ?1");
        update.Bind(1, id).Bind(2, newName).Bind(3, FoldCase(newName));
        return update.Run() ? kErrorSuccess : update.Error();
    });
}

uint32_t DeletePrinterRecord(const std::string& printer) {
    if (!IsAdministrator()) {
        return kErrorAccessDenied;
    }
    // The jobs are listed before the printer row is deleted, because the cascade takes their rows
    // away and with them the ids and datatypes that lead to the spool data.
    std::vector<detail::JobRow> jobs;
    uint32_t error = detail::TransactOnPrinter(printer, [&](sqlite3* db, int64_t id) -> uint32_t {
        jobs.clear();
        detail::JobStore(db).List(id, &jobs);
        // Data, DEVMODEs and jobs go with the row (ON DELETE CASCADE).
        DbStatement remove(db, "DELETE FROM spl_printers WHERE id = ?1");
        remove.Bind(1, id);
        return remove.Run() ? kErrorSuccess : remove.Error();
    });
    // Files cannot be rolled back, so they are removed only after the database change is
    // committed. If the deletion fails, the jobs keep both their rows and their data.
    if (error == kErrorSuccess) {
        // A delivery still running finds its job row gone and stops; the data can go now.
        for (const detail::JobRow& job : jobs) {
            detail::RemoveJobData(job.record.id, job.record.datatype);
        }
    }
    return error;
}

uint32_t ChangePrinterAttributes(const std::string& printer, uint32_t setBits, uint32_t clearBits) {
    if (!IsAdministrator()) {
        return kErrorAccessDenied;
    }
    bool kick = false;
    // The attributes are read and written in one transaction, so two callers that change different
    // bits at the same time do not undo each other's change.
    uint32_t error = detail::TransactOnPrinter(printer, [&](sqlite3* db, int64_t id) -> uint32_t {
        PrinterRecord record;
        uint32_t result = detail::PrinterById(db, id, &record);
        if (result != kErrorSuccess) {
            return result;
        }
        bool wasDeliverable = Deliverable(record);
        // Bits are cleared first and then set, so a bit named in both arguments ends up set. For
        // example, 5 with 4 to clear and 2 to set becomes 1 and then 3.
        record.attributes = (record.attributes & ~clearBits) | setBits;
        kick = !wasDeliverable && Deliverable(record);
        // Only the attributes column is written, which leaves the printer's other settings as they
        // are. The trigger on the table raises the stamp only if the value really changed.
        DbStatement update(db, "UPDATE spl_printers SET attributes = ?2 WHERE id = ?1");
        update.Bind(1, id).Bind(2, static_cast<int64_t>(record.attributes));
        return update.Run() ? kErrorSuccess : update.Error();
    });
    if (error == kErrorSuccess && kick) {
        KickDelivery(printer);
    }
    return error;
}

// ---- Ports ----

uint32_t AddPortRecord(const PortRecord& record, bool replace) {
    if (!IsAdministrator()) {
        return kErrorAccessDenied;
    }
    // A port without a monitor could not be resolved to anything that prints to it, so both texts
    // are required. Address and description may be empty.
    if (record.name.empty() || record.monitor.empty()) {
        return kErrorInvalidParameter;
    }
    return Transact([&](sqlite3* db) -> uint32_t {
        if (PortExists(db, record.name)) {
            if (!replace) {
                return kErrorAlreadyExists;
            }
            // An existing port is updated in place, so it keeps its id, its position in the list
            // and the spelling of its name; only monitor, address and description are taken from
            // the record.
            DbStatement update(db, "UPDATE spl_ports SET monitor = ?2, address = ?3, description = ?4 "
                                   "WHERE folded = ?1");
            update.Bind(1, FoldCase(record.name)).Bind(2, record.monitor).Bind(3, record.address);
            update.Bind(4, record.description);
            return update.Run() ? kErrorSuccess : update.Error();
        }
        DbStatement insert(db, "INSERT INTO spl_ports (name, folded, monitor, address, description) "
                               "VALUES (?1, ?2, ?3, ?4, ?5)");
        insert.Bind(1, record.name).Bind(2, FoldCase(record.name)).Bind(3, record.monitor);
        insert.Bind(4, record.address).Bind(5, record.description);
        return insert.Run() ? kErrorSuccess : insert.Error();
    });
}

uint32_t DeletePortRecord(const std::string& port) {
    if (!IsAdministrator()) {
        return kErrorAccessDenied;
    }
    return Transact([&](sqlite3* db) -> uint32_t {
        if (!PortExists(db, port)) {
            return kErrorFileNotFound;
        }
        // Printers store the port by name and without a reference in the schema, so the database
        // would not stop the deletion itself. The stored text is not folded, hence the walk with a
        // comparison that ignores case.
        DbStatement each(db, "SELECT port FROM spl_printers");
        while (each.Step()) {
            // One printer on the port is enough to refuse. The error also ends the transaction
            // without a change.
            if (EqualsNoCase(each.Text(0), port)) {
                return kErrorBusy;
            }
        }
        DbStatement remove(db, "DELETE FROM spl_ports WHERE folded = ?1");
        remove.Bind(1, FoldCase(port));
        return remove.Run() ? kErrorSuccess : remove.Error();
    });
}

// ---- Drivers ----

uint32_t AddDriverRecord(const DriverRecord& record, bool replace) {
    if (!IsAdministrator()) {
        return kErrorAccessDenied;
    }
    // The private part of a DEVMODE has its size in a 16-bit field, so 65535 bytes are accepted
    // and 65536 are refused.
    if (record.name.empty() || record.privateDevModeSize > 0xFFFF) {
        return kErrorInvalidParameter;
    }
    return Transact([&](sqlite3* db) -> uint32_t {
        DriverRecord existing;
        bool exists = DriverByName(db, record.name, &existing) == kErrorSuccess;
        if (exists && !replace) {
            return kErrorAlreadyExists;
        }
        // Replacing is a deletion followed by an insert, so no setting of the old driver survives
        // in the new row. Printers refer to the driver by name and are not touched. Both steps
        // share the transaction: if the insert fails, the old driver is back.
        if (exists) {
            DbStatement remove(db, "DELETE FROM spl_drivers WHERE folded = ?1");
            remove.Bind(1, FoldCase(record.name));
            if (!remove.Run()) {
                return remove.Error();
            }
        }
        DbStatement insert(db, "INSERT INTO spl_drivers (name, folded, manufacturer, environment, version, "
                               "driver_path, data_file, config_file, help_file, dependent_files, monitor_name, "
                               "default_datatype, hardware_id, provider, oem_url, driver_date, driver_version, "
                               "filter, filter_args, filter_timeout_ms, private_size, private_default) VALUES "
                               "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, "
                               "?19, ?20, ?21, ?22)");
        // Both lists are stored as blobs in EncodeList's form. The named variables keep the bytes
        // alive until the statement below has run.
        std::vector<uint8_t> dependent = EncodeList(record.dependentFiles);
        std::vector<uint8_t> arguments = EncodeList(record.filterArguments);
        insert.Bind(1, record.name)
            .Bind(2, FoldCase(record.name))
            .Bind(3, record.manufacturer)
            .Bind(4, record.environment)
            .Bind(5, static_cast<int64_t>(record.version))
            .Bind(6, record.driverPath)
            .Bind(7, record.dataFile)
            .Bind(8, record.configFile)
            .Bind(9, record.helpFile)
            .BindBlob(10, dependent.data(), dependent.size())
            .Bind(11, record.monitorName)
            .Bind(12, record.defaultDatatype)
            .Bind(13, record.hardwareId)
            .Bind(14, record.provider)
            .Bind(15, record.oemUrl)
            .Bind(16, static_cast<int64_t>(record.driverDate))
            .Bind(17, static_cast<int64_t>(record.driverVersion))
            .Bind(18, record.filter)
            .BindBlob(19, arguments.data(), arguments.size())
            .Bind(20, static_cast<int64_t>(record.filterTimeoutMs))
            .Bind(21, static_cast<int64_t>(record.privateDevModeSize))
            .BindBlob(22, record.privateDevModeDefault.data(), record.privateDevModeDefault.size());
        return insert.Run() ? kErrorSuccess : insert.Error();
    });
}

uint32_t DeleteDriverRecord(const std::string& driver) {
    if (!IsAdministrator()) {
        return kErrorAccessDenied;
    }
    return Transact([&](sqlite3* db) -> uint32_t {
        // The record itself is not used; the lookup only tells an unknown driver, or a failed
        // query, from one that can be deleted.
        DriverRecord existing;
        uint32_t error = DriverByName(db, driver, &existing);
        if (error != kErrorSuccess) {
            return error;
        }
        // As with ports, printers hold only the driver's name, so this search is what keeps a
        // driver in use from being deleted. It shares the transaction with the deletion, so no
        // printer can take up the driver in between.
        DbStatement each(db, "SELECT driver FROM spl_printers");
        while (each.Step()) {
            if (EqualsNoCase(each.Text(0), driver)) {
                return kErrorPrinterDriverInUse;
            }
        }
        DbStatement remove(db, "DELETE FROM spl_drivers WHERE folded = ?1");
        remove.Bind(1, FoldCase(driver));
        return remove.Run() ? kErrorSuccess : remove.Error();
    });
}

uint32_t EnumMonitorRecords(std::vector<MonitorRecord>* records) {
    uint32_t error = kErrorSuccess;
    sqlite3* db = Db(&error);
    if (db == nullptr) {
        return error;
    }
    records->clear();
    // Id order is the order of insertion, so the monitors seeded with the schema come before those
    // added later.
    DbStatement query(db, "SELECT name, environment, dll FROM spl_monitors ORDER BY id");
    while (query.Step()) {
        MonitorRecord record;
        record.name = query.Text(0);
        record.environment = query.Text(1);
        record.dllName = query.Text(2);
        records->push_back(record);
    }
    return kErrorSuccess;
}

uint32_t AddMonitorRecord(const MonitorRecord& record) {
    if (!IsAdministrator()) {
        return kErrorAccessDenied;
    }
    // The name identifies the monitor and the DLL name is a required part of it; the environment
    // may stay empty.
    if (record.name.empty() || record.dllName.empty()) {
        return kErrorInvalidParameter;
    }
    return Transact([&](sqlite3* db) -> uint32_t {
        // There is no replacing here: a name that exists in any letter case is refused, and a
        // changed monitor has to be deleted and added again.
        DbStatement exists(db, "SELECT 1 FROM spl_monitors WHERE folded = ?1");
        exists.Bind(1, FoldCase(record.name));
        if (exists.Step()) {
            return kErrorPrintMonitorAlreadyInstalled;
        }
        DbStatement insert(db, "INSERT INTO spl_monitors (name, folded, environment, dll) VALUES (?1, ?2, ?3, ?4)");
        insert.Bind(1, record.name).Bind(2, FoldCase(record.name)).Bind(3, record.environment);
        insert.Bind(4, record.dllName);
        return insert.Run() ? kErrorSuccess : insert.Error();
    });
}

uint32_t DeleteMonitorRecord(const std::string& monitor) {
    if (!IsAdministrator()) {
        return kErrorAccessDenied;
    }
    return Transact([&](sqlite3* db) -> uint32_t {
        DbStatement exists(db, "SELECT 1 FROM spl_monitors WHERE folded = ?1");
        exists.Bind(1, FoldCase(monitor));
        if (!exists.Step()) {
            return kErrorUnknownPrintMonitor;
        }
        // Ports name their monitor as plain text, so a monitor that a port still uses is found by
        // comparing the names without regard to case. Deleting it takes removing those ports, or
        // giving them another monitor, first.
        DbStatement ports(db, "SELECT monitor FROM spl_ports");
        while (ports.Step()) {
            if (EqualsNoCase(ports.Text(0), monitor)) {
                return kErrorPrintMonitorInUse;
            }
        }
        DbStatement remove(db, "DELETE FROM spl_monitors WHERE folded = ?1");
        remove.Bind(1, FoldCase(monitor));
        return remove.Run() ? kErrorSuccess : remove.Error();
    });
}

} // namespace spooler
} // namespace platform
