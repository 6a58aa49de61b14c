/*
 * Gives each thread its own SQLite connection to the machine database, opened on first use and
 * brought up to date with the registered schemas whenever Connection is called. DbStatement runs
 * one query on it and hands its prepared statement back to the thread's idle pool afterwards.
 * Transaction wraps work in a write transaction, and Transact does the same for work that returns
 * an error code. SQLite results and the system's errno are turned into platform error codes in one
 * place. The schema list is shared by all threads under a mutex; connections and idle statements
 * are per thread.
 */
#include "platform/MachineDb.h"

#include "platform/DebugOutput.h"
#include "platform/MachineRoot.h"
#include "platform/WinError.h"

#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <thread>
#include <unordered_map>

namespace platform {

namespace {

// A writer holding the database longer than this is treated as a failure rather than waited on forever.
constexpr int kBusyTimeoutMs = 30000;

// A function-local static is built on first use, so a schema can be registered even from another
// file's static initializer.
std::mutex& SchemaMutex() {
    static std::mutex mutex;
    return mutex;
}

// Entries are appended and not removed or reordered, because each connection remembers its
// progress as a count into this list. Access needs SchemaMutex.
std::vector<std::string>& Schemas() {
    static std::vector<std::string> schemas;
    return schemas;
}

// Prepared statements kept for their next use on the same connection: the same queries come back at every
// pass of a service, and preparing one costs more than running it.
constexpr size_t kKeptStatements = 64;

struct ThreadConnection {
    sqlite3* db = nullptr;
    std::string path;
    size_t schemasApplied = 0;
    uint64_t generation = 0; // counts the connections opened, so a statement of an old one is never kept
    // Holds statements that nobody is using. It is a multimap because two DbStatement objects with
    // the same text can be alive at once, each with its own handle, and both may come back here.
    std::unordered_multimap<std::string, sqlite3_stmt*> idle;
    ~ThreadConnection() { Close(); }
    void Close() {
        // Idle statements are finalized before the close. One still held by a DbStatement does not
        // block it: sqlite3_close_v2 defers the real release until that statement is finalized
        // too.
        for (auto& entry : idle) {
            sqlite3_finalize(entry.second);
        }
        idle.clear();
        if (db != nullptr) {
            sqlite3_close_v2(db);
            db = nullptr;
        }
        schemasApplied = 0;
        // SQLite may place a later connection at the same address, so comparing db pointers alone
        // could take an old statement for a current one.
        ++generation;
    }
};

thread_local ThreadConnection t_connection;

// Runs the schemas this connection has not seen yet. With 2 applied and 3 registered, just the
// third is executed. Every new connection starts from 0 and runs them all again, so the DDL must
// tolerate tables that already exist.
bool ApplySchemas(ThreadConnection& conn, uint32_t* error) {
    std::vector<std::string> pending;
    {
        std::lock_guard<std::mutex> lock(SchemaMutex());
        const auto& all = Schemas();
        if (conn.schemasApplied >= all.size()) {
            return true;
        }
        // The texts are copied so that the DDL, which may wait on another process, runs without
        // holding the mutex.
        pending.assign(all.begin() + static_cast<long>(conn.schemasApplied), all.end());
    }
    for (const std::string& ddl : pending) {
        char* message = nullptr;
        int rc = sqlite3_exec(conn.db, ddl.c_str(), nullptr, nullptr, &message);
        if (rc != SQLITE_OK) {
            OutputDebugLine("[platform] machine.db schema failed (" + conn.path +
                            "): " + (message != nullptr ? message : sqlite3_errstr(rc)));
            sqlite3_free(message);
            if (error != nullptr) {
                // A read-only file (a member without the right to write it) cannot take a table it lacks.
                *error = (rc & 0xff) == SQLITE_READONLY ? kErrorCantWrite
                                                        : MachineDb::ErrorOfResult(sqlite3_extended_errcode(conn.db),
                                                                                   sqlite3_system_errno(conn.db));
            }
            return false;
        }
        // Counted one by one, so the number matches what has really been executed if a later
        // schema fails.
        ++conn.schemasApplied;
    }
    return true;
}

} // namespace

// Takes an idle statement with the same text if the handle is this thread's own connection, and
// prepares a new one otherwise. A failure is not thrown: the object stays without a statement, the
// binds do nothing, and Step and Run return false.
DbStatement::DbStatement(sqlite3* db, const std::string& sql) : db_(db) {
    ThreadConnection& conn = t_connection;
    if (db_ != nullptr && db_ == conn.db) {
        generation_ = conn.generation;
        kept_ = true;
        auto idle = conn.idle.find(sql);
        if (idle != conn.idle.end()) {
            stmt_ = idle->second;
            // Taken out of the pool while in use, so a second DbStatement with this text cannot
            // step or rebind the same handle.
            conn.idle.erase(idle);
            return;
        }
    }
    if (db_ == nullptr || sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()),
                                             kept_ ? SQLITE_PREPARE_PERSISTENT : 0, &stmt_, nullptr) != SQLITE_OK) {
        if (db_ != nullptr) {
            OutputDebugLine(std::string("[platform] machine.db prepare failed: ") + sqlite3_errmsg(db_) +
                            " in: " + sql);
        }
        stmt_ = nullptr;
        Fail();
    }
}

DbStatement::~DbStatement() {
    if (stmt_ == nullptr) {
        return;
    }
    ThreadConnection& conn = t_connection;
    // The statement goes back to the pool if this thread still has the very connection it was
    // prepared on and the pool has room; otherwise it is finalized.
    if (kept_ && db_ == conn.db && generation_ == conn.generation && conn.idle.size() < kKeptStatements) {
        // Without the reset, a query left before its last row would keep its read snapshot open
        // while idle. Clearing the bindings keeps old values from reaching the next user.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        conn.idle.emplace(sqlite3_sql(stmt_), stmt_);
        return;
    }
    sqlite3_finalize(stmt_);
}

DbStatement& DbStatement::Bind(int index, int64_t value) {
    if (stmt_ != nullptr && sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) {
        Fail();
    }
    return *this;
}

// SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string may go away before Step.
DbStatement& DbStatement::Bind(int index, const std::string& text) {
    if (stmt_ != nullptr &&
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK) {
        Fail();
    }
    return *this;
}

DbStatement& DbStatement::BindBlob(int index, const void* data, size_t size) {
    static const uint8_t empty = 0;
    // A null pointer would bind SQL NULL, so an empty blob passes the address of a dummy byte to
    // stay a blob of length 0.
    if (stmt_ != nullptr && sqlite3_bind_blob(stmt_, index, size == 0 ? &empty : data, static_cast<int>(size),
                                              SQLITE_TRANSIENT) != SQLITE_OK) {
        Fail();
    }
    return *this;
}

DbStatement& DbStatement::BindNull(int index) {
    if (stmt_ != nullptr && sqlite3_bind_null(stmt_, index) != SQLITE_OK) {
        Fail();
    }
    return *this;
}

// Keeps the first error, as later ones are often just its consequences. It reads the connection's
// last error, so it must be called before another SQLite call on that connection replaces it.
void DbStatement::Fail() {
    if (!failed_) {
        failed_ = true;
        error_ = MachineDb::ErrorOf(db_);
    }
}

// True means a row is ready to read. False means either the end or a failure, which Run tells
// apart through failed_. Do not step on after the end: SQLite would start the statement over.
bool DbStatement::Step() {
    if (stmt_ == nullptr || failed_) {
        return false;
    }
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc != SQLITE_DONE) {
        Fail();
        OutputDebugLine(std::string("[platform] machine.db step failed: ") + sqlite3_errmsg(db_));
    }
    return false;
}

bool DbStatement::Run() {
    while (Step()) {
    }
    return !failed_;
}

int64_t DbStatement::Int(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

std::string DbStatement::Text(int column) const {
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    // The size is asked after the text, so it counts the bytes of the UTF-8 form just produced,
    // and embedded zero bytes survive.
    int size = sqlite3_column_bytes(stmt_, column);
    return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text), size);
}

std::vector<uint8_t> DbStatement::Blob(int column) const {
    const void* data = sqlite3_column_blob(stmt_, column);
    int size = sqlite3_column_bytes(stmt_, column);
    // SQLite returns a null pointer for a zero-length blob as well as for NULL, so both give an
    // empty vector; IsNull tells them apart.
    if (data == nullptr || size <= 0) {
        return {};
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

// Ask this before reading the column as another type, since SQLite leaves the type undefined after
// a conversion.
bool DbStatement::IsNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

// Returns this thread's connection, which stays owned here and must not be closed by the caller or
// passed to another thread. The path is worked out on each call, so a changed machine root closes
// the old connection and opens a new one.
sqlite3* MachineDb::Connection(uint32_t* error) {
    ThreadConnection& conn = t_connection;
    std::string path = MachineDbPath();
    if (conn.db != nullptr && conn.path != path) {
        conn.Close();
    }
    if (conn.db == nullptr) {
        conn.path = path;
        // NOMUTEX drops SQLite's own locking per connection, which is fine as long as the handle
        // stays on its thread.
        int rc = sqlite3_open_v2(path.c_str(), &conn.db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            OutputDebugLine("[platform] cannot open machine.db \"" + path +
                            "\": " + (conn.db != nullptr ? sqlite3_errmsg(conn.db) : sqlite3_errstr(rc)));
            // The error is read before Close, which clears the handle. SQLite may give no handle
            // at all, and then the bare result code has to do.
            uint32_t failure = conn.db != nullptr ? MachineDb::ErrorOf(conn.db) : MachineDb::ErrorOfResult(rc, 0);
            conn.Close();
            if (error != nullptr) {
                *error = failure;
            }
            return nullptr;
        }
        // SQLite gives the -wal and -shm files the database's mode; their group comes from the root's.
        ShareMachineFile(path);
        sqlite3_busy_timeout(conn.db, kBusyTimeoutMs);
        char* message = nullptr;
        // Switching a fresh file to WAL needs a moment of exclusive access: a second process opening the same
        // new file meanwhile gets "database is locked" without the busy handler, so retry for the busy time.
        auto started = std::chrono::steady_clock::now();
        for (;;) {
            rc = sqlite3_exec(conn.db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;",
                              nullptr, nullptr, &message);
            if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) ||
                std::chrono::steady_clock::now() - started > std::chrono::milliseconds(kBusyTimeoutMs)) {
                break;
            }
            sqlite3_free(message);
            message = nullptr;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (rc != SQLITE_OK) {
            // A file that is not a database answers here, and so does a disk too full for the WAL index: report
            // it, leave the file as it is.
            uint32_t failure = MachineDb::ErrorOf(conn.db);
            OutputDebugLine("[platform] machine.db \"" + path + "\" is not usable: " +
                            (message != nullptr ? message : sqlite3_errstr(rc)) + " (" + ErrorText(failure) + ")");
            sqlite3_free(message);
            conn.Close();
            if (error != nullptr) {
                *error = failure;
            }
            return nullptr;
        }
    }
    // Also runs for a connection that was already open, so schemas registered since the last call
    // are picked up.
    if (!ApplySchemas(conn, error)) {
        conn.Close();
        return nullptr;
    }
    if (error != nullptr) {
        *error = kErrorSuccess;
    }
    return conn.db;
}

void MachineDb::RegisterSchema(const std::string& ddl) {
    std::lock_guard<std::mutex> lock(SchemaMutex());
    // The comparison is by exact text, so registering the same DDL twice has no effect.
    for (const std::string& existing : Schemas()) {
        if (existing == ddl) {
            return;
        }
    }
    Schemas().push_back(ddl);
}

// Commits if work returns true and rolls back if it returns false or throws. In the rollback case
// error keeps the success value set by Connection, so the caller must go by the return value.
// Calls cannot be nested on a thread: SQLite refuses a BEGIN inside an open transaction.
bool MachineDb::Transaction(const std::function<bool(sqlite3*)>& work, uint32_t* error) {
    sqlite3* db = Connection(error);
    if (db == nullptr) {
        return false;
    }
    auto started = std::chrono::steady_clock::now();
    for (;;) {
        // IMMEDIATE takes the write lock at the start, so work that reads first and writes later
        // does not fail halfway because another writer got in between.
        int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            break;
        }
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) &&
            std::chrono::steady_clock::now() - started < std::chrono::milliseconds(kBusyTimeoutMs)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        OutputDebugLine(std::string("[platform] machine.db BEGIN failed: ") + sqlite3_errmsg(db));
        if (error != nullptr) {
            *error = ErrorOf(db);
        }
        return false;
    }
    bool ok = false;
    try {
        ok = work(db);
    } catch (...) {
        ok = false;
    }
    if (!ok) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        OutputDebugLine(std::string("[platform] machine.db COMMIT failed: ") + sqlite3_errmsg(db));
        // Saved before the ROLLBACK, which would replace the connection's last error.
        const uint32_t failure = ErrorOf(db);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        if (error != nullptr) {
            *error = failure;
        }
        return false;
    }
    return true;
}

uint32_t MachineDb::Transact(const std::function<uint32_t(sqlite3*)>& work) {
    uint32_t result = kErrorSuccess;
    uint32_t error = kErrorSuccess;
    bool ok = Transaction(
        [&](sqlite3* db) {
            result = work(db);
            return result == kErrorSuccess;
        },
        &error);
    if (ok) {
        return kErrorSuccess;
    }
    // The error of work comes first, then that of the database. If work throws, both are still
    // success, and kErrorBadDb keeps the failure from being reported as success.
    return result != kErrorSuccess ? result : (error != kErrorSuccess ? error : kErrorBadDb);
}

uint32_t MachineDb::ErrorOfResult(int result, int systemError) {
    const bool noSpace = systemError == ENOSPC || systemError == EDQUOT;
    // The low byte is the primary code, the rest the extended detail. SQLITE_IOERR_NOMEM is 3082,
    // and 3082 & 0xff is 10, SQLITE_IOERR; the full value is compared again within that case.
    switch (result & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return kErrorSuccess;
    case SQLITE_FULL:
        return kErrorDiskFull;
    case SQLITE_IOERR:
        // A write, a size change or the WAL index's mapping that found no room leaves the file as it was.
        if (noSpace) {
            return kErrorDiskFull;
        }
        if (systemError == EROFS || systemError == EACCES || systemError == EPERM) {
            return kErrorAccessDenied;
        }
        if (systemError == ENOMEM || result == SQLITE_IOERR_NOMEM) {
            return kErrorNotEnoughMemory;
        }
        // A device that fails a read, a write or a flush, or an error of the system of any other kind: the
        // device, not the file, is at fault. Only the file's own checks below say it is corrupt.
        return kErrorIoDevice;
    case SQLITE_CANTOPEN:
        return noSpace ? kErrorDiskFull : kErrorAccessDenied;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return kErrorAccessDenied;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return kErrorTimeout;
    case SQLITE_NOMEM:
        return kErrorNotEnoughMemory;
    default:
        return kErrorBadDb; // corrupt, not a database, not the schema this layer wrote
    }
}

uint32_t MachineDb::ErrorOf(sqlite3* db) {
    if (db == nullptr) {
        return kErrorBadDb;
    }
    return ErrorOfResult(sqlite3_extended_errcode(db), sqlite3_system_errno(db));
}

bool MachineDb::Exec(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        OutputDebugLine(std::string("[platform] machine.db exec failed: ") +
                        (message != nullptr ? message : sqlite3_errstr(rc)));
        sqlite3_free(message);
        return false;
    }
    return true;
}

// Any handle this thread got from Connection is invalid afterwards.
void MachineDb::CloseThisThread() {
    t_connection.Close();
}

// Looks without opening a connection.
bool MachineDb::HasThisThread() {
    return t_connection.db != nullptr;
}

} // namespace platform
