#pragma once
// Inside the spooler module: the job table (spl_jobs), the one place that reads and writes job rows.
//
// A row is made spooling by the writer of its document, queued when the document ends, claimed printing by
// the printer's delivery (one at a time), and ends printed or error, or deleting when it is cancelled while
// someone still works on it (that one removes it). A printer keeps its last kFinishedJobsKept finished rows.
// The job's data (spool file or page folder) is the caller's: the store says which rows went, so that their
// data can go too.
//
// A store works on the connection it is given and opens no transaction of its own: a caller that reads and
// then writes, or writes several rows, does it inside one Transact(). Functions return a platform error
// (kErrorInvalidParameter for a job that has no row) unless they say otherwise.
#include "platform/MachineDb.h"
#include "platform/Spooler.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace platform {
namespace spooler {
namespace detail {

// A job row: the record the API reports and what the row keeps besides it.
struct JobRow {
    JobRecord record;
    int64_t printerId = 0;
    int64_t ownerUid = -1;
    int64_t writerPid = 0;
    bool paused = false;
    std::vector<uint8_t> devMode;
    int64_t startedMs = 0;  // when the delivery last claimed it (ms since the epoch), 0 never
    int64_t finishedMs = 0; // when it last ended printed or error, 0 never
};

// A row that went (or goes), with what its data is named by.
struct JobData {
    uint32_t id = 0;
    std::string datatype;
};

// What a job is made with; machine, user, uid, writer's pid and time are the calling process's.
struct NewJob {
    int64_t printerId = 0;
    std::string document;
    std::string datatype;
    std::vector<uint8_t> devMode; // empty: none
};

// How a delivered job ended.
struct JobOutcome {
    bool printed = false;
    uint32_t error = 0; // kept only when not printed
    std::string message;
    uint64_t bytesPrinted = 0;
    uint32_t pagesPrinted = 0;
};

// Keeps at most this many finished (printed or failed) jobs per printer; older ones are removed.
constexpr int kFinishedJobsKept = 100;

class JobStore {
public:
    explicit JobStore(sqlite3* db) : db_(db) {}

    // The table and its index, as the spooler's schema creates them (SpoolerStore.cpp).
    static const char* const kSchema;
    // A column of a query over spl_printers p: the printer's pending (spooling, queued, printing) jobs.
    static const char* const kPendingColumn;

    // Rows. Create makes a spooling row for the calling process; Read fills the row with its position among
    // the printer's jobs (1-based, delivery order); List gives the printer's rows in that order, ListInStates
    // those in the given states (no position).
    uint32_t Create(const NewJob& job, uint32_t* jobId);
    uint32_t Read(uint32_t jobId, JobRow* row) const;
    uint32_t ReadState(uint32_t jobId, JobState* state) const;
    uint32_t List(int64_t printerId, std::vector<JobRow>* rows) const;
    uint32_t ListInStates(int64_t printerId, std::initializer_list<JobState> states, std::vector<JobRow>* rows) const;
    // The printer's pending jobs (0 when they cannot be counted).
    uint32_t CountPending(int64_t printerId) const;
    // Removes the row, whatever its state; *removed names its data.
    uint32_t Remove(uint32_t jobId, JobData* removed);

    // State changes of the document's writer and of the job's owner.
    uint32_t Queue(uint32_t jobId, uint64_t size, uint32_t pages); // spooling -> queued; the writer is done
    uint32_t MarkDeleting(uint32_t jobId);
    uint32_t SetPaused(uint32_t jobId, bool paused);
    uint32_t Restart(uint32_t jobId); // error -> queued, progress cleared; a row in another state stays

    // The delivery's. HasDeliverable: whether a queued job that is not paused waits. ClaimNext: the oldest of
    // them becomes printing (progress cleared), *claimed false when there is none. RecordProgress writes the
    // bytes sent so far while the job is printing; *printing false when it no longer is (cancelled, or gone
    // with its printer), and then nothing is written. Finish records the outcome, unless the job was
    // cancelled meanwhile (*cancelled: the row is the caller's to remove). FailUnfinished fails a job that a
    // delivery left printing. PruneFinished removes the printer's finished rows past kFinishedJobsKept.
    bool HasDeliverable(int64_t printerId) const;
    uint32_t ClaimNext(int64_t printerId, JobRow* row, bool* claimed);
    uint32_t RecordProgress(uint32_t jobId, uint64_t bytesPrinted, bool* printing);
    uint32_t Finish(uint32_t jobId, const JobOutcome& outcome, bool* cancelled);
    uint32_t FailUnfinished(uint32_t jobId, uint32_t error, const std::string& message);
    void PruneFinished(int64_t printerId, std::vector<JobData>* removed);

private:
    void ReadPosition(JobRow* row) const;

    sqlite3* db_;
};

} // namespace detail
} // namespace spooler
} // namespace platform
