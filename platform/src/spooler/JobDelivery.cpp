/*
 * Delivers the queued jobs of one printer to its port, one after another, while a lock file keeps
 * other deliveries for that printer out. Initialize has to succeed before Run, because it finds
 * the printer id and takes the lock. Run then cleans up after dead deliveries, claims a job, has
 * its data prepared and sent in blocks through a transport, and records the outcome in Finish. Job
 * states live in the database, which is also how a cancel made elsewhere reaches a job that is
 * being sent.
 */
#include "platform/JobDelivery.h"

#include "JobFilter.h"
#include "SpoolerStore.h"

#include "platform/DebugOutput.h"
#include "platform/MachineRoot.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

using spooler::JobRecord;
using spooler::JobState;
using spooler::detail::JobData;
using spooler::detail::JobRow;
using spooler::detail::JobStore;

namespace {

void Log(const std::string& line) {
    OutputDebugLine("[spooler] " + line);
}

} // namespace

// Holds the row as it was when claimed. Later changes, such as a cancel, do not appear here; they
// come back from RecordProgress and Finish.
struct JobDelivery::Job {
    JobRecord record;
};

// The monitor may be null, and Send then skips its start and end calls. A null transport factory
// is accepted here but makes Initialize fail.
JobDelivery::JobDelivery(std::string printer, IJobTransportFactory* transports, ILanguageMonitor* monitor)
    : printer_(std::move(printer)), transports_(transports), monitor_(monitor) {}

JobDelivery::~JobDelivery() {
    Unlock();
}

// The printer id must be found before the lock, as the lock file's path is made from it. A false
// result can also mean that another delivery holds the lock, which is not logged.
bool JobDelivery::Initialize() {
    if (transports_ == nullptr || !PrepareMachineRoot()) {
        return false;
    }
    uint32_t error = kErrorSuccess;
    sqlite3* db = spooler::detail::Db(&error);
    if (db == nullptr || !spooler::detail::FindPrinterId(db, printer_, &printerId_)) {
        Log("no printer \"" + printer_ + "\" to deliver to");
        return false;
    }
    return Lock();
}

// Tries once and does not wait: if another delivery has the lock, this returns false and leaves
// the work to it.
bool JobDelivery::Lock() {
    if (lockFd_ < 0) {
        lockFd_ = ::open(spooler::detail::DeliveryLockPath(printerId_).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
        if (lockFd_ < 0) {
            Log("cannot open the delivery lock of \"" + printer_ + "\": " + std::strerror(errno));
            return false;
        }
        ShareMachineFile(lockFd_);
    }
    // The zeroed start and length cover the whole file, and the process id field has to be 0 for
    // this kind of lock.
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // An open-file-description lock belongs to the descriptor's open file, not to the process, so
    // two deliveries within one process exclude each other as well.
    if (::fcntl(lockFd_, F_OFD_SETLK, &lock) != 0) {
        ::close(lockFd_);
        // The descriptor is given up with the failed lock, which keeps the rule that lockFd_ is 0
        // or more only while the lock is held. Run depends on it.
        lockFd_ = -1;
        return false;
    }
    return true;
}

// May be called repeatedly: the destructor calls it again after Run has already let go.
void JobDelivery::Unlock() {
    if (lockFd_ >= 0) {
        ::close(lockFd_); // releases the open-file-description lock
        lockFd_ = -1;
    }
}

void JobDelivery::RecoverStaleJobs() {
    // Holding the lock, no other delivery runs: a job still "printing" was left by one that died. Its bytes
    // may have reached the printer in part, so it is failed rather than sent again.
    std::vector<std::pair<uint32_t, JobState>> stale;
    spooler::detail::Transact([&](sqlite3* db) -> uint32_t {
        JobStore jobs(db);
        std::vector<JobRow> rows;
        // These are the states a job can be stuck in when the process working on it dies.
        jobs.ListInStates(printerId_, {JobState::Printing, JobState::Deleting, JobState::Spooling}, &rows);
        for (const JobRow& row : rows) {
            const JobState state = row.record.state;
            // Printing is stale whoever wrote the document, as the lock proves that no delivery is
            // sending it. The other two are left alone while their writer lives, since it may
            // still have the spool file open.
            if (state == JobState::Printing || !spooler::detail::ProcessAlive(row.writerPid)) {
                stale.emplace_back(row.record.id, state);
            }
        }
        for (const auto& job : stale) {
            // Only the interrupted prints get a result here. The rest are removed altogether,
            // after the transaction.
            if (job.second == JobState::Printing) {
                jobs.FailUnfinished(job.first, kErrorOperationAborted,
                                    "the delivery ended before the job was complete");
            }
        }
        return kErrorSuccess;
    });
    for (const auto& job : stale) {
        if (job.second == JobState::Printing) {
            Log("job " + std::to_string(job.first) + " on \"" + printer_ + "\" was left printing: marked error");
        } else {
            // Deleted jobs and documents whose writer is gone.
            spooler::detail::RemoveJob(job.first);
        }
    }
}

// Looks without claiming, as the lock is not held at this point. The offline and paused tests must
// match those in ClaimNextJob: a yes here that the claim then refuses would keep Run circling
// without doing anything.
bool JobDelivery::HasDeliverableJobs() {
    uint32_t error = kErrorSuccess;
    sqlite3* db = spooler::detail::Db(&error);
    if (db == nullptr) {
        return false;
    }
    spooler::PrinterRecord printer;
    if (spooler::detail::PrinterById(db, printerId_, &printer) != kErrorSuccess ||
        (printer.attributes & spooler::kAttributeWorkOffline) != 0 || (printer.status & spooler::kStatusPaused) != 0) {
        return false;
    }
    return JobStore(db).HasDeliverable(printerId_);
}

// Fills job only when it returns true. Printer state and claim are handled in one transaction, so
// the printer cannot be paused between the test and the claim.
bool JobDelivery::ClaimNextJob(Job* job) {
    bool claimed = false;
    spooler::detail::Transact([&](sqlite3* db) -> uint32_t {
        spooler::PrinterRecord printer;
        if (spooler::detail::PrinterById(db, printerId_, &printer) != kErrorSuccess) {
            // A missing or held printer is no error; claimed stays false and that ends the loop in
            // Run.
            return kErrorSuccess; // deleted
        }
        printer_ = printer.name; // follows a rename
        if ((printer.attributes & spooler::kAttributeWorkOffline) != 0 ||
            (printer.status & spooler::kStatusPaused) != 0) {
            return kErrorSuccess; // held
        }
        JobRow row;
        const uint32_t error = JobStore(db).ClaimNext(printerId_, &row, &claimed);
        if (claimed) {
            job->record = row.record;
        }
        return error;
    });
    return claimed;
}

// The answer tells SendBlocks whether to go on: false means that the row no longer stands as
// printing.
bool JobDelivery::RecordProgress(uint32_t jobId, uint64_t sent) {
    bool printing = true; // a passing database failure does not cancel a job
    spooler::detail::Transact([&](sqlite3* db) { return JobStore(db).RecordProgress(jobId, sent, &printing); });
    return printing;
}

// Records the outcome, then deletes data that is no longer needed. The store has the last word: if
// it reports the job as removed, the job ends as cancelled even when all its bytes were sent.
void JobDelivery::Finish(Job& job, bool printed, uint32_t error, const std::string& message, uint64_t bytes) {
    bool removed = false;
    std::vector<JobData> pruned;
    const spooler::detail::JobOutcome outcome{printed, error, message, bytes, job.record.totalPages};
    const uint32_t recorded = spooler::detail::Transact([&](sqlite3* db) -> uint32_t {
        JobStore jobs(db);
        // The list is emptied at the start of the callback, so a repeated run does not keep
        // entries from an earlier one.
        pruned.clear();
        const uint32_t finished = jobs.Finish(job.record.id, outcome, &removed);
        if (finished == kErrorSuccess && !removed) {
            jobs.PruneFinished(printerId_, &pruned);
        }
        return finished;
    });
    // The files of pruned jobs go only after the database has accepted the change. Otherwise rows
    // could survive whose data is gone.
    if (recorded == kErrorSuccess) {
        for (const JobData& old : pruned) {
            spooler::detail::RemoveJobData(old.id, old.datatype);
        }
    }
    std::string what =
        "job " + std::to_string(job.record.id) + " \"" + job.record.document + "\" on \"" + printer_ + "\"";
    if (removed) {
        spooler::detail::RemoveJob(job.record.id);
        Log(what + ": cancelled after " + std::to_string(bytes) + " bytes");
    } else if (printed) {
        // A printed job's data is no longer needed; a failed one keeps it so that it can be restarted.
        spooler::detail::RemoveJobData(job.record.id, job.record.datatype);
        Log(what + ": printed, " + std::to_string(bytes) + " bytes");
    } else {
        Log(what + ": error " + std::to_string(error) + " after " + std::to_string(bytes) + " bytes: " + message);
    }
}

// What sending a job's bytes came to.
struct JobDelivery::Sending {
    uint64_t sent = 0;
    bool printed = false;
    bool cancelled = false;
    uint32_t error = kErrorSuccess;
    std::string message;
};

// Takes a claimed job to its end. Each way out leads to one call of Finish, either here or inside
// PrepareData, so no job stays in the printing state.
void JobDelivery::Deliver(Job& job) {
    const JobRecord& record = job.record;
    spooler::PrinterRecord printer;
    spooler::PortRecord port;
    // ClaimNextJob has just refreshed printer_, so a lookup by name works after a rename too.
    if (spooler::GetPrinterRecord(printer_, &printer) != kErrorSuccess) {
        Finish(job, false, kErrorInvalidPrinterName, "the printer is gone", 0);
        return;
    }
    if (spooler::GetPortRecord(printer.port, &port) != kErrorSuccess) {
        Finish(job, false, kErrorUnknownPort, "the port \"" + printer.port + "\" is not installed", 0);
        return;
    }
    std::string source;
    std::string filtered;
    if (!PrepareData(job, printer, &source, &filtered)) {
        return;
    }
    int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // The text is taken before the unlink, which could overwrite errno.
        std::string reason = std::strerror(errno);
        if (!filtered.empty()) {
            ::unlink(filtered.c_str());
        }
        Finish(job, false, kErrorCantRead, "cannot read the job data \"" + source + "\": " + reason, 0);
        return;
    }
    // A RAW job must send what was spooled; a page job what its filter wrote.
    uint64_t expected = record.size;
    struct stat info;
    // The filtered path is empty for a RAW job, which keeps the size from its row. Filter output
    // has its own length, so it is measured from the opened file.
    if (!filtered.empty() && ::fstat(fd, &info) == 0) {
        expected = static_cast<uint64_t>(info.st_size);
    }
    Sending sending = Send(record, printer, port, fd, expected);
    ::close(fd);
    if (!filtered.empty()) {
        ::unlink(filtered.c_str());
    }
    // This comes first because SendBlocks sets no error code for a cancel; the job would otherwise
    // be recorded as a general failure.
    if (sending.cancelled) {
        Finish(job, false, kErrorPrintCancelled, "cancelled", sending.sent);
        return;
    }
    // A transport or monitor can fail without giving a code. A failed job must not be stored with
    // the success code.
    if (!sending.printed && sending.error == kErrorSuccess) {
        sending.error = kErrorGenFailure;
    }
    Finish(job, sending.printed, sending.error, sending.printed ? std::string() : sending.message, sending.sent);
}

// On true, source names the file to send, and filtered is nonempty only if that is a temporary
// file which the caller must delete. On false, Finish has already been called and the caller just
// returns.
bool JobDelivery::PrepareData(Job& job, const spooler::PrinterRecord& printer, std::string* source,
                              std::string* filtered) {
    // The bytes to send: the spool file of a RAW job, the filter's output for a page job.
    const JobRecord& record = job.record;
    *source = spooler::JobSpoolPath(record.id, record.datatype);
    if (!EqualsNoCase(record.datatype, spooler::kJobTypePage)) {
        if (EqualsNoCase(record.datatype, spooler::kJobTypeRaw)) {
            return true;
        }
        Finish(job, false, kErrorInvalidDatatype, "the data type \"" + record.datatype + "\" cannot be delivered", 0);
        return false;
    }
    spooler::DriverRecord driver;
    if (spooler::GetDriverRecord(printer.driver, &driver) != kErrorSuccess) {
        Finish(job, false, kErrorUnknownPrinterDriver, "the driver \"" + printer.driver + "\" is not installed", 0);
        return false;
    }
    if (driver.filter.empty()) {
        Finish(job, false, kErrorInvalidDatatype,
               "the driver \"" + driver.name + "\" has no filter program for page jobs", 0);
        return false;
    }
    *filtered = JoinPath(SpoolFolder(), std::to_string(record.id) + ".stream");
    // The filter reads the spooled pages from source and writes to filtered; source is switched to
    // that output only once the run has succeeded.
    spooler::JobFilter filter(driver, record, *source, *filtered);
    uint32_t error = kErrorSuccess;
    std::string message;
    if (!filter.Run(&error, &message)) {
        ::unlink(filtered->c_str());
        Finish(job, false, error, message, 0);
        return false;
    }
    *source = *filtered;
    return true;
}

// Sends the open file through a new transport and reports what happened; recording it is left to
// Deliver.
JobDelivery::Sending JobDelivery::Send(const JobRecord& record, const spooler::PrinterRecord& printer,
                                       const spooler::PortRecord& port, int fd, uint64_t expected) {
    Sending sending;
    std::unique_ptr<IJobTransport> transport = transports_->CreateTransport(printer, port);
    if (!transport) {
        sending.error = kErrorNotSupported;
        sending.message = "no transport serves the port \"" + port.name + "\" of monitor \"" + port.monitor + "\"";
        return sending;
    }
    if (!transport->Open(&sending.error, &sending.message)) {
        if (sending.message.empty()) {
            sending.message = "cannot open the port \"" + port.name + "\" (" + port.address + ")";
        }
        return sending;
    }
    // The blocks are sent only if the monitor, where there is one, agreed to start the job.
    bool ok = monitor_ == nullptr || monitor_->StartJob(record, transport.get(), &sending.error, &sending.message);
    ok = ok && SendBlocks(record.id, transport.get(), fd, &sending);
    // The monitor's end call is made even when its start failed, with ok telling it the outcome.
    // It comes before the close so that the transport is still open for it.
    if (monitor_ != nullptr) {
        monitor_->EndJob(record, transport.get(), ok);
    }
    uint32_t closeError = kErrorSuccess;
    std::string closeMessage;
    bool closed = transport->Close(&closeError, &closeMessage);
    // A failure on close counts only if all went well until then; otherwise the earlier error,
    // which is nearer the cause, is kept.
    if (ok && !closed) {
        ok = false;
        sending.error = closeError != kErrorSuccess ? closeError : kErrorWriteFault;
        sending.message = closeMessage.empty() ? "the port reported a failure when the job ended" : closeMessage;
    }
    // Success from every call is not enough, the count must match too. With 5000 bytes expected
    // and 4096 sent, the job fails with "sent 4096 of 5000 bytes".
    sending.printed = ok && sending.sent == expected;
    if (ok && !sending.printed) {
        sending.error = kErrorWriteFault;
        sending.message = "sent " + std::to_string(sending.sent) + " of " + std::to_string(expected) + " bytes";
    }
    return sending;
}

// Copies the file to the transport block by block until its end. False means an error or a cancel,
// and the cancelled flag tells them apart.
bool JobDelivery::SendBlocks(uint32_t jobId, IJobTransport* transport, int fd, Sending* sending) {
    std::vector<uint8_t> block(kBlockSize);
    for (;;) {
        ssize_t n = ::read(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            sending->error = kErrorCantRead;
            sending->message = std::string("cannot read the job data: ") + std::strerror(errno);
            return false;
        }
        if (n == 0) {
            return true;
        }
        size_t written = 0;
        bool ok = transport->Write(block.data(), static_cast<size_t>(n), &written, &sending->error, &sending->message);
        // The bytes are added before the result is looked at, so the part of a failed block that
        // did go out is still reported.
        sending->sent += written;
        // A transport that reports success but took only 4000 of 4096 bytes has left a hole in the
        // job, and the rest is not offered again.
        if (ok && written != static_cast<size_t>(n)) {
            sending->error = kErrorWriteFault;
            sending->message = "the port took " + std::to_string(written) + " of " + std::to_string(n) + " bytes";
            return false;
        }
        if (!ok) {
            return false;
        }
        // A cancel is noticed between blocks, so the block just written has already gone out when
        // sending stops.
        if (!RecordProgress(jobId, sending->sent)) {
            sending->cancelled = true;
            return false;
        }
    }
}

// Works until the queue has nothing deliverable and returns how many jobs it handled, failed and
// cancelled ones included. Without the lock it returns 0 at once.
uint32_t JobDelivery::Run() {
    if (lockFd_ < 0) {
        return 0;
    }
    uint32_t finished = 0;
    for (;;) {
        // Repeated each time the lock is taken again, because another delivery may have held it in
        // between and died.
        RecoverStaleJobs();
        Job job;
        while (ClaimNextJob(&job)) {
            Deliver(job);
            ++finished;
            job = Job();
        }
        // Let the lock go, then look again: a job queued after the last claim but before the unlock found the
        // lock held and started no delivery of its own, so this one takes it.
        Unlock();
        // If the lock cannot be had again, another delivery has it and takes over the waiting
        // jobs, so this one can stop.
        if (!HasDeliverableJobs() || !Lock()) {
            return finished;
        }
    }
}

} // namespace platform
