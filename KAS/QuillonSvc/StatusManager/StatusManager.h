#pragma once
// The status manager of one supervised printer (see IStatusManager). The polling thread runs one cycle every
// "SMTVP" ms: it reads the status through the status reader, runs the printer state machine
// (ManagePrinterEvent) and publishes the printer's state when it changed.
//
// Threads: the polling thread (ThreadProcessing); GetStatus, SetPendingRequest and CheckPrinterStatus from
// the client flows' threads; CheckPrinterStatus runs the print-checkpoint supervision (PrintCheckpointSupervisor)
// with this manager as its host. Lock order: poll lock, then mode lock; poll lock, then publication lock, then
// the supervision's counter lock.
#include "PrinterInfo/RibbonPresence.h"
#include "StatusManager/IPrintCheckpointHost.h"
#include "StatusManager/IStatusManager.h"
#include "StatusManager/PrintCheckpointSupervisor.h"
#include "StatusManager/StatusNamedEvents.h"
#include "Thread/GenericThreadManager.h"

#include "criticalsection/CriticalSection.h"
#include "platform/Event.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace quillon {

class IAppParamManager;

// The state codes of the published printer state and their criticity level and message ID.
struct StatusStateEntry {
    int32_t criticityLevel;
    int32_t messageId;
};
// The entry of a code 0 to 68; {0, 0} for another code.
StatusStateEntry GetStatusStateEntry(int32_t code);

// Print codes whose job condition takes part in the state choice.
constexpr int32_t kJobConditionCodes[16] = {24, 25, 26, 27, 30, 31, 32, 33, 36, 38, 39, 40, 41, 42, 45, 57};

// The state code of an online printer's raw status (first matching line of the state list). job(c) gives
// the job condition of print code c.
int32_t ChooseOnlineStateCode(const PrinterStatus& status, const bool jobConditions[16], bool optionsChanged);

class StatusManager : public IStatusManager, public IPrintCheckpointHost, public GenericThreadManager {
public:
    // Named event prefixes; the printer ID (UTF-8) follows.
    static constexpr const char* kSupEnabledPrefix = StatusNamedEvents::kSupEnabledPrefix;
    static constexpr const char* kOfflinePrefix = StatusNamedEvents::kOfflinePrefix;
    static constexpr const char* kEventPrefix = StatusNamedEvents::kEventPrefix; // + 1..4 + ID

    // logger and parameters: not owned, may be null. Creates the three unnamed events.
    StatusManager(ILogger* logger, IAppParamManager* parameters);
    // Stops the thread within about 15 s: 7.5 s for it to end by itself, then the release of the printer and
    // the end-of-supervision record are cut short and at most 7.5 s more are given before it is joined.
    ~StatusManager() override;

    int32_t Initialize(PrinterInstance* printer, IStatusNotifier* notifier, IStatusReaderManager* reader,
                       IPrinterEventManager* events, IBidiCom* sessions) override;
    int32_t RequestStop() override;
    void GetStatus(ComRequest* request, PrinterStatus* out, int32_t force, int32_t retry) override;
    int32_t CheckPrinterStatus(ComRequest* request, const int32_t flags[9], uint32_t jobId) override;
    void SetPendingRequest(int32_t value) override;

    void ThreadProcessing() override;

    // Sets a job condition (print code of kJobConditionCodes); the print-checkpoint supervision sets it when
    // it raises that code at job level and clears it when its wait ends. Thread-safe.
    void SetJobCondition(int32_t printCode, bool on) override;

    // The pauses of a printer another computer holds: before the second try (10 s) and after its supervision
    // attribute was cleared (3 s). Set before Initialize; tests shorten them.
    void SetHeldByOtherPcPauses(uint32_t beforeRetryMs, uint32_t afterBidiClearedMs);

    // Bounds of the sends to the notification clients: one send of the polling thread or a checkpoint, and
    // all tries of the end-of-supervision record together.
    static constexpr uint32_t kSendBoundMs = 20000;
    static constexpr uint32_t kSupervisionEndBudgetMs = 3000;
    // The destructor's two waits for the thread.
    static constexpr int kStopWaitMs = 7500;

private:
    // ---- host of the print-checkpoint supervision ----
    void ClearJobConditions() override;
    bool IsAsleep() override;
    int32_t SendBounded(int32_t kind, const std::vector<uint8_t>& record) override;

    // The phases of the polling thread.
    bool AnnounceSupervisionStart();
    void AnswerNewSupervisionClient();
    void PollCycle(ComRequest* pollRequest);
    bool SkipsStandbyCycle();
    void ReleaseAtThreadEnd();
    void AnnounceSupervisionEnd(bool startAnswered);

    // The printer state machine, once a polling cycle, and its phases.
    void ManagePrinterEvent(ComRequest* pollRequest);
    void SupervisionOff();
    void NoStatusTrailer();
    void PrinterComesOnline(ComRequest* pollRequest);
    void PrinterHeldByOtherPc(ComRequest* pollRequest);
    void PrinterTakenOver();
    void FollowOnlinePrinter();
    bool FollowOptionBit(int32_t* watched, int byte, uint8_t mask, StatusNamedEvents::Which event, int32_t n);
    void PrinterGoesOffline(ComRequest* pollRequest);
    void FollowSleep(ComRequest* pollRequest);
    void FollowStandby();
    void PublishState();
    int32_t ChooseStateCode();
    int32_t SendState(int32_t code);
    int32_t SendSupervisionRecord(int32_t action);

    bool InitializePrinter(ComRequest* pollRequest);
    void ReleasePrinter(platform::Waitable* stopEvent, const char16_t* prefix, bool withSessionLines);
    int32_t ManagePrinterPCID(ComRequest* request, int32_t on, const char16_t* prefix);
    int32_t ManagePrinterPCMode(ComRequest* request, int32_t on, const char16_t* prefix);
    int32_t SendPrinterCancelCmd(ComRequest* request, const char16_t* prefix);
    // Writes the command, reads its reply (512 bytes, cleared first); false on a failure or an empty reply.
    bool SendCommand(ComRequest* request, const std::string& command, const char16_t* step, std::string* reply);

    void StartEvent(int32_t n);
    // Waits (50 ms steps) until stopEvent is signalled or all event supervisors are finished.
    void WaitEventSupervisors(platform::Waitable* stopEvent);
    // Sleeps ms, ending early when the poll-stop event or the thread's stop event is signalled. False then.
    bool Pause(uint32_t ms);
    // Everything an online printer had: named events, initialisation, options, watched bits; ClearOnlineState
    // also standby, pending request and sleep.
    void ClearOnlineState();
    void ForgetOnlinePrinter();
    // Sets "Local\SUPENABLED" and waits for the event supervisors to finish.
    void StopEventSupervisors();
    void TakeWatchedBits();
    void CopyPublishedOverCurrent();

    void Log(const char16_t* level, const std::u16string& action, const char16_t* method) const;
    // The same for a fixed action text: nothing is built while the debug log is off (some lines come every poll).
    void Log(const char16_t* level, const char16_t* action, const char16_t* method) const;

    int32_t initialized_ = 0;
    IAppParamManager* parameters_;
    PrinterInstance* printer_ = nullptr;
    IStatusReaderManager* reader_ = nullptr;
    IStatusNotifier* notifier_ = nullptr;
    IPrinterEventManager* events_ = nullptr;
    IBidiCom* sessions_ = nullptr;
    PrinterStatus current_;
    PrinterStatus published_;
    int32_t statusState_ = 1;
    int32_t publishedStatusState_ = 1;
    int32_t supervision_ = 0;
    int32_t publishedSupervision_ = 0;
    int32_t printerInitialized_ = 0;
    int32_t standby_ = 0;
    int32_t pendingRequest_ = 0;
    int32_t sleep_ = 0;
    int32_t optionsChanged_ = 0;
    int32_t watchedFlip_ = 0; // byte 1 bit 0x10
    int32_t watchedB3_ = 0;   // byte 3 bit 0x08
    int32_t watchedB17_ = 0;  // byte 17 bit 0x08
    int32_t watchedB21_ = 0;  // byte 21 bit 0x80
    std::unique_ptr<platform::Event> pollStop_;
    std::unique_ptr<platform::Event> releaseAbort_;
    std::unique_ptr<platform::Event> threadDone_;
    // Cuts the end-of-supervision record short when the destructor's first wait ran out.
    std::unique_ptr<platform::Event> endAbort_;
    StatusNamedEvents named_;
    std::array<bool, 16> jobConditions_{};
    std::array<bool, 16> publishedJobConditions_{};
    int32_t initAttempts_ = 0;
    uint32_t heldByOtherPcPauseMs_ = 10000;
    uint32_t bidiClearedPauseMs_ = 3000;
    int32_t cycleCounter_ = 1;
    criticalsection::CriticalSection pollLock_;
    criticalsection::CriticalSection modeLock_;
    criticalsection::CriticalSection sleepLock_;
    criticalsection::CriticalSection publicationLock_;
    // What ends a send to the notification clients: the poll-stop event and the thread's stop event (both live
    // as long as the manager; read by the polling thread and the client flows).
    std::vector<platform::Waitable*> sendStops_;
    // The state record last encoded (under publicationLock_) with the code, printer ID and name it holds.
    std::shared_ptr<const std::vector<uint8_t>> stateRecord_; // a new object whenever it is encoded again
    int32_t stateRecordCode_ = -1;
    std::u16string stateRecordId_;
    std::u16string stateRecordName_;
    // The ribbon taken out, followed from each polled status (polling thread only).
    utility::RibbonPresenceWatch ribbonPresence_;
    // After the events and named_ it uses.
    PrintCheckpointSupervisor checkpoint_;
};

} // namespace quillon
