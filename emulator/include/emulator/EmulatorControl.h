#pragma once
// Client of the emulator's control channel: changes the virtual printer's state while it runs and reads its
// journal. Each call sends one request and waits for its answer (bounded by the time-out given to Connect; a
// journal read longer). Every call returns false on failure with LastError() saying why (the emulator's own
// error text when it refused the request).
//
// Not thread-safe: one connection, one thread at a time.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kyvemu {

// One journal entry as the control channel gives it (see the emulator's README for the fields).
struct EmulatorJournalEntry {
    uint64_t seq = 0;
    int64_t timeUs = 0;
    int link = 0;
    std::string kind;  // "command", "data", "job", "garbage", "status"; "discovery", "wake-up" (--discovery)
    std::string bytes; // exact bytes received
    std::string text;  // command text (bytes outside printable ASCII as \xNN)
    bool answered = false;
    std::string reply; // reply text sent (printable form)
    std::string note;
    uint64_t dataLength = 0;
    bool complete = true;
    std::vector<std::string> tags;
};

struct EmulatorState {
    std::array<uint8_t, 32> raw{};
    int session = 0;
    int extCount = 0;
    int links = 0;
    uint64_t firmwareDownloads = 0;
    bool powered = true;
    std::string address; // "host:port" the printer listens on
    std::string mechanicalErrorCode;
    std::vector<std::pair<std::string, bool>> flags;
    bool Flag(const std::string& name) const;
};

class EmulatorControl {
public:
    EmulatorControl();
    ~EmulatorControl();
    EmulatorControl(const EmulatorControl&) = delete;
    EmulatorControl& operator=(const EmulatorControl&) = delete;

    // Connects to the control socket. timeoutMs bounds how long a later request waits with nothing of its
    // answer arriving: a long answer takes the time it needs while it comes, and a journal read waits two
    // minutes at least for the first piece of its answer (the emulator writes the whole answer first, which
    // for a journal holding large jobs takes seconds on a loaded machine). A request whose answer did not
    // come in time, or that failed on the way, ends the connection, so that its late answer is never taken
    // for a later request's; the next request connects again (LastError() then names the earlier failure
    // when that fails too).
    bool Connect(const std::string& socketPath, int timeoutMs = 5000);
    // Ends the connection; later calls fail with "not connected" until the next Connect.
    void Disconnect();

    bool Ping();
    bool SetFlag(const std::string& name, bool on);
    // Several flags in one change (no status reading sees some of them changed and the others not).
    bool SetFlags(const std::vector<std::pair<std::string, bool>>& flags);
    bool SetRawStatus(const std::array<uint8_t, 32>& raw);
    bool SetRawByte(int index, uint8_t value);
    // word: "config", "info", "warning" or "error".
    bool SetWord(const std::string& word, uint32_t value);
    bool SetExtensions(const std::vector<uint32_t>& words);
    bool SetSession(int session);
    bool SetReply(const std::string& command, const std::string& reply);
    bool ClearReply(const std::string& command);
    // The command text gets no answer at all from now on (true) or is answered again (false).
    bool SetSilent(const std::string& command, bool on);
    // Every answer waits delayMs before it is sent (0: none).
    bool Delay(int delayMs);
    // Only the replies to that command text wait delayMs (0: no longer).
    bool DelayCommand(const std::string& command, int delayMs);
    // The next count answers are swallowed (-1: all, 0: none).
    bool Drop(int count);
    // The next count frames carry a fault: "marker", "session", "ext-marker", "short" ("none" stops).
    bool Garbage(const std::string& kind, int count = 1);
    bool SetFrames(bool on);
    // Switches the printer off (connections refused, every link closed) or on again (same address).
    bool SetPower(bool on);
    // Stalls the printer (true: it takes nothing more from any link and answers nothing, so what is sent
    // waits in the connections and a long write blocks) or lets it go on with what waits (false).
    enum class StallAt {
        kNow,     // the whole printer, at once
        kJob,     // the whole printer, once a job stream has begun to arrive (its first bytes are taken)
        kJobLink, // only the link of the next job, once its stream has begun; the others are answered
    };
    bool SetStall(bool on, StallAt at = StallAt::kNow);
    // What "Rec" answers until the printer's error code is reset with "Pec;0".
    bool SetMechanicalError(const std::string& code);
    // true: raw byte 7 bit 0x04 is clear while a job stream arrives and set once the whole stream was taken
    // (a printer that takes a job's data only at its end); false (the start): only the profile and
    // SetFlag("job_data_taken") move it.
    bool SetJobDataFollowsJobs(bool on);
    // How the printer answers a discovery request (started with --discovery): "normal", "bad" (version 3),
    // "split" (two pieces), "silent" (connects, sends nothing), "late" (connects after lateMs).
    bool SetDiscoveryAnswer(const std::string& mode, int lateMs = 0);
    // Closes every link; *closed (optional) gets how many were open.
    bool CloseLinks(int* closed = nullptr);
    // Entries with sequence number >= fromSeq; *next (optional) the sequence number of the next entry.
    // withBytes false: the entries without their bytes (empty; dataLength still given), so that reading the
    // journal while large jobs arrive costs the printer little.
    bool Journal(std::vector<EmulatorJournalEntry>* entries, uint64_t fromSeq = 0, uint64_t* next = nullptr,
                 bool withBytes = true);
    bool ClearJournal();
    bool State(EmulatorState* state);
    // Asks the emulator to end.
    bool Quit();

    // Reads the journal until predicate holds for the entries from fromSeq, at most timeoutMs; the last
    // entries read are left in *entries. False on time-out or failure.
    bool WaitForJournal(const std::function<bool(const std::vector<EmulatorJournalEntry>&)>& predicate, int timeoutMs,
                        std::vector<EmulatorJournalEntry>* entries = nullptr, uint64_t fromSeq = 0);

    // Sends any request (a JSON object text without line end) and gives the answer's JSON text; for ops
    // that have no call of their own yet. True when the emulator answered "ok": true.
    bool Request(const std::string& requestJson, std::string* answerJson);

    const std::string& LastError() const { return lastError_; }
    // The errno of the last connection that failed (ENOENT: no socket, ECONNREFUSED: nobody listens on it,
    // EACCES: not ours to use); 0 once a connection was made.
    int ConnectErrno() const { return connectErrno_; }

private:
    bool Open();
    // Closes the connection, keeping the socket's path for the next request.
    void Drop();
    // Drop() with why as LastError() and as the cause a failing reconnection names.
    void Fail(const std::string& why);
    bool Request(const std::string& requestJson, std::string* answerJson, int firstAnswerMs);
    // firstAnswerMs: how long the answer's first piece may take when longer than the connection's time-out.
    bool Call(const std::string& requestJson, std::string* answerJson, int firstAnswerMs);

    int fd_ = -1;
    int timeoutMs_ = 5000;
    std::string socketPath_;
    std::string dropReason_;
    std::string buffer_;
    std::string lastError_;
    int connectErrno_ = 0;
};

} // namespace kyvemu
