#pragma once
// The services table of machine.db: one row a service with its configuration and its last reported state.
// Functions named NoLock run inside a transaction the caller holds (ServiceTable::Write). No statement
// outlives a call. Thread-safe (one connection per thread).
#include "platform/Services.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct sqlite3;

namespace platform {
namespace services {

struct ServiceRow {
    int64_t id = 0;
    ServiceConfig config;
    ServiceStatus status;
    uint32_t pid = 0;
    uint64_t pidStart = 0; // the process's start time (ProcessIdentity)
    int64_t startedAt = 0; // seconds since 1970
    std::string token;     // the current start's token; empty when stopped
    std::vector<std::string> startArgs;
    bool deletePending = false;
};

class ServiceTable {
public:
    // Runs work in BEGIN IMMEDIATE; commits when it returns kErrorSuccess. The database's own failure codes
    // (1009, 1460) are returned when the transaction cannot run.
    static uint32_t Write(const std::function<uint32_t(sqlite3*)>& work);
    // Runs work in one read snapshot.
    static uint32_t Read(const std::function<uint32_t(sqlite3*)>& work);

    // kErrorServiceDoesNotExist when there is no service of that name.
    static uint32_t FindNoLock(sqlite3* db, const std::string& name, ServiceRow* row);
    static uint32_t AllNoLock(sqlite3* db, std::vector<ServiceRow>* rows);
    static uint32_t InsertNoLock(sqlite3* db, const ServiceConfig& config);
    static uint32_t UpdateConfigNoLock(sqlite3* db, const ServiceRow& row);
    // Writes the state columns (status, pid, start time, token, start arguments) of the row.
    static uint32_t UpdateStateNoLock(sqlite3* db, const ServiceRow& row);
    static uint32_t MarkDeleteNoLock(sqlite3* db, int64_t id);
    static uint32_t DeleteNoLock(sqlite3* db, int64_t id);

    // When the row says the service runs but its process is gone: records it stopped with exit code 1067 (and
    // removes it when marked for delete: *removed). True when the row changed.
    static bool SettleDeadNoLock(sqlite3* db, ServiceRow* row, bool* removed, uint32_t* error);
    // True when the row says running (or pending) but its process is gone.
    static bool IsDead(const ServiceRow& row);

    // The platform code for the connection's last SQLite error.
    static uint32_t ErrorOf(sqlite3* db);

    // List <-> stored bytes (each element followed by a zero byte).
    static std::vector<uint8_t> PackList(const std::vector<std::string>& list);
    static std::vector<std::string> UnpackList(const std::vector<uint8_t>& data);
};

} // namespace services
} // namespace platform
