#pragma once
// The one object per printer through which the service's supervision and its broker clients talk to the
// printer. Over a link of its own it adds a lock that makes each operation atomic, printer sessions ("Psid"),
// so that a client holding the printer is not disturbed by another one, and a session time-out that frees a
// printer whose client went away. Status comes from the printer's status reader, and every status that comes
// with a reply is handed to it.
//
// Sessions: 0 free, 1 left alone, 2 the spooler's print job, 3 to 65535 client sessions numbered from the
// counter "DsUser"/"SessionID" in the spooler's data of the printer. A printer that shows a device manager
// claim (raw byte 4 bit 7) is held as well, whatever its session number.
//
// Session time-outs are milliseconds on one monotonic clock: the session start, the status read time and the
// time-out itself, so a client session does expire.
//
// A session opened for a broker client (ComRequest::clientProcess) is also given back once that process has
// ended, and one whose client closed it while the printer did not answer is ended once the printer answers
// again (the print job's claim with it): a delivery that died or failed never leaves the printer held for the
// next job. Like the time-out, this is looked at first in every operation of slots 1 to 5.
//
// The printer's reset (ESC "Srs" CR) ends every session as the printer restarts right after its answer: the
// read that follows a client's reset write in its session takes the reply without the session test, so that
// the client learns that the printer took the reset. Its later operations find the session lost as usual.
// Another user of the printer may come between that write and that read (the event supervision opening its
// session, a poll's command): the manager then reads the reset's reply first and keeps it for the client that
// reset, whose read gets it; only that client's own next operation ends the wait for it.
//
// Thread safety: slots 0 to 5 run entirely under the manager's lock; ReadStatus takes only the status
// reader's lock. Lock order: this manager's lock, then the status reader's.
#include "BidiCom/IBidiCom.h"
#include "ComSession/ClientProcess.h"

#include "criticalsection/CriticalSection.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillon {

class ILogger;
class IStatusReaderManager;
class PrinterInstance;

// Write time-out of the session command (at least this, whatever the link's time-out).
constexpr uint32_t kSessionCommandTimeoutMs = 6000;

class ComSessionManager : public IBidiCom {
public:
    // A monotonic clock in milliseconds.
    using MonotonicClock = std::function<int64_t()>;

    // link: owned (deleted by the destructor). printer and statusReader: not owned, must outlive the manager.
    // logger may be null. Communication starts disabled.
    ComSessionManager(ILogger* logger, std::unique_ptr<IBidiCom> link, PrinterInstance* printer,
                      IStatusReaderManager* statusReader);
    ~ComSessionManager() override;
    ComSessionManager(const ComSessionManager&) = delete;
    ComSessionManager& operator=(const ComSessionManager&) = delete;

    // Replaces the session clock (tests). Call before the manager is shared between threads.
    void SetClock(MonotonicClock clock);

    // Sets the communication-enabled flag; enabling also forgets the session time-out. Does not close a link
    // or end a session. Returns 1.
    int32_t EnableCommunication(ComRequest* request, int32_t enable) override;
    // With session: takes session 2 (spooler job) or the next client number; error 10 while the printer holds
    // another session or a claim, error 1 when communication is disabled, the status is not valid, the session
    // cannot be set or the link cannot be opened (the printer is then given back to session 0). Without
    // session: opens the link only.
    int32_t Open(ComRequest* request) override;
    // Frees the request's session (error 13 and the link left alone when the printer no longer holds it) and
    // closes the link. The request's session is -1 afterwards in every case.
    int32_t Close(ComRequest* request) override;
    // Error 13 when the request's session was lost, else the link's result (error 0 or 1).
    int32_t Write(ComRequest* request, const uint8_t* bytes, uint32_t count) override;
    // As Write; the status that came with the reply goes to the status reader.
    int32_t Read(ComRequest* request, uint8_t* buffer, uint32_t size, uint32_t* bytesRead) override;
    // As Read, into the caller's record; the request's error is set as Read sets it.
    int32_t ReadWithStatus(ComRequest* request, uint8_t* buffer, uint32_t size, uint32_t* bytesRead,
                           PrinterStatus* status) override;
    // The status reader's GetPrinterStatus with the same arguments; no lock of this manager, no session test.
    int32_t ReadStatus(ComRequest* request, PrinterStatus* status, int32_t reopen, int32_t force,
                       int32_t retry) override;
    // The link's time-out, under the manager's lock (so they wait for an operation in progress).
    void SetTimeout(uint32_t timeoutMs) override;
    uint32_t GetTimeout() override;

private:
    int32_t SetSessionIDNoLock(int32_t session, ComRequest* request, int32_t defaultTimeout);
    void ManageSessionTimeoutNoLock(ComRequest* request);
    // Ends the held session when its client process has ended or gave it up, once the printer answers.
    void EndAbandonedSessionNoLock(ComRequest* request);
    void HoldNoLock(int32_t session, const ComRequest& request);
    void ForgetHeldNoLock();
    // A forced status read: 1 with the printer's session and claim flag when the status is valid, else 0.
    int32_t GetCurrentSessionNoLock(ComRequest* request, int32_t* session, bool* claimed);
    int32_t IsSessionOwnerNoLock(ComRequest* request, int32_t session);
    // True (once) for the read that follows the request's own reset write: the printer restarts as soon as it
    // has answered, ending every session, so that reply is read without the session test. Any other request
    // leaves the mark alone.
    bool ReadsResetReplyNoLock(const ComRequest& request);
    // True when the request is the client whose reset's reply is still to be read.
    bool IsResetClient(const ComRequest& request) const;
    // Before an exchange that is not the reset client's own: reads the reset's reply from the link (once) and
    // keeps it for that client, so the exchange does not take it or throw it away.
    void KeepResetReplyNoLock(ComRequest* request);
    // The reset client's read of a reply kept by KeepResetReplyNoLock: copies it out (cut to size - 1 bytes
    // and NUL-terminated) and returns its read result.
    int32_t HandOutResetReplyNoLock(uint8_t* buffer, uint32_t size, uint32_t* bytesRead, PrinterStatus* status);
    void ForgetResetNoLock();
    int32_t NextSessionID(int32_t* session);
    int32_t StoreSessionID(int32_t session);
    // Sends one command on the link and reads its reply; true when the reply is "OK".
    bool SendCommandNoLock(const std::string& text, ComRequest* request);
    void ReleaseNoLock(ComRequest* request);
    int64_t NowMs() const;
    // A status record's read time on the session clock.
    int64_t ReadTimeMs(const PrinterStatus& status) const;

    // "[level] [ComSessionManager] " + action + printer + "{method}".
    template <typename... Args>
    void Log(const char16_t* level, const char16_t* action, const char16_t* method, const Args&... args) const;

    ILogger* logger_;
    int32_t communicationEnabled_ = 0;
    criticalsection::CriticalSection lock_;
    int64_t sessionTimeout_ = 0; // ms; 0 = none
    int64_t sessionStart_ = 0;   // ms on the session clock
    // The session this manager gave out and that the printer is taken to hold for its client (0: none), the
    // broker client process it was opened for, and whether that client closed it while the printer did not
    // answer.
    int32_t heldSession_ = 0;
    ClientProcess heldOwner_;
    bool heldGivenUp_ = false;
    // The client session whose reset reply is still to be read (0: none); and that reply when another exchange
    // had to read it first: its read result, text and status.
    int32_t resetSession_ = 0;
    bool resetReplyKept_ = false;
    int32_t resetReplyResult_ = 0;
    std::vector<uint8_t> resetReply_;
    std::unique_ptr<PrinterStatus> resetReplyStatus_;
    PrinterInstance* printer_;
    std::unique_ptr<IBidiCom> link_;
    IStatusReaderManager* statusReader_;
    MonotonicClock clock_;
};

} // namespace quillon
