/*
 * Keeps registry keys and values in two SQLite tables, addressed by hive and folded path. Reads go
 * through ReadSnapshot and writes through WriteTransaction; both join a transaction already open
 * on the connection instead of starting their own. Creating a key also adds its missing ancestors,
 * and deleting one removes its whole subtree with the values, so a stored key has its parents
 * stored too. A hive's root has no row and counts as existing. Rights are not checked here, so
 * callers need CheckAccess first.
 */
#include "RegistryStore.h"

#include "platform/MachineDb.h"
#include "platform/WinError.h"

#include <algorithm>
#include <sqlite3.h>

namespace platform {
namespace registry {

namespace {

// Keys are stored by their folded full path; "parent" is the folded path of the key above ("" at the top).
// Values carry an id so that enumeration keeps the order in which they were first written.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS registry_keys(
    hive TEXT NOT NULL,
    path TEXT NOT NULL,
    parent TEXT NOT NULL,
    name TEXT NOT NULL,
    PRIMARY KEY(hive, path)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS registry_keys_by_parent ON registry_keys(hive, parent, path);
CREATE TABLE IF NOT EXISTS registry_values(
    id INTEGER PRIMARY KEY,
    hive TEXT NOT NULL,
    key TEXT NOT NULL,
    fold TEXT NOT NULL,
    name TEXT NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    UNIQUE(hive, key, fold));
)sql";

// The static initialiser registers the schema once, even with several threads, and does so before
// this function asks for a connection.
sqlite3* Connect(uint32_t* error) {
    static const bool registered = [] {
        MachineDb::RegisterSchema(kSchema);
        return true;
    }();
    (void)registered;
    return MachineDb::Connection(error);
}

// A read snapshot: the statements of one call see one state of the file. Inside a transaction the caller
// already holds on this thread's connection, that transaction is the snapshot.
class ReadSnapshot {
public:
    // Callers test Db() for null and then return Error(), so each failure path has to leave db_
    // null with error_ set.
    ReadSnapshot() {
        db_ = Connect(&error_);
        // Autocommit is off while a transaction is open. own_ then stays false, so the destructor
        // does not commit work that belongs to the caller.
        if (db_ == nullptr || sqlite3_get_autocommit(db_) == 0) {
            return;
        }
        // A plain BEGIN takes no lock by itself; SQLite fixes the snapshot at the first read that
        // follows.
        if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
            error_ = RegistryStore::ErrorOf(db_);
            db_ = nullptr;
            return;
        }
        own_ = true;
    }
    ~ReadSnapshot() {
        if (own_) {
            sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        }
    }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

    sqlite3* Db() const { return db_; }
    uint32_t Error() const { return error_; }

private:
    sqlite3* db_ = nullptr;
    uint32_t error_ = kErrorSuccess;
    bool own_ = false;
};

// Runs work in BEGIN IMMEDIATE; work returns a platform code and the transaction commits only on success.
// A caller that already holds a transaction on this thread's connection (a provider's table kept in step in
// the same commit) has the work run inside it.
template <typename Work> uint32_t WriteTransaction(Work work) {
    uint32_t error = kErrorSuccess;
    sqlite3* db = Connect(&error);
    if (db == nullptr) {
        return error;
    }
    // SQLite does not nest BEGIN, so the work runs directly. If it fails here, nothing is rolled
    // back: rows already written remain in the outer transaction, and its owner must act on the
    // returned code.
    if (sqlite3_get_autocommit(db) == 0) {
        return work(db);
    }
    return MachineDb::Transact(work);
}

// False means either "no such key" or "query failed"; only *error tells them apart, so callers
// must look at it before reporting a missing key.
bool KeyRowExists(sqlite3* db, const RegistryLocation& key, uint32_t* error) {
    *error = kErrorSuccess;
    if (key.IsRoot()) {
        return true;
    }
    DbStatement query(db, "SELECT 1 FROM registry_keys WHERE hive = ?1 AND path = ?2");
    query.Bind(1, key.hive).Bind(2, key.folded);
    if (query.Step()) {
        return true;
    }
    if (query.Failed()) {
        *error = RegistryStore::ErrorOf(db);
    }
    return false;
}

// "A\B" gives {"A", "B"}. An empty string gives one empty element rather than none, which is why
// EnsureKeyNoLock deals with the root before calling this.
std::vector<std::string> SplitFolded(const std::string& folded) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= folded.size()) {
        size_t end = folded.find('\\', start);
        if (end == std::string::npos) {
            end = folded.size();
        }
        out.push_back(folded.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Must run inside a write transaction, so that the check and the inserts act on one state and a
// failure part way can be undone.
uint32_t EnsureKeyNoLock(sqlite3* db, const RegistryLocation& key) {
    if (key.IsRoot()) {
        return kErrorSuccess;
    }
    uint32_t error = kErrorSuccess;
    // Finding the key itself is enough, since its ancestors were inserted with it and DeleteKey
    // never removes a parent without its children.
    if (KeyRowExists(db, key, &error)) {
        return kErrorSuccess;
    }
    if (error != kErrorSuccess) {
        return error;
    }
    std::vector<std::string> folded = SplitFolded(key.folded);
    // The loop below indexes both lists with i, so they must have the same length.
    if (folded.size() != key.names.size()) {
        return kErrorInvalidParameter;
    }
    std::string path;
    // Walks from the top down. "Software\Vendor" yields path "SOFTWARE" with an empty parent, then
    // path "SOFTWARE\VENDOR" with parent "SOFTWARE". OR IGNORE passes over ancestors that exist,
    // which keep the name case they were first created with.
    for (size_t i = 0; i < folded.size(); ++i) {
        std::string parent = path;
        path += (i == 0 ? "" : "\\") + folded[i];
        DbStatement insert(db, "INSERT OR IGNORE INTO registry_keys(hive, path, parent, name) VALUES(?1, ?2, ?3, ?4)");
        insert.Bind(1, key.hive).Bind(2, path).Bind(3, parent).Bind(4, key.names[i]);
        if (!insert.Run()) {
            return RegistryStore::ErrorOf(db);
        }
    }
    return kErrorSuccess;
}

// The names one query lists under an existing key, the query binding the hive as ?1 and the key's folded path
// as ?2. kErrorFileNotFound when the key does not exist.
uint32_t ListNames(const RegistryLocation& key, const char* sql, std::vector<std::string>* names) {
    names->clear();
    // Declared before the query, so it is destroyed after it and the COMMIT comes last.
    ReadSnapshot snapshot;
    sqlite3* db = snapshot.Db();
    if (db == nullptr) {
        return snapshot.Error();
    }
    uint32_t error = kErrorSuccess;
    // Without this check a missing key would look like an existing key with nothing under it.
    if (!KeyRowExists(db, key, &error)) {
        return error != kErrorSuccess ? error : kErrorFileNotFound;
    }
    DbStatement query(db, sql);
    query.Bind(1, key.hive).Bind(2, key.folded);
    while (query.Step()) {
        names->push_back(query.Text(0));
    }
    // The error is read while the return value is built, before the snapshot's COMMIT can replace
    // the connection's last error code. On failure, names may hold the rows read so far.
    return query.Failed() ? RegistryStore::ErrorOf(db) : kErrorSuccess;
}

} // namespace

// SQLite reports the code of the most recent call on the connection, so this has to be called
// straight after the failure.
uint32_t RegistryStore::ErrorOf(sqlite3* db) {
    if (db != nullptr && sqlite3_errcode(db) == SQLITE_TOOBIG) {
        return kErrorInvalidParameter; // a value larger than the store takes
    }
    return MachineDb::ErrorOf(db);
}

uint32_t RegistryStore::KeyExists(const RegistryLocation& key) {
    ReadSnapshot snapshot;
    if (snapshot.Db() == nullptr) {
        return snapshot.Error();
    }
    uint32_t error = kErrorSuccess;
    if (KeyRowExists(snapshot.Db(), key, &error)) {
        return kErrorSuccess;
    }
    return error != kErrorSuccess ? error : kErrorFileNotFound;
}

uint32_t RegistryStore::SubKeys(const RegistryLocation& key, std::vector<std::string>* names) {
    return ListNames(key, "SELECT name FROM registry_keys WHERE hive = ?1 AND parent = ?2 ORDER BY path", names);
}

uint32_t RegistryStore::ValueNames(const RegistryLocation& key, std::vector<std::string>* names) {
    return ListNames(key, "SELECT name FROM registry_values WHERE hive = ?1 AND key = ?2 ORDER BY id", names);
}

// A missing key and a missing value both give kErrorFileNotFound. The outputs are written only on
// success.
uint32_t RegistryStore::ReadValue(const RegistryLocation& key, const std::string& name, ValueType* type,
                                  std::vector<uint8_t>* data) {
    ReadSnapshot snapshot;
    sqlite3* db = snapshot.Db();
    if (db == nullptr) {
        return snapshot.Error();
    }
    DbStatement query(db, "SELECT type, data FROM registry_values WHERE hive = ?1 AND key = ?2 AND fold = ?3");
    query.Bind(1, key.hive).Bind(2, key.folded).Bind(3, FoldName(name));
    if (!query.Step()) {
        return query.Failed() ? ErrorOf(db) : kErrorFileNotFound;
    }
    *type = static_cast<ValueType>(static_cast<uint32_t>(query.Int(0)));
    *data = query.Blob(1);
    return kErrorSuccess;
}

uint32_t RegistryStore::CreateKey(const RegistryLocation& key) {
    return WriteTransaction([&](sqlite3* db) { return EnsureKeyNoLock(db, key); });
}

uint32_t RegistryStore::DeleteKey(const RegistryLocation& key) {
    // The root has no row to delete, and its contents cannot be dropped in one call.
    if (key.IsRoot()) {
        return kErrorInvalidParameter;
    }
    return WriteTransaction([&](sqlite3* db) -> uint32_t {
        uint32_t error = kErrorSuccess;
        if (!KeyRowExists(db, key, &error)) {
            return error != kErrorSuccess ? error : kErrorFileNotFound;
        }
        // Everything below the key: folded paths that start with "<path>\", i.e. from "<path>\" up to
        // "<path>]" in byte order ("]" follows "\").
        std::string low = key.folded + "\\";
        // For "SOFTWARE\A" the range takes in "SOFTWARE\A\B" but not the sibling "SOFTWARE\AB",
        // because "B" sorts before "\". A bare prefix match would delete both.
        std::string high = key.folded + "]";
        DbStatement keys(db, "DELETE FROM registry_keys WHERE hive = ?1 AND (path = ?2 OR (path >= ?3 AND path < ?4))");
        keys.Bind(1, key.hive).Bind(2, key.folded).Bind(3, low).Bind(4, high);
        if (!keys.Run()) {
            return ErrorOf(db);
        }
        // The schema has no foreign key between the tables, so values must be deleted separately.
        // Left behind, they would reappear if the key were created again.
        DbStatement values(db,
                           "DELETE FROM registry_values WHERE hive = ?1 AND (key = ?2 OR (key >= ?3 AND key < ?4))");
        values.Bind(1, key.hive).Bind(2, key.folded).Bind(3, low).Bind(4, high);
        return values.Run() ? kErrorSuccess : ErrorOf(db);
    });
}

// Creates the key and any missing ancestors in the same transaction, so a failed write that owns
// its transaction leaves no new empty key. At the root no key row is made, yet the value is still
// stored.
uint32_t RegistryStore::WriteValue(const RegistryLocation& key, const std::string& name, ValueType type,
                                   const std::vector<uint8_t>& data) {
    return WriteTransaction([&](sqlite3* db) -> uint32_t {
        uint32_t error = EnsureKeyNoLock(db, key);
        if (error != kErrorSuccess) {
            return error;
        }
        // An overwrite changes only type and data. The row keeps its id, and so its place in
        // ValueNames, and the name keeps the case of the first write.
        DbStatement upsert(db, "INSERT INTO registry_values(hive, key, fold, name, type, data) "
                               "VALUES(?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(hive, key, fold) "
                               "DO UPDATE SET type = excluded.type, data = excluded.data");
        upsert.Bind(1, key.hive)
            .Bind(2, key.folded)
            .Bind(3, FoldName(name))
            .Bind(4, name)
            .Bind(5, static_cast<int64_t>(static_cast<uint32_t>(type)))
            .BindBlob(6, data.data(), data.size());
        return upsert.Run() ? kErrorSuccess : ErrorOf(db);
    });
}

uint32_t RegistryStore::DeleteValue(const RegistryLocation& key, const std::string& name) {
    return WriteTransaction([&](sqlite3* db) -> uint32_t {
        DbStatement remove(db, "DELETE FROM registry_values WHERE hive = ?1 AND key = ?2 AND fold = ?3");
        remove.Bind(1, key.hive).Bind(2, key.folded).Bind(3, FoldName(name));
        if (!remove.Run()) {
            return ErrorOf(db);
        }
        // A DELETE that matches no row still succeeds in SQLite, so the change count decides. It
        // must be read before another statement changes it.
        return sqlite3_changes(db) > 0 ? kErrorSuccess : kErrorFileNotFound;
    });
}

// Both tables are searched because a tree with values only at its root has no key row; UNION drops
// the duplicates. The hive bounds in the SQL repeat kUserHivePrefix and must change along with it.
uint32_t RegistryStore::UserTrees(std::vector<uint32_t>* uids) {
    uids->clear();
    ReadSnapshot snapshot;
    sqlite3* db = snapshot.Db();
    if (db == nullptr) {
        return snapshot.Error();
    }
    // Hives "HKCU:<uid>" sort between "HKCU:" and "HKCU;" (";" follows ":").
    DbStatement query(db, "SELECT hive FROM registry_keys WHERE hive >= 'HKCU:' AND hive < 'HKCU;' "
                          "UNION SELECT hive FROM registry_values WHERE hive >= 'HKCU:' AND hive < 'HKCU;'");
    while (query.Step()) {
        std::string hive = query.Text(0);
        std::string digits = hive.substr(std::string(kUserHivePrefix).size());
        // Hives with anything but digits after the prefix are skipped. Checking first also keeps
        // std::stoull from throwing: it never sees an empty string, a non-digit or more than ten
        // digits.
        if (!digits.empty() && digits.size() <= 10 &&
            std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            uint64_t uid = std::stoull(digits);
            if (uid <= 0xFFFFFFFFull) {
                uids->push_back(static_cast<uint32_t>(uid));
            }
        }
    }
    if (query.Failed()) {
        return ErrorOf(db);
    }
    // Sorted as numbers, since text order would put "1000" before "999".
    std::sort(uids->begin(), uids->end());
    return kErrorSuccess;
}

} // namespace registry
} // namespace platform
