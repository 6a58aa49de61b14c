// Per-printer data values and the stored DEVMODEs.
#include "SpoolerStore.h"

#include "platform/DevMode.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include <algorithm>
#include <sqlite3.h>
#include <unistd.h>

namespace platform {
namespace spooler {

using detail::PrinterDb;
using detail::TransactOnPrinter;

namespace {

// "\A\\B\" -> "A\B": key paths are compared and stored without outer or doubled separators.
std::string NormalizeKey(const std::string& key) {
    std::string result;
    for (char c : key) {
        // Slashes are converted before the separator test, so mixed runs collapse too: "/A/\B"
        // becomes "A\B". A separator at the front is dropped because the result is still empty.
        char d = c == '/' ? '\\' : c;
        if (d == '\\' && (result.empty() || result.back() == '\\')) {
            continue;
        }
        result.push_back(d);
    }
    // A key made of separators alone is already empty here. Callers either reject an empty key or
    // take it as the root above all keys.
    while (!result.empty() && result.back() == '\\') {
        result.pop_back();
    }
    return result;
}

// Runs a DELETE: kErrorFileNotFound when it removed nothing.
uint32_t RunRemoval(sqlite3* db, DbStatement& remove) {
    if (!remove.Run()) {
        return remove.Error();
    }
    // sqlite3_changes() reports on the latest completed INSERT, UPDATE or DELETE of the
    // connection, so it has to be read before another such statement runs on db.
    return sqlite3_changes(db) > 0 ? kErrorSuccess : kErrorFileNotFound;
}

// A row of "SELECT key, name, type, data FROM spl_printer_data".
PrinterDataValue ValueOf(const DbStatement& row) {
    PrinterDataValue value;
    value.key = row.Text(0);
    value.name = row.Text(1);
    value.type = static_cast<uint32_t>(row.Int(2));
    value.data = row.Blob(3);
    return value;
}

// The real user id, widened to 64 bits. Where uid_t is an unsigned 32-bit type, as on Linux, no
// user can collide with the -1 that marks the global DEVMODE.
int64_t CurrentUid() {
    return static_cast<int64_t>(::getuid());
}

// Reads the stored DEVMODE of one user, or the global one for uid -1. The output is assigned only
// on success. A missing row gives kErrorFileNotFound; there is no fallback from a user's DEVMODE
// to the global one at this level.
uint32_t ReadDevMode(const std::string& printer, int64_t uid, std::vector<uint8_t>* devMode) {
    int64_t id = 0;
    uint32_t error = kErrorSuccess;
    sqlite3* db = PrinterDb(printer, &id, &error);
    if (db == nullptr) {
        return error;
    }
    DbStatement query(db, "SELECT data FROM spl_devmodes WHERE printer_id = ?1 AND uid = ?2");
    query.Bind(1, id).Bind(2, uid);
    // Step() returns false both for "no row" and for a database error; Failed() tells them apart.
    if (!query.Step()) {
        return query.Failed() ? query.Error() : kErrorFileNotFound;
    }
    *devMode = query.Blob(0);
    return kErrorSuccess;
}

// Stores a DEVMODE for a uid, or removes the row when the blob is empty. Parsing serves only as
// validation and happens before the transaction, so a malformed blob is refused without touching
// the table; the bytes stored are the caller's, not a re-encoded form.
uint32_t WriteDevMode(const std::string& printer, int64_t uid, const std::vector<uint8_t>& devMode) {
    if (!devMode.empty()) {
        DevMode parsed;
        if (!ParseDevMode(devMode, &parsed)) {
            return kErrorInvalidParameter;
        }
    }
    return TransactOnPrinter(printer, [&](sqlite3* db, int64_t id) -> uint32_t {
        // Removing a row that does not exist still succeeds: the result is that of the DELETE
        // itself, not of RunRemoval(), so clearing twice is harmless.
        if (devMode.empty()) {
            DbStatement remove(db, "DELETE FROM spl_devmodes WHERE printer_id = ?1 AND uid = ?2");
            remove.Bind(1, id).Bind(2, uid);
            return remove.Run() ? kErrorSuccess : remove.Error();
        }
        // SQLite accepts this conflict target only if a unique index or primary key covers
        // (printer_id, uid). That constraint also keeps one DEVMODE per printer and user.
        DbStatement upsert(db, "INSERT INTO spl_devmodes (printer_id, uid, data) VALUES (?1, ?2, ?3) "
                               "ON CONFLICT (printer_id, uid) DO UPDATE SET data = excluded.data");
        upsert.Bind(1, id).Bind(2, uid).BindBlob(3, devMode.data(), devMode.size());
        return upsert.Run() ? kErrorSuccess : upsert.Error();
    });
}

} // namespace

// Finds one value by the folded forms of key and name, so case does not matter, but returns both
// in their stored spelling. The printer is resolved first: an unknown printer is reported even if
// the key is empty as well. The output stays untouched on failure.
uint32_t GetPrinterDataValue(const std::string& printer, const std::string& key, const std::string& name,
                             PrinterDataValue* value) {
    int64_t id = 0;
    uint32_t error = kErrorSuccess;
    sqlite3* db = PrinterDb(printer, &id, &error);
    if (db == nullptr) {
        return error;
    }
    std::string normalized = NormalizeKey(key);
    if (normalized.empty()) {
        return kErrorInvalidParameter;
    }
    DbStatement query(db, "SELECT key, name, type, data FROM spl_printer_data WHERE printer_id = ?1 AND "
                          "key_folded = ?2 AND name_folded = ?3");
    query.Bind(1, id).Bind(2, FoldCase(normalized)).Bind(3, FoldCase(name));
    if (!query.Step()) {
        return query.Failed() ? query.Error() : kErrorFileNotFound;
    }
    *value = ValueOf(query);
    return kErrorSuccess;
}

// Writes a value by trying an UPDATE and inserting only if no row matched. Both statements run in
// the same TransactOnPrinter() callback. The key may not be empty after normalising; the name is
// not checked.
uint32_t SetPrinterDataValue(const std::string& printer, const PrinterDataValue& value) {
    std::string key = NormalizeKey(value.key);
    if (key.empty()) {
        return kErrorInvalidParameter;
    }
    return TransactOnPrinter(printer, [&](sqlite3* db, int64_t id) -> uint32_t {
        // An existing value keeps its place in the enumeration order (and the spelling it was created with).
        DbStatement update(db, "UPDATE spl_printer_data SET type = ?4, data = ?5 WHERE printer_id = ?1 AND "
                               "key_folded = ?2 AND name_folded = ?3");
        update.Bind(1, id).Bind(2, FoldCase(key)).Bind(3, FoldCase(value.name));
        update.Bind(4, static_cast<int64_t>(value.type)).BindBlob(5, value.data.data(), value.data.size());
        if (!update.Run()) {
            return update.Error();
        }
        // SQLite counts the rows an UPDATE matched, even when the new type and data equal the old
        // ones. Setting an identical value therefore ends here and does not go on to insert a
        // duplicate.
        if (sqlite3_changes(db) > 0) {
            return kErrorSuccess;
        }
        DbStatement insert(db, "INSERT INTO spl_printer_data (printer_id, key, key_folded, name, name_folded, "
                               "type, data) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        insert.Bind(1, id).Bind(2, key).Bind(3, FoldCase(key)).Bind(4, value.name).Bind(5, FoldCase(value.name));
        insert.Bind(6, static_cast<int64_t>(value.type)).BindBlob(7, value.data.data(), value.data.size());
        return insert.Run() ? kErrorSuccess : insert.Error();
    });
}

// Removes one value from exactly this key; values of the same name in sub-keys stay.
// kErrorFileNotFound means that no such value existed.
uint32_t DeletePrinterDataValue(const std::string& printer, const std::string& key, const std::string& name) {
    std::string normalized = NormalizeKey(key);
    if (normalized.empty()) {
        return kErrorInvalidParameter;
    }
    return TransactOnPrinter(printer, [&](sqlite3* db, int64_t id) -> uint32_t {
        DbStatement remove(db, "DELETE FROM spl_printer_data WHERE printer_id = ?1 AND key_folded = ?2 AND "
                               "name_folded = ?3");
        remove.Bind(1, id).Bind(2, FoldCase(normalized)).Bind(3, FoldCase(name));
        return RunRemoval(db, remove);
    });
}

// Removes all values of the key and of every key below it, at any depth. Keys have no rows of
// their own, so this is all it takes to make the key disappear.
uint32_t DeletePrinterDataKey(const std::string& printer, const std::string& key) {
    std::string normalized = NormalizeKey(key);
    if (normalized.empty()) {
        return kErrorInvalidParameter;
    }
    std::string folded = FoldCase(normalized);
    return TransactOnPrinter(printer, [&](sqlite3* db, int64_t id) -> uint32_t {
        // substr() rather than LIKE: key names may hold "%" and "_".
        DbStatement remove(db, "DELETE FROM spl_printer_data WHERE printer_id = ?1 AND (key_folded = ?2 OR "
                               "substr(key_folded, 1, length(?3)) = ?3)");
        // The separator at the end of the prefix limits the match to real sub-keys: deleting "Net"
        // takes "Net" and "Net\Ports" but leaves "Network" alone.
        remove.Bind(1, id).Bind(2, folded).Bind(3, folded + "\\");
        return RunRemoval(db, remove);
    });
}

// Lists the values of one key in seq order, without those of its sub-keys. An empty key lists the
// values of all keys of the printer instead, and succeeds even if there are none. If the query
// fails midway, the rows read so far remain in the output.
uint32_t EnumPrinterDataValues(const std::string& printer, const std::string& key,
                               std::vector<PrinterDataValue>* values) {
    int64_t id = 0;
    uint32_t error = kErrorSuccess;
    sqlite3* db = PrinterDb(printer, &id, &error);
    if (db == nullptr) {
        return error;
    }
    values->clear();
    std::string normalized = NormalizeKey(key);
    DbStatement query(db, normalized.empty()
                              ? "SELECT key, name, type, data FROM spl_printer_data WHERE printer_id = ?1 "
                                "ORDER BY seq"
                              : "SELECT key, name, type, data FROM spl_printer_data WHERE printer_id = ?1 AND "
                                "key_folded = ?2 ORDER BY seq");
    // Parameter ?2 exists only in the statement for a named key, so it is bound only in that case.
    query.Bind(1, id);
    if (!normalized.empty()) {
        query.Bind(2, FoldCase(normalized));
    }
    while (query.Step()) {
        values->push_back(ValueOf(query));
    }
    if (query.Failed()) {
        return query.Error();
    }
    // A named key without values gives kErrorFileNotFound even if it has sub-keys;
    // EnumPrinterDataKeys() can tell that case from a key that does not exist.
    return values->empty() && !normalized.empty() ? kErrorFileNotFound : kErrorSuccess;
}

// Derives the direct sub-keys of a key from the full key paths of the stored values. With values
// under "A\B", "A\B\C" and "A\D", key "A" yields "B" and "D". The key counts as found if it holds
// values itself or if any path lies below it.
uint32_t EnumPrinterDataKeys(const std::string& printer, const std::string& key, std::vector<std::string>* keys) {
    int64_t id = 0;
    uint32_t error = kErrorSuccess;
    sqlite3* db = PrinterDb(printer, &id, &error);
    if (db == nullptr) {
        return error;
    }
    keys->clear();
    std::string normalized = NormalizeKey(key);
    std::string prefix = normalized.empty() ? std::string() : FoldCase(normalized) + "\\";
    // The root is found from the start, so a printer without any data gives an empty list and
    // success.
    bool keyFound = normalized.empty();
    std::vector<std::string> folded;
    // One row for each distinct folded key, ordered by the earliest value stored under it.
    DbStatement query(db, "SELECT key, key_folded FROM spl_printer_data WHERE printer_id = ?1 GROUP BY key_folded "
                          "ORDER BY MIN(seq)");
    query.Bind(1, id);
    while (query.Step()) {
        std::string original = query.Text(0);
        std::string fold = query.Text(1);
        // Values directly under the key prove that it exists but add no sub-key.
        if (!normalized.empty() && fold == FoldCase(normalized)) {
            keyFound = true;
            continue;
        }
        // For the root the prefix is empty and every path passes. Otherwise its closing separator
        // keeps "Network" from counting as a child of "Net".
        if (fold.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        keyFound = true;
        // The next level below the key, in the spelling of the first value that used it. Folding keeps the
        // separators where they are, so the byte offset of the prefix in the folded form is that of the original
        // only for ASCII prefixes; count levels instead.
        size_t level = normalized.empty() ? 0 : static_cast<size_t>(std::count(prefix.begin(), prefix.end(), '\\'));
        size_t start = 0;
        // Each round moves start past one more separator. For key "A\B" the level is 2, and in
        // "A\B\C\D" start goes 0, 2, 4; the next separator is at 5, so the child is "C".
        for (size_t i = 0; i < level; ++i) {
            start = original.find('\\', start) + 1;
        }
        size_t end = original.find('\\', start);
        std::string child = original.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string childFolded = FoldCase(child);
        // Several paths can share a child, perhaps in different case. The first spelling wins, and
        // the linear search keeps the order of the query.
        if (std::find(folded.begin(), folded.end(), childFolded) == folded.end()) {
            folded.push_back(childFolded);
            keys->push_back(child);
        }
    }
    if (query.Failed()) {
        return query.Error();
    }
    return keyFound ? kErrorSuccess : kErrorFileNotFound;
}

uint32_t GetGlobalDevMode(const std::string& printer, std::vector<uint8_t>* devMode) {
    return ReadDevMode(printer, -1, devMode);
}

uint32_t SetGlobalDevMode(const std::string& printer, const std::vector<uint8_t>& devMode) {
    // WriteDevMode() would take an empty blob as a request to delete the row.
    if (devMode.empty()) {
        return kErrorInvalidParameter; // every printer keeps a global DEVMODE
    }
    return WriteDevMode(printer, -1, devMode);
}

// Gives kErrorFileNotFound when the user has no DEVMODE for this printer; using the global one
// then is up to the caller.
uint32_t GetUserDevMode(const std::string& printer, std::vector<uint8_t>* devMode) {
    return ReadDevMode(printer, CurrentUid(), devMode);
}

// An empty blob removes the user's own DEVMODE.
uint32_t SetUserDevMode(const std::string& printer, const std::vector<uint8_t>& devMode) {
    return WriteDevMode(printer, CurrentUid(), devMode);
}

} // namespace spooler
} // namespace platform
