#pragma once
// Inside the spooler module: the tables in machine.db and the row helpers the other files share.
//
// Tables (all names folded for comparisons, the original spelling kept for display):
//   spl_printers     one row per print queue; id is the enumeration order and the key the other tables use
//   spl_ports        ports with their monitor and address
//   spl_drivers      drivers with their filter program and private DEVMODE size
//   spl_printer_data per-printer values (key, name, type, bytes)
//   spl_devmodes     DEVMODEs: uid -1 is the printer's global one, other rows are per user
//   the job table    print jobs, JobStore's alone; their data lives in <root>/spool/
//   spl_printer_set  one row whose stamp triggers raise with every change of a printer's name, driver, port or
//                    attributes and of a port's name or monitor (see PrinterSetStamp)
#include "JobStore.h"

#include "platform/MachineDb.h"
#include "platform/Spooler.h"

#include <cstdint>
#include <functional>
#include <string>

namespace platform {
namespace spooler {
namespace detail {

// The calling thread's connection with the spooler's tables created. Null with *error set on failure.
sqlite3* Db(uint32_t* error);

// Runs work in one BEGIN IMMEDIATE transaction. work returns a platform error (0 commits, anything else rolls
// back); the result is that error, or the database's own when the transaction itself fails.
uint32_t Transact(const std::function<uint32_t(sqlite3*)>& work);

// Printer rows.
extern const char* const kPrinterColumns; // column list for ReadPrinterRow, from spl_printers p
void ReadPrinterRow(const DbStatement& row, PrinterRecord* record);
// The row id of a printer by name; false when there is none.
bool FindPrinterId(sqlite3* db, const std::string& name, int64_t* id);
// Db() and the row id of a printer by name. Null with *error set when the database cannot be opened, or to
// 1801 when there is no such printer.
sqlite3* PrinterDb(const std::string& printer, int64_t* id, uint32_t* error);
// Transact() with the printer's row id found first: work(db, id); 1801 when there is no such printer.
uint32_t TransactOnPrinter(const std::string& printer, const std::function<uint32_t(sqlite3*, int64_t)>& work);
// The record of a printer by row id (job count filled in); 1801 when the row is gone.
uint32_t PrinterById(sqlite3* db, int64_t id, PrinterRecord* record);
// The printer's pending-jobs count (JobStore::kPendingColumn) as a column of a query over spl_printers p, right
// after kPrinterColumns.
constexpr int kPendingJobsColumnIndex = 17;

bool ValidPrinterName(const std::string& name);

// Creates a job row in state spooling for the calling process (machine, user, uid, pid recorded) and its
// empty spool data (a file for RAW jobs, a folder for page jobs). 1801 unknown printer.
uint32_t CreateJob(const std::string& printer, const std::string& document, const std::string& datatype,
                   const std::vector<uint8_t>& devMode, uint32_t* jobId, int64_t* printerId);
// Spooling -> queued with the final size and page count, then starts the delivery. A job deleted while it
// was written is removed instead (and 63 returned).
uint32_t QueueJob(uint32_t jobId, uint64_t size, uint32_t pages);
// Removes the row and the data at once, whatever the state.
uint32_t RemoveJob(uint32_t jobId);
// A job whose data could not be written: its data first (the space it took is free again), then its row. A
// row that cannot be removed stays spooling for a writer that is gone, which is never delivered and goes with
// the printer's next delivery.
void AbandonJob(uint32_t jobId, const std::string& datatype);
// The platform error for a spool file that cannot be made or written: 112 no space left (ENOSPC, EDQUOT), 5
// no right (EACCES, EPERM, EROFS), 1013 anything else.
uint32_t SpoolFileError(int systemError);
// Cancels as CancelJob does, without the owner check.
uint32_t CancelJobUnchecked(uint32_t jobId);

// Whether a process holds the printer's delivery lock (an open-file-description lock, tested without being
// taken, so testing never disturbs a delivery that starts at the same moment).
bool DeliveryLockHeld(int64_t printerId);
// Whether the process that wrote a spooling job is still alive.
bool ProcessAlive(int64_t pid);

// Removes a job's spool data (file or page folder). Missing data is no error.
void RemoveJobData(uint32_t jobId, const std::string& datatype);

// The lock file that a printer's delivery holds for as long as it runs: <root>/run/lock/spooler-<id>.lock.
std::string DeliveryLockPath(int64_t printerId);

} // namespace detail
} // namespace spooler
} // namespace platform
