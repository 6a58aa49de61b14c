// Documents and jobs on open handles.
#include "ApiSupport.h"

#include "platform/Security.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace platform {

using namespace spooler;
using api::Fail;
using api::In;
using api::PackInto;
using api::Succeed;

namespace {

// Reads the wall clock, not a steady one, because FillJob2 subtracts a job row's startedMs from
// the result and both must count from the same epoch.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Ends the document on the handle: queue it (endDoc) or delete it (abort). The caller holds state.mutex.
uint32_t EndDocument(PrinterHandleState& state, bool abort) {
    // Job ids are nonzero while a document is open, so zero means there is nothing to end. A
    // second EndDocPrinter or AbortPrinter on the same handle stops here.
    if (state.jobId == 0) {
        return ERROR_SPL_NO_STARTDOC;
    }
    uint32_t jobId = state.jobId;
    // The job id and the sticky write error are copied out first because the handle is reset below
    // before either is used.
    uint32_t failure = state.writeError;
    if (state.spoolFd >= 0) {
        // A close can be the first place where a delayed write failure shows up, so its result
        // counts as a write error. An earlier error is kept, since that one explains the gap.
        if (::close(state.spoolFd) != 0 && failure == kErrorSuccess) {
            failure = detail::SpoolFileError(errno);
        }
        state.spoolFd = -1;
    }
    // The handle is cleared before the job is queued or abandoned. Whatever comes of that, the
    // handle holds no document afterwards and StartDoc can be called on it again.
    state.jobId = 0;
    state.inPage = false;
    state.writeError = kErrorSuccess;
    if (abort || failure != kErrorSuccess) {
        // A document that lacks some of its bytes is never queued.
        detail::AbandonJob(jobId, kJobTypeRaw);
        // An abort reports success even after a failed write, because the caller wanted the
        // document gone anyway. A normal end reports the failure that cost the document.
        return abort ? kErrorSuccess : failure;
    }
    return detail::QueueJob(jobId, state.written, state.pages);
}

// Opens a document on the handle and returns its job id, or 0 on failure. The job row and the open
// spool file are both obtained before any handle field changes, so a failed start leaves the
// handle without a document.
template <bool Wide> uint32_t StartDoc(PrinterHandle hPrinter, uint32_t level, const uint8_t* pDocInfo) {
    using Info = typename std::conditional<Wide, DOC_INFO_1W, DOC_INFO_1A>::type;
    auto state = PrinterHandleTable::Instance().Find(hPrinter);
    if (!state) {
        return 0;
    }
    // Level 1 is the one layout read here; the memcpy below relies on this test.
    if (level != 1) {
        Fail(kErrorInvalidLevel);
        return 0;
    }
    if (pDocInfo == nullptr) {
        Fail(kErrorInvalidParameter);
        return 0;
    }
    Info info;
    // The caller passes plain bytes that need not be aligned for the structure, so they are copied
    // rather than cast. The pointers inside still refer to the caller's strings.
    std::memcpy(&info, pDocInfo, sizeof(info));
    std::lock_guard<std::mutex> lock(state->mutex);
    // One handle carries one document at a time. The test is made under the lock, which is held
    // until jobId is set, so two threads cannot both start one.
    if (state->jobId != 0) {
        Fail(kErrorInvalidPrinterState);
        return 0;
    }
    if (info.pOutputFile != nullptr && info.pOutputFile[0] != 0) {
        // Printing to a file is what a printer on a port of the local monitor does.
        Fail(kErrorNotSupported);
        return 0;
    }
    // A null or empty datatype falls back to the one kept on the handle. That default must pass
    // the RAW test below as well, so a handle opened with another type has to name RAW here.
    std::string datatype = info.pDatatype != nullptr && info.pDatatype[0] != 0 ? In(info.pDatatype) : state->datatype;
    if (!EqualsNoCase(datatype, kJobTypeRaw)) {
        Fail(kErrorInvalidDatatype); // page jobs come from the drawing side, not from written bytes
        return 0;
    }
    PrinterRecord printer;
    uint32_t error = api::PrinterOf(*state, &printer);
    if (error != kErrorSuccess) {
        Fail(error);
        return 0;
    }
    uint32_t jobId = 0;
    // The row is created with the printer's current name and the handle's device settings; the id
    // it yields also determines the spool path opened next.
    error = detail::CreateJob(printer.name, In(info.pDocName), kJobTypeRaw, state->devMode, &jobId, nullptr);
    if (error != kErrorSuccess) {
        Fail(error);
        return 0;
    }
    // There is no O_CREAT, so the spool file must already exist once CreateJob has returned.
    // O_CLOEXEC keeps the descriptor out of programs started by this process.
    int fd = ::open(JobSpoolPath(jobId, kJobTypeRaw).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        error = detail::SpoolFileError(errno);
        // The job already exists at this point, so it has to be abandoned; otherwise it would stay
        // behind as a document that nobody writes. The errno value is converted first, before this
        // call can change it.
        detail::AbandonJob(jobId, kJobTypeRaw);
        Fail(error);
        return 0;
    }
    // From here a nonzero jobId marks the document as open for the page, write and end calls. The
    // counters and the sticky error start afresh so that nothing carries over from the handle's
    // previous document.
    state->jobId = jobId;
    state->spoolFd = fd;
    state->writeError = kErrorSuccess;
    state->written = 0;
    state->pages = 0;
    state->inPage = false;
    Succeed();
    return jobId;
}

// A job row's state, or nullopt-like false when the row is gone.
bool JobState_(uint32_t jobId, JobState* state) {
    // Any failure to read the row gives false, not just a missing row, and state is then left
    // untouched.
    JobRecord record;
    if (GetJobRecord(jobId, &record) != kErrorSuccess) {
        return false;
    }
    *state = record.state;
    return true;
}

// Converts whole seconds since the epoch to UTC calendar fields, which is why the milliseconds are
// always 0. For example, 86400 becomes 2 January 1970 with wDayOfWeek 5, a Friday, as Sunday
// counts as 0.
void ToSystemTime(int64_t seconds, SYSTEMTIME* out) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc = {};
    gmtime_r(&t, &utc);
    // The tm structure counts years from 1900 and months from 0, so 70 and 0 become 1970 and 1.
    out->wYear = static_cast<uint16_t>(utc.tm_year + 1900);
    out->wMonth = static_cast<uint16_t>(utc.tm_mon + 1);
    out->wDayOfWeek = static_cast<uint16_t>(utc.tm_wday);
    out->wDay = static_cast<uint16_t>(utc.tm_mday);
    out->wHour = static_cast<uint16_t>(utc.tm_hour);
    out->wMinute = static_cast<uint16_t>(utc.tm_min);
    out->wSecond = static_cast<uint16_t>(utc.tm_sec);
    out->wMilliseconds = 0;
}

// What the job API reports for a job: its row plus what the row alone does not say.
struct JobView {
    detail::JobRow row;
    PrinterRecord printer;
};

// An empty result means that the status bits say enough; both fill functions turn it into a null
// pStatus.
std::string StatusText(const JobRecord& job) {
    if (job.state == JobState::Error) {
        return job.message.empty() ? std::string("Error") : "Error: " + job.message;
    }
    if (job.state == JobState::Printed) {
        return "Printed";
    }
    return std::string();
}

// Fills the level 1 record in either character width. The strings go through the packer and the
// record holds pointers to them, so the record is put in its slot only after this returns.
template <class C, class Info> void FillJob1(RecordPacker& p, const JobView& v, Info* info) {
    const JobRecord& j = v.row.record;
    info->JobId = j.id;
    info->pPrinterName = p.Str<C>(j.printer);
    info->pMachineName = p.Str<C>(j.machine);
    info->pUserName = p.Str<C>(j.user);
    info->pDocument = p.Str<C>(j.document);
    info->pDatatype = p.Str<C>(j.datatype);
    std::string status = StatusText(j);
    info->pStatus = status.empty() ? nullptr : p.Str<C>(status);
    // Pausing is a flag beside the state, not a state of its own, so its bit is added to whatever
    // the state gives.
    info->Status = JobStatusBits(j.state) | (v.row.paused ? JOB_STATUS_PAUSED : 0);
    info->Priority = 1;
    info->Position = j.position;
    info->TotalPages = j.totalPages;
    info->PagesPrinted = j.pagesPrinted;
    ToSystemTime(j.submitted, &info->Submitted);
}

// Level 2 exists only in the wide form, hence the fixed char16_t. It needs the printer record too,
// for the driver and print processor, which the job row does not hold.
void FillJob2(RecordPacker& p, const JobView& v, JOB_INFO_2W* info) {
    const JobRecord& j = v.row.record;
    info->JobId = j.id;
    info->pPrinterName = p.Str<char16_t>(j.printer);
    info->pMachineName = p.Str<char16_t>(j.machine);
    info->pUserName = p.Str<char16_t>(j.user);
    info->pDocument = p.Str<char16_t>(j.document);
    info->pNotifyName = p.Str<char16_t>(j.user);
    info->pDatatype = p.Str<char16_t>(j.datatype);
    info->pPrintProcessor = p.Str<char16_t>(v.printer.printProcessor);
    info->pParameters = p.Str<char16_t>(std::string());
    info->pDriverName = p.Str<char16_t>(v.printer.driver);
    DevMode devMode;
    // Stored settings that are missing or cannot be parsed give a null pointer rather than failing
    // the whole query.
    info->pDevMode = !v.row.devMode.empty() && ParseDevMode(v.row.devMode, &devMode) ? p.PutDevMode(devMode) : nullptr;
    std::string status = StatusText(j);
    info->pStatus = status.empty() ? nullptr : p.Str<char16_t>(status);
    info->pSecurityDescriptor = nullptr;
    info->Status = JobStatusBits(j.state) | (v.row.paused ? JOB_STATUS_PAUSED : 0);
    info->Priority = 1;
    info->Position = j.position;
    info->StartTime = 0;
    info->UntilTime = 0;
    info->TotalPages = j.totalPages;
    // The field has 32 bits while the stored size can be larger, so it is capped instead of
    // wrapped: a job of 5368709120 bytes reports 4294967295.
    info->Size = j.size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(j.size);
    ToSystemTime(j.submitted, &info->Submitted);
    const int64_t started = v.row.startedMs;
    // A job with no finish time is measured up to now, so its time grows with each query until it
    // ends.
    const int64_t end = v.row.finishedMs != 0 ? v.row.finishedMs : NowMs();
    // A start of 1000 and an end of 4500 give 3500 milliseconds. A job that has not started, or
    // whose end is not after its start because the clock was set back, gives 0 instead of a huge
    // unsigned number.
    info->Time = started != 0 && end > started ? static_cast<uint32_t>(end - started) : 0;
    info->PagesPrinted = j.pagesPrinted;
}

// Reads the job first because its row names the printer to load. A row whose printer cannot be
// found makes the whole call fail, which GetJobImpl turns into an invalid parameter.
uint32_t LoadJobView(sqlite3* db, uint32_t jobId, JobView* view) {
    uint32_t error = detail::JobStore(db).Read(jobId, &view->row);
    if (error != kErrorSuccess) {
        return error;
    }
    return detail::PrinterById(db, view->row.printerId, &view->printer);
}

// The views of the printer's jobs from the first one on, in queue order, at most count of them; none when
// the printer is gone.
uint32_t LoadJobViews(sqlite3* db, int64_t printerId, uint32_t first, uint32_t count, std::vector<JobView>* views) {
    std::vector<detail::JobRow> rows;
    uint32_t error = detail::JobStore(db).List(printerId, &rows);
    if (error != kErrorSuccess) {
        return error;
    }
    PrinterRecord printer;
    if (detail::PrinterById(db, printerId, &printer) != kErrorSuccess) {
        return kErrorSuccess;
    }
    // The first index counts from zero and is a place in the list, not a job id. With 5 rows,
    // first 3 and count 10, the rows at 3 and 4 are returned; a first index of 5 or more gives
    // none.
    for (size_t i = first; i < rows.size() && views->size() < count; ++i) {
        views->push_back(JobView{std::move(rows[i]), printer});
    }
    return kErrorSuccess;
}

// Packs one record into the slot at index. Everything but level 1 is treated as wide level 2, so
// callers must have had a nonzero size from JobRecordSize for the same level and width.
template <bool Wide> void FillJob(RecordPacker& p, size_t index, uint32_t level, const JobView& view) {
    using C = typename std::conditional<Wide, char16_t, char>::type;
    if (level == 1) {
        typename std::conditional<Wide, JOB_INFO_1W, JOB_INFO_1A>::type info{};
        FillJob1<C>(p, view, &info);
        p.PutRecord(index, info);
    } else {
        JOB_INFO_2W info{};
        FillJob2(p, view, &info);
        p.PutRecord(index, info);
    }
}

// Gives the size of one record without its strings, and doubles as the level check: 0 means that
// this level does not exist in this character width. Level 2 is therefore refused for the narrow
// calls.
size_t JobRecordSize(uint32_t level, bool wide) {
    if (level == 1) {
        return wide ? sizeof(JOB_INFO_1W) : sizeof(JOB_INFO_1A);
    }
    if (level == 2 && wide) {
        return sizeof(JOB_INFO_2W);
    }
    return 0;
}

// Reads the job in full before packing, so the lambda works on a finished view and needs no
// database access of its own.
template <bool Wide>
bool GetJobImpl(PrinterHandle hPrinter, uint32_t jobId, uint32_t level, uint8_t* buffer, uint32_t cbBuf,
                uint32_t* pcbNeeded) {
    auto state = PrinterHandleTable::Instance().Find(hPrinter);
    if (!state) {
        return false;
    }
    if (pcbNeeded == nullptr) {
        return Fail(kErrorInvalidParameter);
    }
    size_t fixed = JobRecordSize(level, Wide);
    if (fixed == 0) {
        return Fail(kErrorInvalidLevel);
    }
    uint32_t error = kErrorSuccess;
    sqlite3* db = detail::Db(&error);
    if (db == nullptr) {
        return Fail(error);
    }
    JobView view;
    error = LoadJobView(db, jobId, &view);
    // A job of another printer is answered exactly like an unknown id, so a handle shows the jobs
    // of its own printer alone.
    if (error != kErrorSuccess || view.row.printerId != state->printerId) {
        // A job whose printer record is gone also counts as not found. Other errors, such as a
        // failing database, are passed on as they are.
        return Fail(error == kErrorSuccess || error == kErrorInvalidPrinterName ? kErrorInvalidParameter : error);
    }
    return PackInto(buffer, cbBuf, pcbNeeded, fixed, [&](RecordPacker& p) { FillJob<Wide>(p, 0, level, view); });
}

// Lists the jobs of the handle's printer from firstJob on. An empty range is not an error: it goes
// through packing with no records and returns 0 of them.
template <bool Wide>
bool EnumJobsImpl(PrinterHandle hPrinter, uint32_t firstJob, uint32_t noJobs, uint32_t level, uint8_t* buffer,
                  uint32_t cbBuf, uint32_t* pcbNeeded, uint32_t* pcReturned) {
    auto state = PrinterHandleTable::Instance().Find(hPrinter);
    if (!state) {
        return false;
    }
    if (pcbNeeded == nullptr || pcReturned == nullptr) {
        return Fail(kErrorInvalidParameter);
    }
    *pcReturned = 0;
    size_t fixed = JobRecordSize(level, Wide);
    if (fixed == 0) {
        return Fail(kErrorInvalidLevel);
    }
    uint32_t error = kErrorSuccess;
    sqlite3* db = detail::Db(&error);
    if (db == nullptr) {
        return Fail(error);
    }
    std::vector<JobView> views;
    error = LoadJobViews(db, state->printerId, firstJob, noJobs, &views);
    if (error != kErrorSuccess) {
        return Fail(error);
    }
    // The fixed part covers one record for each view, placed by index; the text and device
    // settings come on top of it through the packer.
    bool ok = PackInto(buffer, cbBuf, pcbNeeded, fixed * views.size(), [&](RecordPacker& p) {
        for (size_t i = 0; i < views.size(); ++i) {
            FillJob<Wide>(p, i, level, views[i]);
        }
    });
    // The count stays 0 unless packing succeeded, so a caller with too small a buffer never reads
    // records that are not there.
    if (ok) {
        *pcReturned = static_cast<uint32_t>(views.size());
    }
    return ok;
}

// Carries out a control command on one job of the handle's printer. Level 0 alone is accepted,
// because the callers drop the job structure and no field of it could be applied.
bool SetJobImpl(PrinterHandle hPrinter, uint32_t jobId, uint32_t level, uint32_t command) {
    auto state = PrinterHandleTable::Instance().Find(hPrinter);
    if (!state) {
        return false;
    }
    if (level != 0) {
        return Fail(kErrorInvalidLevel);
    }
    uint32_t error = kErrorSuccess;
    sqlite3* db = detail::Db(&error);
    if (db == nullptr) {
        return Fail(error);
    }
    detail::JobRow row;
    error = detail::JobStore(db).Read(jobId, &row);
    // As in GetJobImpl, a job of another printer is treated as unknown, and this comes before the
    // access test, so the right to administer this printer does not reach jobs elsewhere.
    if (error != kErrorSuccess || row.printerId != state->printerId) {
        return Fail(kErrorInvalidParameter);
    }
    // Controlling a job is for administrators and for the job's owner.
    bool owner = row.ownerUid == static_cast<int64_t>(::getuid());
    if (!state->CanAdminister() && !owner) {
        return Fail(kErrorAccessDenied);
    }
    switch (command) {
    case JOB_CONTROL_CANCEL:
    case JOB_CONTROL_DELETE:
        // The right to do this was settled above, so the call used here is the one without a check
        // of its own. Cancel and delete are the same action.
        error = detail::CancelJobUnchecked(jobId);
        return error == kErrorSuccess ? Succeed() : Fail(error);
    case JOB_CONTROL_PAUSE:
    case JOB_CONTROL_RESUME: {
        error = detail::Transact(
            [&](sqlite3* tdb) { return detail::JobStore(tdb).SetPaused(jobId, command == JOB_CONTROL_PAUSE); });
        // Only a resume can make a job deliverable, so a pause starts nothing. The kick waits
        // until the transaction has succeeded, so that a delivery looking at the queue finds the
        // job released.
        if (error == kErrorSuccess && command == JOB_CONTROL_RESUME) {
            KickDelivery(row.record.printer);
        }
        return error == kErrorSuccess ? Succeed() : Fail(error);
    }
    case JOB_CONTROL_RESTART: {
        // A failed job still has its data and goes back to the queue; other states have nothing to restart.
        if (row.record.state != JobState::Error) {
            return Fail(kErrorInvalidParameter);
        }
        error = detail::Transact([&](sqlite3* tdb) { return detail::JobStore(tdb).Restart(jobId); });
        // The kick follows the successful transaction for the same reason as with resume.
        if (error == kErrorSuccess) {
            KickDelivery(row.record.printer);
        }
        return error == kErrorSuccess ? Succeed() : Fail(error);
    }
    default:
        return Fail(kErrorInvalidParameter);
    }
}

} // namespace

// Removes the handle from the table first, so new calls can no longer find it, then takes the
// mutex to wait for a call that is already at work on the document.
bool ClosePrinter(PrinterHandle hPrinter) {
    auto state = PrinterHandleTable::Instance().Remove(hPrinter);
    if (!state) {
        return false;
    }
    std::lock_guard<std::mutex> lock(state->mutex);
    if (state->jobId != 0) {
        // A document still open is ended as by EndDocPrinter, so it is queued and not thrown away.
        // The close succeeds whatever the outcome.
        EndDocument(*state, false);
    }
    return Succeed();
}

uint32_t StartDocPrinterW(PrinterHandle hPrinter, uint32_t Level, const uint8_t* pDocInfo) {
    return StartDoc<true>(hPrinter, Level, pDocInfo);
}

uint32_t StartDocPrinterA(PrinterHandle hPrinter, uint32_t Level, const uint8_t* pDocInfo) {
    return StartDoc<false>(hPrinter, Level, pDocInfo);
}

// Counts a page when one is opened. A repeated start without an end between them is accepted but
// counts once: start, start, end, start gives 2 pages, the total that EndDocument hands to the
// queue.
bool StartPagePrinter(PrinterHandle hPrinter) {
    auto state = PrinterHandleTable::Instance().Find(hPrinter);
    if (!state) {
        return false;
    }
    std::lock_guard<std::mutex> lock(state->mutex);
    if (state->jobId == 0) {
        return Fail(ERROR_SPL_NO_STARTDOC);
    }
    if (!state->inPage) {
        state->inPage = true;
        ++state->pages;
    }
    return Succeed();
}

// Succeeds even when no page is open, as long as there is a document. The page count does not
// change here.
bool EndPagePrinter(PrinterHandle hPrinter) {
    auto state = PrinterHandleTable::Instance().Find(hPrinter);
    if (!state) {
        return false;
    }
    std::lock_guard<std::mutex> lock(state->mutex);
    if (state->jobId == 0) {
        return Fail(ERROR_SPL_NO_STARTDOC);
    }
    state->inPage = false;
    return Succeed();
}

// Appends the bytes to the spool file. The mutex is held for the whole write, so buffers from two
// threads on one handle are not mixed. A zero length, even with a null buffer, succeeds with 0
// written if the document is in order.
bool WritePrinter(PrinterHandle hPrinter, const void* pBuf, uint32_t cbBuf, uint32_t* pcWritten) {
    auto state = PrinterHandleTable::Instance().Find(hPrinter);
    if (!state) {
        return false;
    }
    if (pcWritten == nullptr || (pBuf == nullptr && cbBuf != 0)) {
        return Fail(kErrorInvalidParameter);
    }
    *pcWritten = 0;
    std::lock_guard<std::mutex> lock(state->mutex);
    if (state->jobId == 0) {
        return Fail(ERROR_SPL_NO_STARTDOC);
    }
    JobState jobState = JobState::Spooling;
    // The row is read again on each call because the job can be cancelled through another handle
    // or process. A row that is gone or cannot be read also ends the writing.
    if (!JobState_(state->jobId, &jobState) || jobState == JobState::Deleting) {
        return Fail(kErrorPrintCancelled);
    }
    if (state->writeError != kErrorSuccess) {
        return Fail(state->writeError); // bytes after a gap would make a document that was never sent
    }
    const uint8_t* data = static_cast<const uint8_t*>(pBuf);
    uint32_t done = 0;
    // A write may take less than it was given, so the rest is offered again: if 4096 of 10000
    // bytes are taken, the next call starts at offset 4096 with 5904 left.
    while (done < cbBuf) {
        ssize_t n = ::write(state->spoolFd, data + done, cbBuf - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write that takes nothing without an error is treated as a full disk; trying again
        // could loop forever.
        if (n <= 0) {
            *pcWritten = done;
            state->written += done;
            // The error stays on the handle, so later writes fail at once with the same code and
            // EndDocument abandons the job instead of queueing it.
            state->writeError = detail::SpoolFileError(n < 0 ? errno : ENOSPC);
            return Fail(state->writeError);
        }
        done += static_cast<uint32_t>(n);
    }
    state->written += done;
    *pcWritten = done;
    return Succeed();
}

// Success means that the document was complete and queued; an earlier write error is returned here
// once more, and the handle is free again either way.
bool EndDocPrinter(PrinterHandle hPrinter) {
    auto state = PrinterHandleTable::Instance().Find(hPrinter);
    if (!state) {
        return false;
    }
    std::lock_guard<std::mutex> lock(state->mutex);
    uint32_t error = EndDocument(*state, false);
    return error == kErrorSuccess ? Succeed() : Fail(error);
}

// Discards the open document. It fails only when there is none, since EndDocument reports success
// for an abort.
bool AbortPrinter(PrinterHandle hPrinter) {
    auto state = PrinterHandleTable::Instance().Find(hPrinter);
    if (!state) {
        return false;
    }
    std::lock_guard<std::mutex> lock(state->mutex);
    uint32_t error = EndDocument(*state, true);
    return error == kErrorSuccess ? Succeed() : Fail(error);
}

bool GetJobW(PrinterHandle hPrinter, uint32_t JobId, uint32_t Level, uint8_t* pJob, uint32_t cbBuf,
             uint32_t* pcbNeeded) {
    return GetJobImpl<true>(hPrinter, JobId, Level, pJob, cbBuf, pcbNeeded);
}

bool GetJobA(PrinterHandle hPrinter, uint32_t JobId, uint32_t Level, uint8_t* pJob, uint32_t cbBuf,
             uint32_t* pcbNeeded) {
    return GetJobImpl<false>(hPrinter, JobId, Level, pJob, cbBuf, pcbNeeded);
}

// The job structure is ignored and no text crosses this call, so the wide and narrow versions do
// the same work.
bool SetJobW(PrinterHandle hPrinter, uint32_t JobId, uint32_t Level, uint8_t* /*pJob*/, uint32_t Command) {
    return SetJobImpl(hPrinter, JobId, Level, Command);
}

bool SetJobA(PrinterHandle hPrinter, uint32_t JobId, uint32_t Level, uint8_t* /*pJob*/, uint32_t Command) {
    return SetJobImpl(hPrinter, JobId, Level, Command);
}

bool EnumJobsW(PrinterHandle hPrinter, uint32_t FirstJob, uint32_t NoJobs, uint32_t Level, uint8_t* pJob,
               uint32_t cbBuf, uint32_t* pcbNeeded, uint32_t* pcReturned) {
    return EnumJobsImpl<true>(hPrinter, FirstJob, NoJobs, Level, pJob, cbBuf, pcbNeeded, pcReturned);
}

bool EnumJobsA(PrinterHandle hPrinter, uint32_t FirstJob, uint32_t NoJobs, uint32_t Level, uint8_t* pJob,
               uint32_t cbBuf, uint32_t* pcbNeeded, uint32_t* pcReturned) {
    return EnumJobsImpl<false>(hPrinter, FirstJob, NoJobs, Level, pJob, cbBuf, pcbNeeded, pcReturned);
}

} // namespace platform
