/*
 * Keeps services as rows of an SQLite table and turns rows into ServiceRow objects and back. A
 * caller passes a function to Write or Read, which connects, opens the transaction and hands over
 * the connection; that function then calls the NoLock members with it. Both go through Connect,
 * which registers the schema before the first connection is asked for. Configuration and run state
 * are updated by separate statements, so changing one does not overwrite the other. A row whose
 * process has gone is corrected by SettleDeadNoLock, when a caller asks for it.
 */
#include "ServiceTable.h"

#include "ProcessIdentity.h"

#include "platform/MachineDb.h"
#include "platform/Registry.h"
#include "platform/WinError.h"

#include <sqlite3.h>

namespace platform {
namespace services {

namespace {

// "fold" is the name compared without case; the state columns are what the service last reported, plus the
// process that runs it (pid and its start time) and the token of the start that made it.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS services(
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    fold TEXT NOT NULL UNIQUE,
    display_name TEXT NOT NULL,
    description TEXT NOT NULL,
    program TEXT NOT NULL,
    arguments BLOB NOT NULL,
    start_type INTEGER NOT NULL,
    state INTEGER NOT NULL DEFAULT 1,
    controls INTEGER NOT NULL DEFAULT 0,
    exit_code INTEGER NOT NULL DEFAULT 0,
    specific_exit_code INTEGER NOT NULL DEFAULT 0,
    check_point INTEGER NOT NULL DEFAULT 0,
    wait_hint INTEGER NOT NULL DEFAULT 0,
    pid INTEGER NOT NULL DEFAULT 0,
    pid_start INTEGER NOT NULL DEFAULT 0,
    started_at INTEGER NOT NULL DEFAULT 0,
    token TEXT NOT NULL DEFAULT '',
    start_args BLOB NOT NULL DEFAULT x'',
    delete_pending INTEGER NOT NULL DEFAULT 0);
)sql";

// ReadRow fetches these by position, 0 for id to 18 for delete_pending. A column added, removed or
// moved here needs the same change in ReadRow's indexes.
constexpr const char* kColumns =
    "id, name, display_name, description, program, arguments, start_type, state, controls, exit_code, "
    "specific_exit_code, check_point, wait_hint, pid, pid_start, started_at, token, start_args, delete_pending";

// The function-local static registers the schema once per process, even when several threads
// arrive together, and before the connection is requested.
sqlite3* Connect(uint32_t* error) {
    static const bool registered = [] {
        MachineDb::RegisterSchema(kSchema);
        return true;
    }();
    (void)registered;
    return MachineDb::Connection(error);
}

// SQLite integers are signed 64-bit; this keeps the low 32 bits, so a uint32_t that was stored
// comes back unchanged.
uint32_t U32(int64_t value) {
    return static_cast<uint32_t>(value);
}

// The statement must stand on a row selected with kColumns. Both list columns are decoded by
// UnpackList, the reverse of what the insert and update statements store.
void ReadRow(const DbStatement& q, ServiceRow* row) {
    row->id = q.Int(0);
    row->config.name = q.Text(1);
    row->config.displayName = q.Text(2);
    row->config.description = q.Text(3);
    row->config.program = q.Text(4);
    row->config.arguments = ServiceTable::UnpackList(q.Blob(5));
    row->config.startType = static_cast<StartType>(U32(q.Int(6)));
    // The type has no column: each row read gets this one constant.
    row->status.serviceType = kServiceWin32OwnProcess;
    row->status.currentState = U32(q.Int(7));
    row->status.controlsAccepted = U32(q.Int(8));
    row->status.win32ExitCode = U32(q.Int(9));
    row->status.serviceSpecificExitCode = U32(q.Int(10));
    row->status.checkPoint = U32(q.Int(11));
    row->status.waitHint = U32(q.Int(12));
    row->pid = U32(q.Int(13));
    // Stored through a cast to int64_t in UpdateStateNoLock; casting back restores the same 64
    // bits, even for a value above the signed range.
    row->pidStart = static_cast<uint64_t>(q.Int(14));
    row->startedAt = q.Int(15);
    row->token = q.Text(16);
    row->startArgs = ServiceTable::UnpackList(q.Blob(17));
    row->deletePending = q.Int(18) != 0;
}

} // namespace

uint32_t ServiceTable::ErrorOf(sqlite3* db) {
    return MachineDb::ErrorOf(db);
}

// Connect is called for its side effect and its error code: it makes sure the schema is registered
// before Transact runs work.
uint32_t ServiceTable::Write(const std::function<uint32_t(sqlite3*)>& work) {
    uint32_t error = kErrorSuccess;
    if (Connect(&error) == nullptr) {
        return error;
    }
    return MachineDb::Transact(work);
}

uint32_t ServiceTable::Read(const std::function<uint32_t(sqlite3*)>& work) {
    uint32_t error = kErrorSuccess;
    sqlite3* db = Connect(&error);
    if (db == nullptr) {
        return error;
    }
    // Autocommit is off when this thread's connection is already in a transaction. SQLite refuses
    // a nested BEGIN, so work then joins the outer transaction, and ending that stays with whoever
    // began it.
    bool own = sqlite3_get_autocommit(db) != 0;
    if (own && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return ErrorOf(db);
    }
    // Work's code is the result of the call, and a transaction begun here is ended whatever that
    // code is. Otherwise the connection would stay inside it and the next Read would join the old
    // snapshot.
    uint32_t result = work(db);
    if (own) {
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    return result;
}

// Matches the folded name, so letter case does not matter. *row is written only when a row was
// found.
uint32_t ServiceTable::FindNoLock(sqlite3* db, const std::string& name, ServiceRow* row) {
    DbStatement q(db, std::string("SELECT ") + kColumns + " FROM services WHERE fold = ?1");
    q.Bind(1, registry::FoldName(name));
    if (!q.Step()) {
        // A false Step means either no row or a failed statement; Failed tells the two apart, so a
        // database error is not reported as a missing service.
        return q.Failed() ? ErrorOf(db) : kErrorServiceDoesNotExist;
    }
    ReadRow(q, row);
    return kErrorSuccess;
}

// Rows come in folded name order. After a failure the list may hold the rows read before it, so
// the code must be checked first.
uint32_t ServiceTable::AllNoLock(sqlite3* db, std::vector<ServiceRow>* rows) {
    rows->clear();
    DbStatement q(db, std::string("SELECT ") + kColumns + " FROM services ORDER BY fold");
    while (q.Step()) {
        rows->emplace_back();
        ReadRow(q, &rows->back());
    }
    return q.Failed() ? ErrorOf(db) : kErrorSuccess;
}

// The state columns are not named, so a new row takes the schema's defaults: state 1, no process,
// empty token. The UNIQUE fold column rejects a name that differs from an existing one only by
// case.
uint32_t ServiceTable::InsertNoLock(sqlite3* db, const ServiceConfig& config) {
    std::vector<uint8_t> arguments = PackList(config.arguments);
    DbStatement q(db, "INSERT INTO services(name, fold, display_name, description, program, arguments, start_type) "
                      "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    q.Bind(1, config.name)
        .Bind(2, registry::FoldName(config.name))
        .Bind(3, config.displayName)
        .Bind(4, config.description)
        .Bind(5, config.program)
        .BindBlob(6, arguments.data(), arguments.size())
        .Bind(7, static_cast<int64_t>(config.startType));
    return q.Run() ? kErrorSuccess : ErrorOf(db);
}

// The row is found by id, and name and fold are left as they are, so this cannot rename a service.
uint32_t ServiceTable::UpdateConfigNoLock(sqlite3* db, const ServiceRow& row) {
    std::vector<uint8_t> arguments = PackList(row.config.arguments);
    DbStatement q(db, "UPDATE services SET display_name = ?2, description = ?3, program = ?4, arguments = ?5, "
                      "start_type = ?6 WHERE id = ?1");
    q.Bind(1, row.id)
        .Bind(2, row.config.displayName)
        .Bind(3, row.config.description)
        .Bind(4, row.config.program)
        .BindBlob(5, arguments.data(), arguments.size())
        .Bind(6, static_cast<int64_t>(row.config.startType));
    return q.Run() ? kErrorSuccess : ErrorOf(db);
}

// Overwrites all the state columns together, so the row should have been read in the same
// transaction; an older copy would undo what others stored since. The delete mark is not written
// here.
uint32_t ServiceTable::UpdateStateNoLock(sqlite3* db, const ServiceRow& row) {
    std::vector<uint8_t> startArgs = PackList(row.startArgs);
    DbStatement q(db, "UPDATE services SET state = ?2, controls = ?3, exit_code = ?4, specific_exit_code = ?5, "
                      "check_point = ?6, wait_hint = ?7, pid = ?8, pid_start = ?9, started_at = ?10, token = ?11, "
                      "start_args = ?12 WHERE id = ?1");
    q.Bind(1, row.id)
        .Bind(2, row.status.currentState)
        .Bind(3, row.status.controlsAccepted)
        .Bind(4, row.status.win32ExitCode)
        .Bind(5, row.status.serviceSpecificExitCode)
        .Bind(6, row.status.checkPoint)
        .Bind(7, row.status.waitHint)
        .Bind(8, row.pid)
        .Bind(9, static_cast<int64_t>(row.pidStart))
        .Bind(10, row.startedAt)
        .Bind(11, row.token)
        .BindBlob(12, startArgs.data(), startArgs.size());
    return q.Run() ? kErrorSuccess : ErrorOf(db);
}

uint32_t ServiceTable::MarkDeleteNoLock(sqlite3* db, int64_t id) {
    DbStatement q(db, "UPDATE services SET delete_pending = 1 WHERE id = ?1");
    q.Bind(1, id);
    return q.Run() ? kErrorSuccess : ErrorOf(db);
}

uint32_t ServiceTable::DeleteNoLock(sqlite3* db, int64_t id) {
    DbStatement q(db, "DELETE FROM services WHERE id = ?1");
    q.Bind(1, id);
    return q.Run() ? kErrorSuccess : ErrorOf(db);
}

// A stopped service is never dead, whatever its pid. The start time is checked with the pid
// because the system reuses pids, and an unrelated process could now have this one.
bool ServiceTable::IsDead(const ServiceRow& row) {
    return row.status.currentState != kServiceStopped && !IsProcessAlive(static_cast<pid_t>(row.pid), row.pidStart);
}

// True means the row was found dead, even if the write then failed, so callers must look at *error
// too. *removed is set only after a successful delete, and *row then still holds the old values.
bool ServiceTable::SettleDeadNoLock(sqlite3* db, ServiceRow* row, bool* removed, uint32_t* error) {
    *removed = false;
    *error = kErrorSuccess;
    if (!IsDead(*row)) {
        return false;
    }
    if (row->deletePending) {
        *error = DeleteNoLock(db, row->id);
        *removed = *error == kErrorSuccess;
        return true;
    }
    // Only the status and the token are reset. The pid, its start time, the time of the start and
    // the start arguments keep the values of the process that died.
    row->status = ServiceStatus();
    row->status.win32ExitCode = kErrorProcessAborted;
    row->token.clear();
    *error = UpdateStateNoLock(db, *row);
    return true;
}

// {"a", "bc"} becomes the bytes a 0 b c 0, {""} a single 0, and an empty list no bytes, so the
// last two stay distinct. An element must not contain a zero byte, or it is read back as two.
std::vector<uint8_t> ServiceTable::PackList(const std::vector<std::string>& list) {
    std::vector<uint8_t> out;
    for (const std::string& item : list) {
        out.insert(out.end(), item.begin(), item.end());
        out.push_back(0);
    }
    return out;
}

std::vector<std::string> ServiceTable::UnpackList(const std::vector<uint8_t>& data) {
    std::vector<std::string> out;
    std::string current;
    for (uint8_t b : data) {
        if (b == 0) {
            out.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(b));
        }
    }
    // Accepts a last element without its zero byte: a 0 b gives {"a", "b"}.
    if (!current.empty()) {
        out.push_back(current);
    }
    return out;
}

} // namespace services
} // namespace platform
