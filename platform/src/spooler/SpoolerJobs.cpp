// Print jobs: creation, queueing, cancelling and lookups, with their spool data (the rows are JobStore's).
#include "SpoolerStore.h"

#include "platform/DebugOutput.h"
#include "platform/MachineRoot.h"
#include "platform/Path.h"
#include "platform/Security.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace spooler {

using detail::Db;
using detail::Transact;

namespace {

// Writes a spool file whole; 0, or SpoolFileError's code (a file written in part is removed at once, so the
// space it took is free again for the job's removal).
uint32_t WriteWholeFile(const std::string& path, const uint8_t* data, size_t size) {
    // O_TRUNC lets the same path be written twice: CreateJob first makes the file empty, then
    // SubmitRawJob writes the job's bytes over it. O_CLOEXEC keeps the descriptor out of programs
    // this process starts.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
    if (fd < 0) {
        const uint32_t error = detail::SpoolFileError(errno);
        OutputDebugLine("[spooler] cannot create the spool file \"" + path + "\": " + std::strerror(errno));
        return error;
    }
    ShareMachineFile(fd);
    // write may take fewer bytes than asked, so done carries the offset into the next round: 10000
    // bytes taken as 4096 and then 5904 need two rounds. With size 0 the loop is never entered, so
    // data may be null and the file is left empty.
    size_t done = 0;
    int failure = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        // A signal came before any byte was taken, so the same write is tried again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            failure = n < 0 ? errno : ENOSPC; // a write that takes nothing found no room
            break;
        }
        done += static_cast<size_t>(n);
    }
    // Some file systems report a failed write only at close, so its result counts too. An earlier
    // failure keeps precedence because it is the cause.
    if (::close(fd) != 0 && failure == 0) {
        failure = errno;
    }
    if (failure == 0) {
        return kErrorSuccess;
    }
    OutputDebugLine("[spooler] cannot write the spool file \"" + path + "\": " + std::strerror(failure));
    ::unlink(path.c_str());
    return detail::SpoolFileError(failure);
}

// Every page is kept converted, as "page-NNNN.bmp".
std::string PageFileName(size_t index) {
    // Pages are numbered from 1: index 0 gives "page-0001.bmp". Four digits are a minimum width,
    // so index 9999 gives "page-10000.bmp", and names sort in page order as text only up to page
    // 9999.
    char name[32];
    std::snprintf(name, sizeof(name), "page-%04zu.bmp", index + 1);
    return name;
}

} // namespace

namespace detail {

uint32_t SpoolFileError(int systemError) {
    switch (systemError) {
    case ENOSPC:
    case EDQUOT:
        return kErrorDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
        return kErrorAccessDenied;
    default:
        return kErrorCantWrite;
    }
}

// The caller passes the datatype because the data goes before the row that records it is read.
// RemoveJob then tries to remove the data once more, which does nothing when the path is already
// gone.
void AbandonJob(uint32_t jobId, const std::string& datatype) {
    RemoveJobData(jobId, datatype);
    RemoveJob(jobId);
}

bool ProcessAlive(int64_t pid) {
    // kill takes 0 and negative numbers as process groups, so such a value would be answered for
    // something other than one process.
    if (pid <= 0) {
        return false;
    }
    // Signal 0 delivers nothing and only checks that the process exists. EPERM also means that it
    // exists, but belongs to another user.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool DeliveryLockHeld(int64_t printerId) {
    std::string path = DeliveryLockPath(printerId);
    // O_CREAT lets the probe work before the printer's first delivery; a file made here carries no
    // lock, so the answer is false.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
    if (fd < 0) {
        return false;
    }
    ShareMachineFile(fd);
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    // The kernel sets l_type to F_UNLCK when a write lock could be placed and otherwise describes
    // the lock in the way. The zeroed length covers the whole file, and l_pid has to be 0 for this
    // command. Closing the probe's descriptor releases nobody else's lock, as these locks belong
    // to the open file and not to the process.
    bool held = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

// The row comes first because the path of the spool data is built from its id. If the data cannot
// be made, AbandonJob takes the row out again, and jobId and printerId are set only when both
// steps succeeded.
uint32_t CreateJob(const std::string& printer, const std::string& document, const std::string& datatype,
                   const std::vector<uint8_t>& devMode, uint32_t* jobId, int64_t* printerId) {
    std::string reason;
    if (!PrepareMachineRoot(&reason)) {
        OutputDebugLine("[spooler] cannot prepare the machine root: " + reason);
        return kErrorCantWrite;
    }
    uint32_t id = 0;
    int64_t pid = 0;
    // Only the row is made inside the transaction, so the database's write lock is not held during
    // the file work that follows.
    uint32_t error = Transact([&](sqlite3* db) -> uint32_t {
        if (!FindPrinterId(db, printer, &pid)) {
            return kErrorInvalidPrinterName;
        }
        return JobStore(db).Create(NewJob{pid, document, datatype, devMode}, &id);
    });
    if (error != kErrorSuccess) {
        return error;
    }
    std::string path = JobSpoolPath(id, datatype);
    uint32_t made = kErrorSuccess;
    // This must split the datatypes as JobSpoolPath does: the page type gets a folder, every other
    // type a file. The setgid bit in the folder's mode 02770 gives the files made in it the
    // folder's group.
    if (!EqualsNoCase(datatype, kJobTypePage)) {
        made = WriteWholeFile(path, nullptr, 0);
    } else if (::mkdir(path.c_str(), 02770) != 0) {
        made = SpoolFileError(errno);
    }
    if (made != kErrorSuccess) {
        OutputDebugLine("[spooler] cannot create the spool data \"" + path + "\" of job " + std::to_string(id) + ": " +
                        ErrorText(made));
        AbandonJob(id, datatype);
        return made;
    }
    *jobId = id;
    if (printerId != nullptr) {
        *printerId = pid;
    }
    return kErrorSuccess;
}

// Reading the state and changing it share one transaction, so a cancel falls either before it, and
// is seen here, or after it, and finds the job queued.
uint32_t QueueJob(uint32_t jobId, uint64_t size, uint32_t pages) {
    std::string printer;
    bool cancelled = false;
    uint32_t error = Transact([&](sqlite3* db) -> uint32_t {
        JobStore jobs(db);
        JobRow row;
        uint32_t result = jobs.Read(jobId, &row);
        if (result != kErrorSuccess) {
            return result;
        }
        printer = row.record.printer;
        if (row.record.state == JobState::Deleting) {
            // Success ends the transaction normally, and the flag carries the finding out of it,
            // since RemoveJob runs a transaction of its own and deletes files.
            cancelled = true;
            return kErrorSuccess;
        }
        return jobs.Queue(jobId, size, pages);
    });
    if (error != kErrorSuccess) {
        return error;
    }
    if (cancelled) {
        // The result of the removal is not passed on: the writer is told that the job was
        // cancelled in either case.
        RemoveJob(jobId);
        return kErrorPrintCancelled;
    }
    // The kick waits for the commit, so a delivery that starts at once already finds the job
    // queued.
    KickDelivery(printer);
    return kErrorSuccess;
}

// The row goes first and hands back its datatype, which tells whether the data is a file or a
// folder. When the row cannot be removed, the data is left in place.
uint32_t RemoveJob(uint32_t jobId) {
    JobData removed;
    uint32_t error = Transact([&](sqlite3* db) -> uint32_t { return JobStore(db).Remove(jobId, &removed); });
    if (error == kErrorSuccess) {
        RemoveJobData(jobId, removed.datatype);
    }
    return error;
}

// The decision is made inside the transaction and the removal follows it. A job that a live writer
// or delivery still works on is only marked as deleting; QueueJob, for one, finds that mark and
// removes the job.
uint32_t CancelJobUnchecked(uint32_t jobId) {
    bool removeNow = false;
    uint32_t error = Transact([&](sqlite3* db) -> uint32_t {
        JobStore jobs(db);
        JobRow row;
        uint32_t result = jobs.Read(jobId, &row);
        if (result != kErrorSuccess) {
            return result;
        }
        switch (row.record.state) {
        case JobState::Queued:
        case JobState::Printed:
        case JobState::Error:
            removeNow = true;
            return kErrorSuccess;
        case JobState::Spooling:
            // The writer's next call learns of it; a writer that is gone leaves nobody to wait for.
            removeNow = !ProcessAlive(row.writerPid);
            break;
        // The lock speaks for a running delivery and the pid for the writer. A printing job is
        // fully written, so only the lock counts. A deleting job may have been marked while it was
        // still spooling, so with the lock free it goes now only if its writer is gone too;
        // otherwise it stays marked.
        case JobState::Printing:
        case JobState::Deleting:
            // The delivery stops between two blocks and removes the job; with no delivery running the
            // job has nobody to wait for.
            removeNow = !DeliveryLockHeld(row.printerId) &&
                        (row.record.state == JobState::Printing || !ProcessAlive(row.writerPid));
            break;
        }
        return removeNow ? kErrorSuccess : jobs.MarkDeleting(jobId);
    });
    if (error == kErrorSuccess && removeNow) {
        error = RemoveJob(jobId);
        if (error == kErrorInvalidParameter) {
            error = kErrorSuccess; // went meanwhile
        }
    }
    return error;
}

} // namespace detail

uint32_t GetJobRecord(uint32_t jobId, JobRecord* record) {
    uint32_t error = kErrorSuccess;
    sqlite3* db = Db(&error);
    if (db == nullptr) {
        return error;
    }
    detail::JobRow row;
    error = detail::JobStore(db).Read(jobId, &row);
    if (error == kErrorSuccess) {
        *record = row.record;
    }
    return error;
}

uint32_t EnumJobRecords(const std::string& printer, std::vector<JobRecord>* records) {
    int64_t id = 0;
    uint32_t error = kErrorSuccess;
    sqlite3* db = detail::PrinterDb(printer, &id, &error);
    if (db == nullptr) {
        return error;
    }
    // The caller's list is emptied only once the printer is found; an unknown printer leaves it as
    // it was.
    records->clear();
    std::vector<detail::JobRow> rows;
    error = detail::JobStore(db).List(id, &rows);
    for (const detail::JobRow& row : rows) {
        records->push_back(row.record);
    }
    return error;
}

uint32_t CountPendingJobs(const std::string& printer, uint32_t* count) {
    int64_t id = 0;
    uint32_t error = kErrorSuccess;
    sqlite3* db = detail::PrinterDb(printer, &id, &error);
    if (db == nullptr) {
        return error;
    }
    *count = detail::JobStore(db).CountPending(id);
    return kErrorSuccess;
}

// Administrators skip the owner test; anyone else must have the uid stored in the job row.
// CancelJobUnchecked reads the row again in its own transaction, so a job that disappears in
// between is reported from there.
uint32_t CancelJob(uint32_t jobId) {
    if (!IsAdministrator()) {
        uint32_t error = kErrorSuccess;
        sqlite3* db = Db(&error);
        if (db == nullptr) {
            return error;
        }
        detail::JobRow row;
        error = detail::JobStore(db).Read(jobId, &row);
        if (error != kErrorSuccess) {
            return error;
        }
        if (row.ownerUid != static_cast<int64_t>(::getuid())) {
            return kErrorAccessDenied;
        }
    }
    return detail::CancelJobUnchecked(jobId);
}

uint32_t SubmitRawJob(const std::string& printer, const std::string& document, const std::vector<uint8_t>& data,
                      uint32_t* jobId) {
    uint32_t id = 0;
    uint32_t error = detail::CreateJob(printer, document, kJobTypeRaw, {}, &id, nullptr);
    if (error != kErrorSuccess) {
        return error;
    }
    // The job stays in state spooling until QueueJob, so a failed write can still be undone with
    // AbandonJob.
    error = WriteWholeFile(JobSpoolPath(id, kJobTypeRaw), data.data(), data.size());
    if (error != kErrorSuccess) {
        detail::AbandonJob(id, kJobTypeRaw);
        return error;
    }
    error = detail::QueueJob(id, data.size(), 1);
    if (error == kErrorSuccess && jobId != nullptr) {
        *jobId = id;
    }
    return error;
}

uint32_t SubmitPageJob(const std::string& printer, const std::string& document, const std::vector<uint8_t>& devMode,
                       const std::vector<PageImage>& pages, uint32_t* jobId) {
    // All pictures are converted before the job is created, so a bad page ends the call with no
    // row or folder to clear away.
    std::vector<std::vector<uint8_t>> bitmaps(pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        std::string reason;
        if (!ConvertPagePicture(pages[i].bytes, &bitmaps[i], &reason)) {
            return kErrorInvalidData;
        }
    }
    uint32_t id = 0;
    uint32_t error = detail::CreateJob(printer, document, kJobTypePage, devMode, &id, nullptr);
    if (error != kErrorSuccess) {
        return error;
    }
    std::string folder = JobSpoolPath(id, kJobTypePage);
    error = WriteWholeFile(JoinPath(folder, "devmode.bin"), devMode.data(), devMode.size());
    uint64_t size = 0;
    // The first failed write ends the loop. The size adds up the converted bitmaps only, without
    // devmode.bin: pages of 1000 and 500 bytes queue the job with 1500.
    for (size_t i = 0; error == kErrorSuccess && i < bitmaps.size(); ++i) {
        error = WriteWholeFile(JoinPath(folder, PageFileName(i)), bitmaps[i].data(), bitmaps[i].size());
        size += bitmaps[i].size();
    }
    if (error != kErrorSuccess) {
        detail::AbandonJob(id, kJobTypePage);
        return error;
    }
    error = detail::QueueJob(id, size, static_cast<uint32_t>(pages.size()));
    if (error == kErrorSuccess && jobId != nullptr) {
        *jobId = id;
    }
    return error;
}

// An unknown printer and a database that cannot be opened both count as no delivery running.
bool IsDeliveryRunning(const std::string& printer) {
    uint32_t error = kErrorSuccess;
    sqlite3* db = Db(&error);
    int64_t id = 0;
    if (db == nullptr || !detail::FindPrinterId(db, printer, &id)) {
        return false;
    }
    return detail::DeliveryLockHeld(id);
}

} // namespace spooler
} // namespace platform
