#pragma once
// The language monitor of the suite's card printers: around each job of a printer that the centre service
// supervises it speaks the language-monitor flow (flow 1) of the printer's broker pipe
// "\\.\pipe\ExtCom" + printer ID. Before the job's bytes it asks for the job's printer session (command 1)
// and reports the card start (checkpoint Ss); after them the card end (Se), the document end (EndDoc) and the
// job end (End), and then it closes the session (command 3). Each request is one connection.
//
// A printer counts as supervised when its bidi attribute is set and the centre service stored its printer ID
// ("PrinterID" under "DsUser"). A centre that cannot be reached never stops a job: the monitor gives up
// within a few seconds and the job goes to the port unsupervised. Only an answer with result 0 to the opening
// or to the card start fails the job.
//
// The exchanges after a job's bytes wait for the printer and pace their status readings; while other jobs of
// the printer are waiting, they run on a thread of their own, so that the delivery records the job and
// prepares the next one (its filter renders it) meanwhile. The next job's opening waits until the previous
// session is closed: one centre session of a printer at a time, across delivery processes too (a lock file
// per printer ID under the run folder's locks, held from the opening to the closing). When a delivery starts,
// the session of the job it takes first is asked for at once (OpenAhead), while the delivery renders that job.
#include "platform/ILanguageMonitor.h"

#include <cstdint>
#include <string>
#include <thread>

class CentreLanguageMonitor : public platform::ILanguageMonitor {
public:
    // How long the monitor tries to reach the broker pipe before it gives up (absent or busy pipe), and how
    // long it waits for one answer (the centre may hold a checkpoint while the user answers an alert).
    struct Limits {
        uint32_t connectMs = 3000;
        uint32_t answerMs = 15 * 60 * 1000;
    };

    CentreLanguageMonitor() = default;
    explicit CentreLanguageMonitor(Limits limits) : limits_(limits) {}
    // Waits for the exchanges of the last job to end.
    ~CentreLanguageMonitor() override;
    CentreLanguageMonitor(const CentreLanguageMonitor&) = delete;
    CentreLanguageMonitor& operator=(const CentreLanguageMonitor&) = delete;

    bool StartJob(const platform::spooler::JobRecord& job, platform::IJobTransport* transport, uint32_t* error,
                  std::string* message) override;
    void EndJob(const platform::spooler::JobRecord& job, platform::IJobTransport* transport, bool succeeded) override;

    // The broker pipe of a supervised printer, "" when the printer is not supervised by the centre.
    static std::string BrokerPipeOf(const std::string& printer);

    // Asks, on a thread of its own, for the session of the job the delivery of the printer takes next (its
    // oldest queued job that is not held), so that the opening's exchanges run while the delivery renders
    // the job. StartJob of that job goes on from the answer; the session of a job that the delivery does not
    // take next is closed again.
    void OpenAhead(const std::string& printer);

private:
    // The centre's side of one job: its broker pipe, its session, and the printer's session lock (-1: none).
    struct Session {
        std::string pipe;
        bool connected = false;
        int32_t session = -1;
        int lockFd = -1;
    };

    enum class Opening { kUnreached, kRefused, kOpened };
    // The session opened ahead, and for which job (0: none).
    struct Ahead {
        uint32_t jobId = 0;
        Session session;
        Opening outcome = Opening::kUnreached;
    };

    // Takes the printer's session lock and asks for the job's session: on kOpened `on` is connected with its
    // session and keeps the lock; otherwise the lock is let go.
    Opening Open(Session* on, uint32_t jobId);
    // Closes a session opened ahead for a job that was not delivered next.
    void CloseAhead();
    // One request and its answer on a connection of its own. False when the centre could not be reached or
    // did not answer; then *result and *session are untouched.
    bool Exchange(const Session& on, int32_t command, int32_t checkpoint, uint32_t jobId, int32_t* result,
                  int32_t* session);
    // The checkpoints after the job's bytes (when it succeeded) and the closing; lets the session lock go.
    void EndSession(Session ended, uint32_t jobId, bool succeeded);
    // Waits for the thread that ends the previous job's session.
    void JoinEnding();
    // Takes the printer's session lock (waits while another delivery's session of the printer runs); -1 when
    // the lock file cannot be used, then the job goes on without it.
    int LockSession(const std::string& pipe);
    static void UnlockSession(int* fd);

    Limits limits_;
    Session job_;
    Ahead ahead_;
    std::thread ending_; // ends the previous job's session, or opens the next one ahead
};
