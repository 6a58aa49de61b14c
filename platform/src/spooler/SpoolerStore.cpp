/*
 * Registers the spooler's tables, starting rows and triggers with the machine database and
 * supplies the row, path and state helpers that the job and printer code builds on. Db serves
 * plain lookups and Transact serves changes; both register the schema before they turn to
 * MachineDb, so spooler code should reach the database through them. Printers are found by the
 * folded form of their name, and the row id found that way ties their values, DEVMODEs and jobs to
 * them. Spool data and lock files lie outside the database under paths built from job and printer
 * ids, so a renamed printer keeps its files.
 */
#include "SpoolerStore.h"

#include "platform/MachineRoot.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include <dirent.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace spooler {
namespace detail {

namespace {

// The tables up to the job table (JobStore::kSchema), in the order they are created.
const char* const kSchemaBeforeJobs = R"SQL(
CREATE TABLE IF NOT EXISTS spl_printers (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    folded TEXT NOT NULL UNIQUE,
    driver TEXT NOT NULL,
    port TEXT NOT NULL,
    comment TEXT NOT NULL DEFAULT '',
    location TEXT NOT NULL DEFAULT '',
    share_name TEXT NOT NULL DEFAULT '',
    datatype TEXT NOT NULL DEFAULT 'RAW',
    print_processor TEXT NOT NULL DEFAULT '',
    parameters TEXT NOT NULL DEFAULT '',
    separator_file TEXT NOT NULL DEFAULT '',
    attributes INTEGER NOT NULL DEFAULT 0,
    status INTEGER NOT NULL DEFAULT 0,
    priority INTEGER NOT NULL DEFAULT 1,
    default_priority INTEGER NOT NULL DEFAULT 0,
    start_time INTEGER NOT NULL DEFAULT 0,
    until_time INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS spl_ports (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    folded TEXT NOT NULL UNIQUE,
    monitor TEXT NOT NULL,
    address TEXT NOT NULL DEFAULT '',
    description TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS spl_monitors (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    folded TEXT NOT NULL UNIQUE,
    environment TEXT NOT NULL DEFAULT '',
    dll TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS spl_seeded (what TEXT PRIMARY KEY);
INSERT INTO spl_monitors (name, folded, dll)
    SELECT 'Local Monitor', 'local monitor', 'localspl.dll' WHERE NOT EXISTS (SELECT 1 FROM spl_seeded WHERE what = 'monitors')
    UNION ALL SELECT 'TCPMON.DLL', 'tcpmon.dll', 'tcpmon.dll' WHERE NOT EXISTS (SELECT 1 FROM spl_seeded WHERE what = 'monitors')
    UNION ALL SELECT 'USB', 'usb', 'usbmon.dll' WHERE NOT EXISTS (SELECT 1 FROM spl_seeded WHERE what = 'monitors');
INSERT OR IGNORE INTO spl_seeded (what) VALUES ('monitors');
CREATE TABLE IF NOT EXISTS spl_drivers (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    folded TEXT NOT NULL UNIQUE,
    manufacturer TEXT NOT NULL DEFAULT '',
    environment TEXT NOT NULL DEFAULT '',
    version INTEGER NOT NULL DEFAULT 3,
    driver_path TEXT NOT NULL DEFAULT '',
    data_file TEXT NOT NULL DEFAULT '',
    config_file TEXT NOT NULL DEFAULT '',
    help_file TEXT NOT NULL DEFAULT '',
    dependent_files BLOB,
    monitor_name TEXT NOT NULL DEFAULT '',
    default_datatype TEXT NOT NULL DEFAULT 'RAW',
    hardware_id TEXT NOT NULL DEFAULT '',
    provider TEXT NOT NULL DEFAULT '',
    oem_url TEXT NOT NULL DEFAULT '',
    driver_date INTEGER NOT NULL DEFAULT 0,
    driver_version INTEGER NOT NULL DEFAULT 0,
    filter TEXT NOT NULL DEFAULT '',
    filter_args BLOB,
    filter_timeout_ms INTEGER NOT NULL DEFAULT 120000,
    private_size INTEGER NOT NULL DEFAULT 0,
    private_default BLOB
);
CREATE TABLE IF NOT EXISTS spl_printer_data (
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    printer_id INTEGER NOT NULL REFERENCES spl_printers(id) ON DELETE CASCADE,
    key TEXT NOT NULL,
    key_folded TEXT NOT NULL,
    name TEXT NOT NULL,
    name_folded TEXT NOT NULL,
    type INTEGER NOT NULL,
    data BLOB,
    UNIQUE (printer_id, key_folded, name_folded)
);
CREATE TABLE IF NOT EXISTS spl_devmodes (
    printer_id INTEGER NOT NULL REFERENCES spl_printers(id) ON DELETE CASCADE,
    uid INTEGER NOT NULL,
    data BLOB NOT NULL,
    PRIMARY KEY (printer_id, uid)
);)SQL";

// The tables that follow the job table in the schema.
const char* const kSchemaAfterJobs = R"SQL(
CREATE TABLE IF NOT EXISTS spl_printer_set (id INTEGER PRIMARY KEY CHECK (id = 1), stamp INTEGER NOT NULL);
INSERT OR IGNORE INTO spl_printer_set (id, stamp) VALUES (1, 0);
CREATE TRIGGER IF NOT EXISTS spl_printer_set_printer_added AFTER INSERT ON spl_printers
    BEGIN UPDATE spl_printer_set SET stamp = stamp + 1 WHERE id = 1; END;
CREATE TRIGGER IF NOT EXISTS spl_printer_set_printer_removed AFTER DELETE ON spl_printers
    BEGIN UPDATE spl_printer_set SET stamp = stamp + 1 WHERE id = 1; END;
CREATE TRIGGER IF NOT EXISTS spl_printer_set_printer_changed AFTER UPDATE ON spl_printers
    WHEN OLD.name IS NOT NEW.name OR OLD.driver IS NOT NEW.driver OR OLD.port IS NOT NEW.port
        OR OLD.attributes IS NOT NEW.attributes
    BEGIN UPDATE spl_printer_set SET stamp = stamp + 1 WHERE id = 1; END;
CREATE TRIGGER IF NOT EXISTS spl_printer_set_port_added AFTER INSERT ON spl_ports
    BEGIN UPDATE spl_printer_set SET stamp = stamp + 1 WHERE id = 1; END;
CREATE TRIGGER IF NOT EXISTS spl_printer_set_port_removed AFTER DELETE ON spl_ports
    BEGIN UPDATE spl_printer_set SET stamp = stamp + 1 WHERE id = 1; END;
CREATE TRIGGER IF NOT EXISTS spl_printer_set_port_changed AFTER UPDATE ON spl_ports
    WHEN OLD.name IS NOT NEW.name OR OLD.monitor IS NOT NEW.monitor
    BEGIN UPDATE spl_printer_set SET stamp = stamp + 1 WHERE id = 1; END;
)SQL";

// The static local runs the registration once per process, even when several threads arrive
// together. The triggers need spl_printers and spl_ports to exist when they are created, so their
// part of the schema comes last.
void EnsureSchema() {
    static const bool registered = [] {
        // The text can run again over a filled database: tables and triggers are made only if
        // absent. The 'monitors' mark in spl_seeded is set after the three built-in monitors are
        // inserted, so a later run adds none of them and one that was deleted does not come back.
        MachineDb::RegisterSchema(std::string(kSchemaBeforeJobs) + JobStore::kSchema + kSchemaAfterJobs);
        return true;
    }();
    (void)registered;
}

} // namespace

sqlite3* Db(uint32_t* error) {
    EnsureSchema();
    return MachineDb::Connection(error);
}

uint32_t Transact(const std::function<uint32_t(sqlite3*)>& work) {
    EnsureSchema();
    return MachineDb::Transact(work);
}

// ReadPrinterRow reads these 17 columns by position, 0 to 16. A column added here has to be added
// there as well, and kPendingJobsColumnIndex moves with it.
const char* const kPrinterColumns =
    "p.id, p.name, p.driver, p.port, p.comment, p.location, p.share_name, p.datatype, p.print_processor, "
    "p.parameters, p.separator_file, p.attributes, p.status, p.priority, p.default_priority, p.start_time, "
    "p.until_time";

void ReadPrinterRow(const DbStatement& row, PrinterRecord* record) {
    // The row id doubles as the enumeration order. jobCount is no column of this list, so
    // PrinterById and EnumPrinterRecords fill it in themselves.
    record->order = row.Int(0);
    record->name = row.Text(1);
    record->driver = row.Text(2);
    record->port = row.Text(3);
    record->comment = row.Text(4);
    record->location = row.Text(5);
    record->shareName = row.Text(6);
    record->datatype = row.Text(7);
    record->printProcessor = row.Text(8);
    record->parameters = row.Text(9);
    record->separatorFile = row.Text(10);
    record->attributes = static_cast<uint32_t>(row.Int(11));
    record->status = static_cast<uint32_t>(row.Int(12));
    record->priority = static_cast<uint32_t>(row.Int(13));
    record->defaultPriority = static_cast<uint32_t>(row.Int(14));
    record->startTime = static_cast<uint32_t>(row.Int(15));
    record->untilTime = static_cast<uint32_t>(row.Int(16));
}

// Both sides are compared in folded form, so "Office" and "OFFICE" name the same printer. The id
// is written only when a row is found.
bool FindPrinterId(sqlite3* db, const std::string& name, int64_t* id) {
    DbStatement query(db, "SELECT id FROM spl_printers WHERE folded = ?1");
    query.Bind(1, FoldCase(name));
    if (!query.Step()) {
        return false;
    }
    *id = query.Int(0);
    return true;
}

// The id is looked up outside any transaction of its own, so the printer may be gone by the time
// the caller uses it. That suits lookups; changes go through TransactOnPrinter.
sqlite3* PrinterDb(const std::string& printer, int64_t* id, uint32_t* error) {
    sqlite3* db = Db(error);
    if (db == nullptr) {
        return nullptr;
    }
    if (!FindPrinterId(db, printer, id)) {
        *error = kErrorInvalidPrinterName;
        return nullptr;
    }
    return db;
}

// The id is found under the same write lock as the work, so the printer cannot be deleted or
// renamed between the two.
uint32_t TransactOnPrinter(const std::string& printer, const std::function<uint32_t(sqlite3*, int64_t)>& work) {
    return Transact([&](sqlite3* db) -> uint32_t {
        int64_t id = 0;
        if (!FindPrinterId(db, printer, &id)) {
            return kErrorInvalidPrinterName;
        }
        return work(db, id);
    });
}

uint32_t PrinterById(sqlite3* db, int64_t id, PrinterRecord* record) {
    DbStatement query(db, std::string("SELECT ") + kPrinterColumns + " FROM spl_printers p WHERE p.id = ?1");
    query.Bind(1, id);
    if (!query.Step()) {
        // Step gives false both for no row and for a failed query; Failed tells them apart, so a
        // database error is not reported as an unknown printer.
        return query.Failed() ? query.Error() : kErrorInvalidPrinterName;
    }
    ReadPrinterRow(query, record);
    // The count is a second query on the same connection; inside a transaction it sees the same
    // state as the row.
    record->jobCount = JobStore(db).CountPending(id);
    return kErrorSuccess;
}

// The limit counts UTF-16 units and not bytes: 220 letters "é" pass although they take 440 bytes
// in UTF-8, while a character outside the basic plane counts as two.
bool ValidPrinterName(const std::string& name) {
    // The designed platform keeps "," (printer,job handles), "\" (server names) and "!" out of queue names;
    // 220 UTF-16 units is the longest name the queue records hold.
    if (name.empty() || Utf8ToUtf16(name).size() > 220) {
        return false;
    }
    // Going byte by byte is sound for UTF-8, since the bytes of a multi-byte character are all
    // 0x80 or above and match none of the refused ones. Without the cast to unsigned, those bytes
    // would be negative where char is signed and would fall below 0x20.
    for (char c : name) {
        if (c == ',' || c == '\\' || c == '!' || c == '\0' || static_cast<unsigned char>(c) < 0x20) {
            return false;
        }
    }
    return true;
}

// lstat looks at the path itself, so a symbolic link is unlinked and its target stays untouched.
// The type found on disk, not the datatype, decides between emptying a folder and removing a file.
void RemoveJobData(uint32_t jobId, const std::string& datatype) {
    std::string path = JobSpoolPath(jobId, datatype);
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) {
        return;
    }
    if (S_ISDIR(info.st_mode)) {
        // A page folder holds only plain files written by the spooler.
        std::vector<std::string> names;
        // The names are gathered first and the files deleted after the folder is closed, because
        // what readdir returns for entries removed during the walk is not defined.
        if (DIR* dir = ::opendir(path.c_str())) {
            while (struct dirent* entry = ::readdir(dir)) {
                std::string name = entry->d_name;
                if (name != "." && name != "..") {
                    names.push_back(name);
                }
            }
            ::closedir(dir);
        }
        // rmdir takes only an empty folder, so the files have to go before it. Subfolders are not
        // descended into.
        for (const std::string& name : names) {
            ::unlink(JoinPath(path, name).c_str());
        }
        ::rmdir(path.c_str());
    } else {
        ::unlink(path.c_str());
    }
}

// The name is built from the row id, so renaming a printer during a delivery leaves both sides
// looking at the same lock file.
std::string DeliveryLockPath(int64_t printerId) {
    return JoinPath(RunSubfolder("lock"), "spooler-" + std::to_string(printerId) + ".lock");
}

} // namespace detail

// A queued job has no bit of its own: waiting is shown as 0. The switch has no default, so a
// compiler can warn when a new state is left out, and the last return covers values outside the
// enumeration.
uint32_t JobStatusBits(JobState state) {
    switch (state) {
    case JobState::Spooling:
        return kJobStatusSpooling;
    case JobState::Queued:
        return 0;
    case JobState::Printing:
        return kJobStatusPrinting;
    case JobState::Printed:
        return kJobStatusPrinted;
    case JobState::Error:
        return kJobStatusError;
    case JobState::Deleting:
        return kJobStatusDeleting;
    }
    return 0;
}

const char* JobStateName(JobState state) {
    switch (state) {
    case JobState::Spooling:
        return "spooling";
    case JobState::Queued:
        return "queued";
    case JobState::Printing:
        return "printing";
    case JobState::Printed:
        return "printed";
    case JobState::Error:
        return "error";
    case JobState::Deleting:
        return "deleting";
    }
    return "unknown";
}

// Job 12 lies in "12.pages" for the page type, in whatever letter case, and in "12.spl" for any
// other datatype. Creating, writing and removing a job must therefore use the same datatype to
// reach the same data.
std::string JobSpoolPath(uint32_t jobId, const std::string& datatype) {
    std::string name = std::to_string(jobId) + (EqualsNoCase(datatype, kJobTypePage) ? ".pages" : ".spl");
    return JoinPath(SpoolFolder(), name);
}

} // namespace spooler
} // namespace platform
