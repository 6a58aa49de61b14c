/*
 * Wraps each job of a supervised printer in a session with a service reached over a named pipe.
 * StartJob takes over the answer OpenAhead fetched, or calls Open itself, then reports the card
 * start; EndJob takes the session out of job_, and EndSession sends the later checkpoints and the
 * closing. The file lock taken in Open travels with the Session, so one copy at a time may own it.
 * The ending_ thread fills ahead_ without a mutex, so callers go through JoinEnding before they
 * touch ahead_ or replace the thread.
 */
#include "CentreLanguageMonitor.h"

#include "centrepipes/FlowNumbers.h"
#include "centrepipes/LMComMessage.h"
#include "centrepipes/LittleEndian.h"
#include "centrepipes/PipeNames.h"
#include "centrepipes/StoredPrinterId.h"
#include "platform/DebugOutput.h"
#include "platform/MachineRoot.h"
#include "platform/NamedPipe.h"
#include "platform/PipeClient.h"
#include "platform/PrinterApi.h"
#include "platform/Spooler.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace spl = platform::spooler;

namespace {

using centrepipes::kFlowLanguageMonitor;
constexpr int32_t kCommandOpen = centrepipes::kLmCommandOpenSession;
constexpr int32_t kCommandCheckpoint = centrepipes::kLmCommandCheckpoint;
constexpr int32_t kCommandClose = centrepipes::kLmCommandCloseSession;
using centrepipes::kLmCheckpointEnd;
using centrepipes::kLmCheckpointEndDoc;
using centrepipes::kLmCheckpointSe;
using centrepipes::kLmCheckpointSs;
constexpr size_t kMessageSize = centrepipes::kLmMessageSize;
constexpr uint32_t kRetryPauseMs = 250;
// How often a delivery looks again whether another delivery's session of the printer has ended.
constexpr uint32_t kLockPollMs = 10;
constexpr int kJobReadAttempts = 4; // reads of a job record that keeps growing

void Log(const std::string& text) {
    platform::OutputDebugLine("[spooler] kyvdeliver: [language monitor] " + text);
}

// Clamps at 0 because a passed deadline gives a negative count, which would wrap to a huge wait:
// -5 would become 4294967291. The cast truncates, so a last 0.9 ms already counts as 0.
uint32_t RemainingMs(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<uint32_t>(left.count()) : 0;
}

// True when the printer has jobs waiting besides the one being delivered.
bool OthersWaiting(const std::string& printer) {
    uint32_t pending = 0;
    // The current job is in the count, so 2 pending means one other waits. A failed count reads as
    // nobody waiting, and EndJob then ends the session on the calling thread.
    return spl::CountPendingJobs(printer, &pending) == platform::kErrorSuccess && pending > 1;
}

// True when the job is held (paused) in the spooler: the delivery passes it over.
bool JobHeld(const std::string& printer, uint32_t jobId) {
    const std::u16string name = platform::Utf8ToUtf16(printer);
    platform::PrinterHandle handle = nullptr;
    platform::PRINTER_DEFAULTSW defaults = {u"RAW", nullptr, platform::PRINTER_ACCESS_USE};
    if (!platform::OpenPrinterW(name.c_str(), &handle, &defaults)) {
        // An unreadable job counts as held, here and when GetJobW fails below, so NextJobOf skips
        // it.
        return true;
    }
    // The record may grow between the size query and the read (its state changing meanwhile): read it again.
    uint32_t needed = 0;
    platform::GetJobW(handle, jobId, 1, nullptr, 0, &needed);
    std::vector<uint8_t> buffer;
    bool read = false;
    for (int attempt = 0; attempt < kJobReadAttempts && needed > 0 && !read; ++attempt) {
        buffer.assign(needed, 0);
        // needed is both the size offered and the size reported back: if 200 bytes prove too few
        // and 240 are reported, the next round allocates 240. Any error but a short buffer ends
        // the loop, as more room would not help.
        read = platform::GetJobW(handle, jobId, 1, buffer.data(), needed, &needed);
        if (!read && platform::GetLastError() != platform::kErrorInsufficientBuffer) {
            break;
        }
    }
    platform::ClosePrinter(handle);
    return !read ||
           (reinterpret_cast<const platform::JOB_INFO_1W*>(buffer.data())->Status & platform::JOB_STATUS_PAUSED) != 0;
}

// The job the printer's delivery takes next: its oldest queued job that is not held; 0 when there is none or
// the printer itself holds its jobs (paused or working offline).
uint32_t NextJobOf(const std::string& printer) {
    spl::PrinterRecord record;
    if (spl::GetPrinterRecord(printer, &record) != platform::kErrorSuccess ||
        (record.status & spl::kStatusPaused) != 0 || (record.attributes & spl::kAttributeWorkOffline) != 0) {
        return 0;
    }
    std::vector<spl::JobRecord> jobs;
    if (spl::EnumJobRecords(printer, &jobs) != platform::kErrorSuccess) {
        return 0;
    }
    for (const spl::JobRecord& job : jobs) {
        // The first match in the order EnumJobRecords returns wins. The state is tested first, so
        // JobHeld opens a printer handle only for queued jobs.
        if (job.state == spl::JobState::Queued && !JobHeld(printer, job.id)) {
            return job.id;
        }
    }
    return 0;
}

} // namespace

CentreLanguageMonitor::~CentreLanguageMonitor() {
    // The thread uses this object and may still be filling ahead_, so it is joined before
    // CloseAhead looks there; destroying a joinable std::thread would also terminate the process.
    JoinEnding();
    CloseAhead();
    UnlockSession(&job_.lockFd);
}

void CentreLanguageMonitor::OpenAhead(const std::string& printer) {
    JoinEnding();
    CloseAhead();
    const uint32_t next = NextJobOf(printer);
    Session on;
    on.pipe = next != 0 ? BrokerPipeOf(printer) : std::string();
    if (on.pipe.empty()) {
        return;
    }
    try {
        ending_ = std::thread([this, on, next]() mutable {
            // The thread works on its own copy of the Session and publishes to ahead_ once the
            // outcome is known. A refused or unreached outcome is stored too, so StartJob acts on
            // it without asking again for the same job.
            const Opening outcome = Open(&on, next);
            ahead_.jobId = next;
            ahead_.session = on;
            ahead_.outcome = outcome;
        });
    } catch (const std::system_error&) {
        // No thread: the job's session is asked for when its bytes are ready, as for the jobs after it.
    }
}

void CentreLanguageMonitor::CloseAhead() {
    // Emptying ahead_ first leaves this copy as the owner of the lock descriptor, so a repeated
    // call finds nothing to close.
    Ahead ahead = ahead_;
    ahead_ = Ahead();
    if (ahead.session.connected) {
        int32_t result = 0;
        int32_t session = -1;
        if (!Exchange(ahead.session, kCommandClose, 0, ahead.jobId, &result, &session) || result == 0) {
            Log("the session of job " + std::to_string(ahead.jobId) + " did not close");
        }
    }
    UnlockSession(&ahead.session.lockFd);
}

CentreLanguageMonitor::Opening CentreLanguageMonitor::Open(Session* on, uint32_t jobId) {
    // The lock comes before the request, so that a session held by another process ends first. A
    // -1 from LockSession does not stop the opening.
    on->lockFd = LockSession(on->pipe);
    int32_t result = 0;
    int32_t session = -1;
    if (!Exchange(*on, kCommandOpen, 0, jobId, &result, &session)) {
        UnlockSession(&on->lockFd);
        return Opening::kUnreached;
    }
    if (result == 0) {
        UnlockSession(&on->lockFd);
        return Opening::kRefused;
    }
    on->connected = true;
    on->session = session;
    return Opening::kOpened;
}

void CentreLanguageMonitor::JoinEnding() {
    if (ending_.joinable()) {
        ending_.join();
    }
}

int CentreLanguageMonitor::LockSession(const std::string& pipe) {
    const std::string id = pipe.substr(
        pipe.find(centrepipes::kExtComPipePrefix) == 0 ? std::string(centrepipes::kExtComPipePrefix).size() : 0);
    const std::string path = platform::RunSubfolder("lock") + "/centre-session-" + id + ".lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
    if (fd < 0) {
        Log("cannot open the session lock " + path + ": " + std::strerror(errno));
        return -1;
    }
    platform::ShareMachineFile(fd);
    // Zero l_start and l_len cover the whole file, and F_OFD_SETLK demands l_pid 0. Such a lock
    // belongs to the open file description, not the process: it can pass between threads, and it
    // conflicts with a second descriptor opened in this same process.
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // The limit is answerMs, not connectMs, because the holder may itself be waiting that long for
    // an answer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits_.answerMs);
    while (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        if ((errno != EAGAIN && errno != EACCES && errno != EINTR) || RemainingMs(deadline) == 0) {
            Log("the session lock " + path + " was not obtained: " + std::strerror(errno));
            ::close(fd);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kLockPollMs));
    }
    return fd;
}

void CentreLanguageMonitor::UnlockSession(int* fd) {
    if (*fd >= 0) {
        ::close(*fd); // lets the open-file-description lock go
        *fd = -1;
    }
}

std::string CentreLanguageMonitor::BrokerPipeOf(const std::string& printer) {
    spl::PrinterRecord record;
    if (spl::GetPrinterRecord(printer, &record) != platform::kErrorSuccess ||
        (record.attributes & spl::kAttributeEnableBidi) == 0) {
        return "";
    }
    spl::PrinterDataValue value;
    const uint32_t error = spl::GetPrinterDataValue(printer, "DsUser", "PrinterID", &value);
    const centrepipes::StoredPrinterId stored = centrepipes::DecodeStoredPrinterId(
        error, value.type, value.data.data(), static_cast<uint32_t>(value.data.size()));
    // The ID is 40 UTF-16 hexadecimal digits and a terminator; anything else is not the centre's.
    if (!stored.IsHexadecimalId()) {
        return "";
    }
    return centrepipes::kExtComPipePrefix + std::string(stored.text.begin(), stored.text.end());
}

bool CentreLanguageMonitor::Exchange(const Session& on, int32_t command, int32_t checkpoint, uint32_t jobId,
                                     int32_t* result, int32_t* session) {
    const std::string& pipe = on.pipe;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits_.connectMs);
    std::unique_ptr<platform::PipeClient> client;
    while (true) {
        uint32_t error = platform::kErrorSuccess;
        // At least 1 ms is passed, so even a connectMs of 0 gets one real try before the check
        // below ends the loop.
        client = platform::PipeClient::Open(pipe, std::max<uint32_t>(RemainingMs(deadline), 1), &error);
        if (client || RemainingMs(deadline) == 0) {
            break;
        }
        if (error == platform::kErrorPipeBusy) {
            platform::WaitNamedPipe(pipe, RemainingMs(deadline));
        } else if (error == platform::kErrorFileNotFound) {
            // An absent pipe may still appear, so it is tried again: 3000 ms allow about 12 pauses
            // of 250, and with 100 ms left the pause is cut to 100.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(kRetryPauseMs, RemainingMs(deadline))));
        } else {
            Log("cannot open " + pipe + " (" + std::to_string(error) + ")");
            return false;
        }
    }
    if (!client) {
        Log("no answer on " + pipe);
        return false;
    }
    if (!client->SetReadMode(platform::PipeReadMode::Message)) {
        Log("cannot read messages on " + pipe);
        return false;
    }
    const auto flow = centrepipes::Le32Bytes(kFlowLanguageMonitor);
    centrepipes::LMComMessage request;
    request.command = command;
    request.checkpoint = checkpoint;
    request.session = on.session;
    request.jobId = jobId;
    uint8_t bytes[kMessageSize] = {};
    request.Encode(bytes);
    size_t moved = 0;
    // The flow number goes out as a write of its own before the message, and a short write counts
    // as a failure. Each write gets the full connectMs, not what is left of the deadline.
    if (!client->Write(flow.data(), flow.size(), &moved, limits_.connectMs) || moved != flow.size() ||
        !client->Write(bytes, kMessageSize, &moved, limits_.connectMs) || moved != kMessageSize) {
        Log("cannot send on " + pipe);
        return false;
    }
    uint8_t answer[kMessageSize] = {};
    if (!client->Read(answer, kMessageSize, &moved, limits_.answerMs) || moved != kMessageSize) {
        Log("no answer read on " + pipe);
        return false;
    }
    const centrepipes::LMComMessage reply = centrepipes::LMComMessage::Decode(answer);
    *result = reply.result;
    *session = reply.session;
    return true;
}

bool CentreLanguageMonitor::StartJob(const spl::JobRecord& job, platform::IJobTransport*, uint32_t* error,
                                     std::string* message) {
    // The previous job's session ends first (or this one's opening, asked for ahead, comes to its answer).
    JoinEnding();
    // If job_ still holds a lock, Open below would wait for it up to answerMs, as two descriptors
    // of one process conflict.
    UnlockSession(&job_.lockFd);
    job_ = Session();
    Opening outcome = Opening::kUnreached;
    if (ahead_.jobId != 0 && ahead_.jobId == job.id) {
        job_ = ahead_.session;
        outcome = ahead_.outcome;
        // The descriptor now belongs to job_; a copy left in ahead_ would let CloseAhead close it
        // a second time.
        ahead_ = Ahead();
    } else {
        CloseAhead();
        job_.pipe = BrokerPipeOf(job.printer);
        if (job_.pipe.empty()) {
            return true;
        }
        outcome = Open(&job_, job.id);
    }
    if (outcome == Opening::kUnreached) {
        Log("job " + std::to_string(job.id) + " goes on without the centre service");
        return true;
    }
    if (outcome == Opening::kRefused) {
        *error = platform::kErrorPrintCancelled;
        *message = "the centre service refused the job";
        return false;
    }
    int32_t result = 0;
    int32_t session = -1;
    // Only an answered 0 cancels the job; when the exchange fails, the job goes on with its
    // session still open in job_.
    if (Exchange(job_, kCommandCheckpoint, kLmCheckpointSs, job.id, &result, &session) && result == 0) {
        *error = platform::kErrorPrintCancelled;
        *message = "the centre service cancelled the job at the card start";
        return false;
    }
    return true;
}

void CentreLanguageMonitor::EndJob(const spl::JobRecord& job, platform::IJobTransport*, bool succeeded) {
    JoinEnding(); // StartJob has joined it already; a thread that still ran would end the process when replaced
    // Takes the session and its lock out of job_, so that neither StartJob nor the destructor
    // releases a lock the ending still needs.
    Session ended = job_;
    job_ = Session();
    if (!ended.connected) {
        UnlockSession(&ended.lockFd);
        return;
    }
    if (OthersWaiting(job.printer)) {
        try {
            ending_ = std::thread([this, ended, id = job.id, succeeded] { EndSession(ended, id, succeeded); });
            return;
        } catch (const std::system_error&) {
            // No thread: the session ends here, as for the printer's last job.
        }
    }
    EndSession(ended, job.id, succeeded);
}

void CentreLanguageMonitor::EndSession(Session ended, uint32_t jobId, bool succeeded) {
    int32_t result = 1;
    int32_t session = -1;
    if (succeeded) {
        // An unanswered checkpoint does not hold back the next one, but an answered 0 skips the
        // rest. With the default limits an absent pipe costs up to 3000 ms per exchange, so about
        // 12 s for three checkpoints and the closing.
        for (int32_t checkpoint : {kLmCheckpointSe, kLmCheckpointEndDoc, kLmCheckpointEnd}) {
            if (!Exchange(ended, kCommandCheckpoint, checkpoint, jobId, &result, &session)) {
                Log("checkpoint " + std::to_string(checkpoint) + " of job " + std::to_string(jobId) +
                    " was not answered");
            } else if (result == 0) {
                Log("job " + std::to_string(jobId) + " stopped by the centre service at checkpoint " +
                    std::to_string(checkpoint));
                break;
            }
        }
    }
    // Sent for failed and stopped jobs as well, so that their sessions do not stay open. The lock
    // goes last, as another delivery may open its session the moment it is free.
    if (!Exchange(ended, kCommandClose, 0, jobId, &result, &session) || result == 0) {
        Log("the session of job " + std::to_string(jobId) + " did not close");
    }
    UnlockSession(&ended.lockFd);
}
