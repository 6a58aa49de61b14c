/*
 * Keeps the print jobs of every printer as rows of one SQLite table and moves them through their
 * states with single statements. The writer's side creates and queues a row. The delivery side
 * claims the oldest queued row, reports progress and records the outcome, while cancelling only
 * marks the row and is noticed by the delivery at its next call. Row ids give the order
 * throughout: delivery, listing, positions and pruning all sort or count by id. ClaimNext,
 * RecordProgress and Finish read before they write, so each relies on the caller's transaction to
 * keep the row unchanged in between.
 */
#include "JobStore.h"

#include "platform/Security.h"
#include "platform/WinError.h"

#include <chrono>
#include <ctime>
#include <sqlite3.h>
#include <unistd.h>

namespace platform {
namespace spooler {
namespace detail {

namespace {

// Wall-clock time, so that stored times stay comparable between processes and restarts; a change
// of the system clock shows in them.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int64_t Id(uint32_t jobId) {
    return static_cast<int64_t>(jobId);
}

// States are stored as these integers, so renumbering JobState would change the meaning of rows
// already in the table.
int64_t Code(JobState state) {
    return static_cast<int64_t>(state);
}

uint32_t Ran(DbStatement& statement) {
    return statement.Run() ? kErrorSuccess : statement.Error();
}

// The columns ReadRow reads, from spl_jobs j join spl_printers p.
const char* const kColumns =
    "j.id, p.name, j.machine, j.user, j.document, j.datatype, j.state, j.pages_printed, j.total_pages, j.size, "
    "j.bytes_printed, j.last_error, j.message, j.submitted, j.printer_id, j.uid, j.paused, j.devmode, j.writer_pid, "
    "j.started_ms, j.finished_ms";

// The text of where is pasted into the SQL as it stands. Callers pass fixed conditions with
// numbered parameters and bind the values afterwards; ORDER BY may follow the condition.
std::string SelectRows(const std::string& where) {
    return std::string("SELECT ") + kColumns + " FROM spl_jobs j JOIN spl_printers p ON p.id = j.printer_id WHERE " +
           where;
}

// Columns are read by their place in kColumns, so the two must change together: a column inserted
// in the middle shifts each index after it. Adding new ones at the end leaves the present indexes
// valid.
void ReadRow(const DbStatement& query, JobRow* row) {
    JobRecord& record = row->record;
    record.id = static_cast<uint32_t>(query.Int(0));
    record.printer = query.Text(1);
    record.machine = query.Text(2);
    record.user = query.Text(3);
    record.document = query.Text(4);
    record.datatype = query.Text(5);
    record.state = static_cast<JobState>(query.Int(6));
    record.pagesPrinted = static_cast<uint32_t>(query.Int(7));
    record.totalPages = static_cast<uint32_t>(query.Int(8));
    record.size = static_cast<uint64_t>(query.Int(9));
    record.bytesPrinted = static_cast<uint64_t>(query.Int(10));
    record.lastError = static_cast<uint32_t>(query.Int(11));
    record.message = query.Text(12);
    record.submitted = query.Int(13);
    row->printerId = query.Int(14);
    row->ownerUid = query.Int(15);
    row->paused = query.Int(16) != 0;
    row->devMode = query.Blob(17);
    row->writerPid = query.Int(18);
    row->startedMs = query.Int(19);
    row->finishedMs = query.Int(20);
}

// Rows are appended to what the vector already holds. Step returns false both at the end and on a
// failure, so Failed tells the two apart; rows read before a failure stay in the vector.
uint32_t ReadRows(DbStatement& query, std::vector<JobRow>* rows) {
    while (query.Step()) {
        JobRow row;
        ReadRow(query, &row);
        rows->push_back(std::move(row));
    }
    return query.Failed() ? query.Error() : kErrorSuccess;
}

} // namespace

// AUTOINCREMENT keeps SQLite from giving the id of a deleted row to a new one, so a larger id is a
// later job and an old id held by a client cannot come to name another job. The cascade that
// removes jobs with their printer works only on connections where SQLite's foreign key enforcement
// is on.
const char* const JobStore::kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS spl_jobs (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    printer_id INTEGER NOT NULL REFERENCES spl_printers(id) ON DELETE CASCADE,
    machine TEXT NOT NULL DEFAULT '',
    user TEXT NOT NULL DEFAULT '',
    uid INTEGER NOT NULL DEFAULT -1,
    document TEXT NOT NULL DEFAULT '',
    datatype TEXT NOT NULL DEFAULT 'RAW',
    state INTEGER NOT NULL,
    paused INTEGER NOT NULL DEFAULT 0,
    writer_pid INTEGER NOT NULL DEFAULT 0,
    pages_printed INTEGER NOT NULL DEFAULT 0,
    total_pages INTEGER NOT NULL DEFAULT 0,
    size INTEGER NOT NULL DEFAULT 0,
    bytes_printed INTEGER NOT NULL DEFAULT 0,
    last_error INTEGER NOT NULL DEFAULT 0,
    message TEXT NOT NULL DEFAULT '',
    submitted INTEGER NOT NULL DEFAULT 0,
    started_ms INTEGER NOT NULL DEFAULT 0,
    finished_ms INTEGER NOT NULL DEFAULT 0,
    devmode BLOB
);
CREATE INDEX IF NOT EXISTS spl_jobs_printer ON spl_jobs (printer_id, state);)SQL";

// The alias p must be the spl_printers row of the enclosing query, as the subquery refers to p.id.
// The states are literal numbers here, which the assertion below ties to the enum; CountPending
// counts the same three states.
const char* const JobStore::kPendingColumn =
    "(SELECT COUNT(*) FROM spl_jobs j WHERE j.printer_id = p.id AND j.state IN (0, 1, 2))";
static_assert(static_cast<int>(JobState::Spooling) == 0 && static_cast<int>(JobState::Queued) == 1 &&
                  static_cast<int>(JobState::Printing) == 2,
              "the pending-jobs column names the states by number");

uint32_t JobStore::Create(const NewJob& job, uint32_t* jobId) {
    DbStatement insert(db_, "INSERT INTO spl_jobs (printer_id, machine, user, uid, document, datatype, state, "
                            "writer_pid, submitted, devmode) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    // State and writer_pid are set in the same insert, so a spooling row names the process that
    // writes its document from the start. Size and page count stay at their defaults until Queue.
    insert.Bind(1, job.printerId)
        .Bind(2, MachineName())
        .Bind(3, CurrentUserName())
        .Bind(4, static_cast<int64_t>(::getuid()))
        .Bind(5, job.document)
        .Bind(6, job.datatype)
        .Bind(7, Code(JobState::Spooling))
        .Bind(8, static_cast<int64_t>(::getpid()))
        .Bind(9, static_cast<int64_t>(std::time(nullptr)));
    // An absent DEVMODE is stored as NULL, not as a blob of no bytes.
    if (job.devMode.empty()) {
        insert.BindNull(10);
    } else {
        insert.BindBlob(10, job.devMode.data(), job.devMode.size());
    }
    if (!insert.Run()) {
        return insert.Error();
    }
    *jobId = static_cast<uint32_t>(sqlite3_last_insert_rowid(db_));
    return kErrorSuccess;
}

uint32_t JobStore::Read(uint32_t jobId, JobRow* row) const {
    DbStatement query(db_, SelectRows("j.id = ?1"));
    query.Bind(1, Id(jobId));
    // No row and no failure means that the job is unknown, which is reported as an invalid
    // parameter; a real database failure keeps its own error.
    if (!query.Step()) {
        return query.Failed() ? query.Error() : kErrorInvalidParameter;
    }
    ReadRow(query, row);
    ReadPosition(row);
    return kErrorSuccess;
}

void JobStore::ReadPosition(JobRow* row) const {
    // The position is the number of the printer's rows up to and including this one, finished rows
    // among them. With ids 4, 7 and 9, job 9 has position 3. A failed count gives 0, which is no
    // valid position.
    DbStatement position(db_, "SELECT COUNT(*) FROM spl_jobs WHERE printer_id = ?1 AND id <= ?2");
    position.Bind(1, row->printerId).Bind(2, Id(row->record.id));
    row->record.position = position.Step() ? static_cast<uint32_t>(position.Int(0)) : 0;
}

uint32_t JobStore::ReadState(uint32_t jobId, JobState* state) const {
    DbStatement query(db_, "SELECT state FROM spl_jobs WHERE id = ?1");
    query.Bind(1, Id(jobId));
    if (!query.Step()) {
        return query.Failed() ? query.Error() : kErrorInvalidParameter;
    }
    *state = static_cast<JobState>(query.Int(0));
    return kErrorSuccess;
}

uint32_t JobStore::List(int64_t printerId, std::vector<JobRow>* rows) const {
    DbStatement query(db_, SelectRows("j.printer_id = ?1 ORDER BY j.id"));
    query.Bind(1, printerId);
    const uint32_t error = ReadRows(query, rows);
    // Counting in id order gives the same positions as ReadPosition. Numbering starts at the first
    // element of the vector, so it has to be passed in empty.
    for (size_t i = 0; i < rows->size(); ++i) {
        (*rows)[i].record.position = static_cast<uint32_t>(i + 1);
    }
    return error;
}

uint32_t JobStore::ListInStates(int64_t printerId, std::initializer_list<JobState> states,
                                std::vector<JobRow>* rows) const {
    // The list is built into the text because its length varies; it holds only integers made from
    // the enum. Queued and Printing, for example, give "1, 2".
    std::string in;
    for (JobState state : states) {
        in += (in.empty() ? "" : ", ") + std::to_string(Code(state));
    }
    DbStatement query(db_, SelectRows("j.printer_id = ?1 AND j.state IN (" + in + ") ORDER BY j.id"));
    query.Bind(1, printerId);
    return ReadRows(query, rows);
}

uint32_t JobStore::CountPending(int64_t printerId) const {
    DbStatement query(db_, "SELECT COUNT(*) FROM spl_jobs WHERE printer_id = ?1 AND state IN (?2, ?3, ?4)");
    query.Bind(1, printerId)
        .Bind(2, Code(JobState::Spooling))
        .Bind(3, Code(JobState::Queued))
        .Bind(4, Code(JobState::Printing));
    return query.Step() ? static_cast<uint32_t>(query.Int(0)) : 0;
}

uint32_t JobStore::Remove(uint32_t jobId, JobData* removed) {
    // The datatype is read before the delete because afterwards nothing would tell the caller what
    // kind of data belongs to the job.
    DbStatement query(db_, "SELECT datatype FROM spl_jobs WHERE id = ?1");
    query.Bind(1, Id(jobId));
    if (!query.Step()) {
        return query.Failed() ? query.Error() : kErrorInvalidParameter;
    }
    removed->id = jobId;
    removed->datatype = query.Text(0);
    DbStatement remove(db_, "DELETE FROM spl_jobs WHERE id = ?1");
    remove.Bind(1, Id(jobId));
    return Ran(remove);
}

uint32_t JobStore::Queue(uint32_t jobId, uint64_t size, uint32_t pages) {
    // State, size and page count change in one statement, so a delivery that sees the job as
    // queued also sees its final size. Clearing writer_pid ends the writer's hold on the row.
    DbStatement update(db_,
                       "UPDATE spl_jobs SET state = ?2, size = ?3, total_pages = ?4, writer_pid = 0 WHERE id = ?1");
    update.Bind(1, Id(jobId))
        .Bind(2, Code(JobState::Queued))
        .Bind(3, static_cast<int64_t>(size))
        .Bind(4, static_cast<int64_t>(pages));
    return Ran(update);
}

uint32_t JobStore::MarkDeleting(uint32_t jobId) {
    // The row stays in place as a signal: RecordProgress then reports that the job is no longer
    // printing, and Finish reports it as cancelled.
    DbStatement update(db_, "UPDATE spl_jobs SET state = ?2 WHERE id = ?1");
    update.Bind(1, Id(jobId)).Bind(2, Code(JobState::Deleting));
    return Ran(update);
}

uint32_t JobStore::SetPaused(uint32_t jobId, bool paused) {
    DbStatement update(db_, "UPDATE spl_jobs SET paused = ?2 WHERE id = ?1");
    update.Bind(1, Id(jobId)).Bind(2, paused ? 1 : 0);
    return Ran(update);
}

uint32_t JobStore::Restart(uint32_t jobId) {
    // The condition on the state makes this a single step: a job that is not in error matches
    // nothing and keeps its progress. pages_printed needs no reset, since Finish writes 0 there
    // for a failed job.
    DbStatement update(db_, "UPDATE spl_jobs SET state = ?2, last_error = 0, message = '', bytes_printed = 0 "
                            "WHERE id = ?1 AND state = ?3");
    update.Bind(1, Id(jobId)).Bind(2, Code(JobState::Queued)).Bind(3, Code(JobState::Error));
    return Ran(update);
}

bool JobStore::HasDeliverable(int64_t printerId) const {
    // The condition must stay the same as the one in ClaimNext, or a delivery could be promised a
    // job that it then cannot claim.
    DbStatement query(db_, "SELECT 1 FROM spl_jobs WHERE printer_id = ?1 AND state = ?2 AND paused = 0 LIMIT 1");
    query.Bind(1, printerId).Bind(2, Code(JobState::Queued));
    return query.Step();
}

uint32_t JobStore::ClaimNext(int64_t printerId, JobRow* row, bool* claimed) {
    *claimed = false;
    // The lowest id wins, and paused jobs are passed over without holding up those behind them.
    // Choosing and marking are two statements, so outside a transaction two deliveries could pick
    // the same job.
    DbStatement next(db_, "SELECT id FROM spl_jobs WHERE printer_id = ?1 AND state = ?2 AND paused = 0 "
                          "ORDER BY id LIMIT 1");
    next.Bind(1, printerId).Bind(2, Code(JobState::Queued));
    if (!next.Step()) {
        return kErrorSuccess;
    }
    const uint32_t id = static_cast<uint32_t>(next.Int(0));
    DbStatement update(db_, "UPDATE spl_jobs SET state = ?2, started_ms = ?3, bytes_printed = 0, last_error = 0, "
                            "message = '' WHERE id = ?1");
    update.Bind(1, Id(id)).Bind(2, Code(JobState::Printing)).Bind(3, NowMs());
    if (!update.Run()) {
        return update.Error();
    }
    // The row is read back after the update, so the caller gets it as printing, with the new start
    // time and cleared progress.
    const uint32_t found = Read(id, row);
    if (found != kErrorSuccess) {
        return found == kErrorInvalidParameter ? kErrorBadDb : found; // the row just updated is there
    }
    *claimed = true;
    return kErrorSuccess;
}

uint32_t JobStore::RecordProgress(uint32_t jobId, uint64_t bytesPrinted, bool* printing) {
    *printing = true;
    JobState state = JobState::Printing;
    const uint32_t read = ReadState(jobId, &state);
    if (read != kErrorSuccess && read != kErrorInvalidParameter) {
        return read; // a passing database failure does not cancel a job
    }
    *printing = read == kErrorSuccess && state == JobState::Printing;
    // A missing row and any state but printing are both an answer, not an error: the delivery
    // learns from *printing that it should stop.
    if (!*printing) {
        return kErrorSuccess;
    }
    DbStatement update(db_, "UPDATE spl_jobs SET bytes_printed = ?2 WHERE id = ?1");
    update.Bind(1, Id(jobId)).Bind(2, static_cast<int64_t>(bytesPrinted));
    return Ran(update);
}

uint32_t JobStore::Finish(uint32_t jobId, const JobOutcome& outcome, bool* cancelled) {
    JobState state = JobState::Printing;
    *cancelled = ReadState(jobId, &state) != kErrorSuccess || state == JobState::Deleting;
    if (*cancelled) {
        return kErrorSuccess; // cancelled meanwhile (or deleted with its printer)
    }
    // For a printed job the error is forced to success and for a failed one the page count to 0,
    // whatever the outcome holds. Bytes sent and the message are kept in both cases.
    DbStatement update(db_, "UPDATE spl_jobs SET state = ?2, last_error = ?3, message = ?4, bytes_printed = ?5, "
                            "pages_printed = ?6, finished_ms = ?7 WHERE id = ?1");
    update.Bind(1, Id(jobId))
        .Bind(2, Code(outcome.printed ? JobState::Printed : JobState::Error))
        .Bind(3, static_cast<int64_t>(outcome.printed ? kErrorSuccess : outcome.error))
        .Bind(4, outcome.message)
        .Bind(5, static_cast<int64_t>(outcome.bytesPrinted))
        .Bind(6, static_cast<int64_t>(outcome.printed ? outcome.pagesPrinted : 0))
        .Bind(7, NowMs());
    return Ran(update);
}

uint32_t JobStore::FailUnfinished(uint32_t jobId, uint32_t error, const std::string& message) {
    // Unlike Finish, this sets the error state without looking at the present one, so the caller
    // must already know that no delivery works on the job.
    DbStatement update(db_, "UPDATE spl_jobs SET state = ?2, last_error = ?3, message = ?4, finished_ms = ?5 "
                            "WHERE id = ?1");
    update.Bind(1, Id(jobId))
        .Bind(2, Code(JobState::Error))
        .Bind(3, static_cast<int64_t>(error))
        .Bind(4, message)
        .Bind(5, NowMs());
    return Ran(update);
}

void JobStore::PruneFinished(int64_t printerId, std::vector<JobData>* removed) {
    // Sorted newest first, the offset skips the rows to keep. LIMIT -1 means no limit in SQLite,
    // where OFFSET cannot stand without LIMIT. With 103 finished jobs, the three with the lowest
    // ids are returned.
    DbStatement old(db_, "SELECT id, datatype FROM spl_jobs WHERE printer_id = ?1 AND state IN (?2, ?3) "
                         "ORDER BY id DESC LIMIT -1 OFFSET ?4");
    old.Bind(1, printerId)
        .Bind(2, Code(JobState::Printed))
        .Bind(3, Code(JobState::Error))
        .Bind(4, static_cast<int64_t>(kFinishedJobsKept));
    // The ids are collected before anything is deleted, so the table does not change under the
    // running query.
    std::vector<JobData> doomed;
    while (old.Step()) {
        doomed.push_back(JobData{static_cast<uint32_t>(old.Int(0)), old.Text(1)});
    }
    for (const JobData& job : doomed) {
        DbStatement remove(db_, "DELETE FROM spl_jobs WHERE id = ?1");
        remove.Bind(1, Id(job.id)).Run();
        removed->push_back(job);
    }
}

} // namespace detail
} // namespace spooler
} // namespace platform
