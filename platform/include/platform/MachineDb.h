#pragma once
// The machine database <root>/machine.db (SQLite, WAL): registry, spooler, services, device and driver tables.
// One connection per thread, opened on first use and reopened when the root changes; no statement is held open
// between calls. Every read-modify-write runs in BEGIN IMMEDIATE with a busy handler, so several processes
// share the file safely.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

// A prepared statement, finalised on destruction. Bind indexes start at 1, column indexes at 0.
class DbStatement {
public:
    DbStatement(sqlite3* db, const std::string& sql);
    ~DbStatement();
    DbStatement(const DbStatement&) = delete;
    DbStatement& operator=(const DbStatement&) = delete;

    bool Ok() const { return stmt_ != nullptr; }
    DbStatement& Bind(int index, int64_t value);
    DbStatement& Bind(int index, const std::string& text);
    DbStatement& BindBlob(int index, const void* data, size_t size);
    DbStatement& BindNull(int index);

    // One step: true while a row is available. False at the end or on error (see Failed()).
    bool Step();
    // Runs the statement to completion; true when it ended without error.
    bool Run();
    bool Failed() const { return failed_; }
    // The platform error of the failure, taken when it happened (MachineDb::ErrorOfResult); 0 when none.
    uint32_t Error() const { return error_; }

    int64_t Int(int column) const;
    std::string Text(int column) const;
    std::vector<uint8_t> Blob(int column) const;
    bool IsNull(int column) const;

private:
    void Fail();

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    bool failed_ = false;
    uint32_t error_ = 0;
    bool kept_ = false;       // on the thread's connection: goes back to its idle statements at the end
    uint64_t generation_ = 0; // of that connection
};

class MachineDb {
public:
    // The calling thread's connection to the current root's machine.db, with the schemas registered so far
    // created. Null when the file cannot be opened or is not a database; *error then holds ErrorOfResult's code
    // for the failure (1009 for a file that is not a sound database, 112 when the disk is full, 5 when the file
    // or its folder cannot be written; 1013 when a schema cannot be written to a read-only file) and the reason
    // has been logged once. A corrupt file is never overwritten.
    static sqlite3* Connection(uint32_t* error = nullptr);

    // Registers DDL (CREATE TABLE IF NOT EXISTS ...) that every connection runs once when opened.
    // Components call it from a function-local static before their first use of Connection().
    static void RegisterSchema(const std::string& ddl);

    // Runs work inside BEGIN IMMEDIATE ... COMMIT on the thread's connection; rolls back when work returns
    // false or the commit fails. Returns false then (error in *error: ErrorOfResult's code for a begin or commit
    // that failed, 1460 busy too long).
    static bool Transaction(const std::function<bool(sqlite3*)>& work, uint32_t* error = nullptr);

    // Transaction() for work that returns a platform error: commits when work returns 0, rolls back otherwise.
    // The result is work's error, else the transaction's own (1009 when it names none), 0 after the commit.
    static uint32_t Transact(const std::function<uint32_t(sqlite3*)>& work);

    // Runs one SQL text without results; true on success.
    static bool Exec(sqlite3* db, const std::string& sql);

    // The platform error for an SQLite result code (primary or extended) and the system error (errno) of the
    // file operation that failed, the one place where SQLite's results become platform errors:
    //   112 the disk is full (SQLITE_FULL; an I/O error, a file that cannot be made or sized, with ENOSPC or
    //       EDQUOT): the file is sound and works again once there is space;
    //   5 access denied (read-only file or file system, no permission, a file that cannot be opened);
    //   1460 busy or locked; 8 out of memory; 0 for SQLITE_OK, SQLITE_ROW and SQLITE_DONE;
    //   1117 any other I/O error (EIO from the device, a failed read, write or flush): the device failed, the
    //        file is not known to be damaged;
    //   1009 a file that fails its check (SQLITE_CORRUPT, SQLITE_NOTADB) and anything else (a schema that does
    //        not match).
    static uint32_t ErrorOfResult(int result, int systemError);

    // ErrorOfResult for the last failure on db; 1009 for a null db.
    static uint32_t ErrorOf(sqlite3* db);

    // Closes the calling thread's connection (the next Connection() reopens).
    static void CloseThisThread();
    // Whether the calling thread holds a connection now.
    static bool HasThisThread();
};

// For a library that runs on threads it does not own: the calling thread's connection, when the thread had
// none as the scope began, is closed as it ends. While one connection of the process stays open, SQLite
// keeps the descriptor of every other connection closed in the meantime (closing it would drop the process's
// locks on the file), so connections left on a client's threads, or on threads that ended, would otherwise
// hold their descriptors as long as the process runs.
class MachineDbThreadScope {
public:
    MachineDbThreadScope() : hadConnection_(MachineDb::HasThisThread()) {}
    ~MachineDbThreadScope() {
        if (!hadConnection_) {
            MachineDb::CloseThisThread();
        }
    }
    MachineDbThreadScope(const MachineDbThreadScope&) = delete;
    MachineDbThreadScope& operator=(const MachineDbThreadScope&) = delete;

private:
    bool hadConnection_;
};

} // namespace platform
