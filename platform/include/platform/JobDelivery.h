#pragma once
// A printer's delivery: the one process (at a time) that sends the printer's queued jobs to its port, oldest
// first, and records each outcome in the job's row: printed only when every byte was taken by the port,
// error (with the platform error and a message) otherwise. The spooler starts the delivery program when a
// job is queued or the printer comes online; the program runs a JobDelivery and ends when nothing is left.
//
// Page jobs are first turned into the job stream by the filter program of the printer's driver (an argument
// vector, never a shell; killed after the driver's time-out). A job cancelled while it is delivered stops
// between two blocks and is removed. A job that a crashed delivery left "printing" is marked error, never
// sent twice.
#include "platform/IJobTransport.h"
#include "platform/ILanguageMonitor.h"
#include "platform/Spooler.h"

#include <cstdint>
#include <string>

namespace platform {

class JobDelivery {
public:
    // The transports (and the language monitor, may be null) are borrowed and must outlive the delivery.
    JobDelivery(std::string printer, IJobTransportFactory* transports, ILanguageMonitor* monitor = nullptr);
    ~JobDelivery();
    JobDelivery(const JobDelivery&) = delete;
    JobDelivery& operator=(const JobDelivery&) = delete;

    // Takes the printer's delivery lock (<root>/run/lock/). False when the printer is unknown, the lock cannot
    // be made, or another delivery holds it (then that one delivers; nothing is wrong).
    bool Initialize();

    // Delivers until no deliverable job is left (or the printer goes offline, is paused or deleted), then
    // lets the lock go. Blocks for as long as the deliveries take. Returns the number of jobs it finished
    // (printed or failed). Call once, after a successful Initialize.
    uint32_t Run();

    // Size of the blocks written to the transport (a cancel is noticed between two blocks).
    static constexpr size_t kBlockSize = 64 * 1024;

private:
    struct Job;
    struct Sending;
    bool Lock();
    void Unlock();
    void RecoverStaleJobs();
    bool ClaimNextJob(Job* job);
    bool HasDeliverableJobs();
    void Deliver(Job& job);
    // The file to send (*filtered: the filter's output to remove afterwards, empty for a RAW job); false when
    // the job failed on the way (and is finished).
    bool PrepareData(Job& job, const spooler::PrinterRecord& printer, std::string* source, std::string* filtered);
    Sending Send(const spooler::JobRecord& record, const spooler::PrinterRecord& printer,
                 const spooler::PortRecord& port, int fd, uint64_t expected);
    // Sends the file block by block, recording the progress after each; false when a block failed or the job
    // was cancelled (sending->cancelled).
    bool SendBlocks(uint32_t jobId, IJobTransport* transport, int fd, Sending* sending);
    // Records the bytes sent; false when the job is no longer wanted (cancelled, or gone with its printer).
    bool RecordProgress(uint32_t jobId, uint64_t sent);
    void Finish(Job& job, bool printed, uint32_t error, const std::string& message, uint64_t bytes);

    std::string printer_;
    int64_t printerId_ = 0;
    IJobTransportFactory* transports_;
    ILanguageMonitor* monitor_;
    int lockFd_ = -1;
};

} // namespace platform
