#pragma once
// The four printer-event supervisors. Each runs once: it opens its named event "Local\EV<n>" + printer ID,
// "Local\SUPENABLED" + ID and "Local\OFFLINE" + ID, does nothing while the printer is not under active
// supervision, else does its event's work in a printer session (every printer dialogue is skipped once
// one of the three stop events is signalled) and resets its EV event when the work is done.
//
//   1: cover closed: automatic ribbon selection, ribbon type, ribbon information; cover open: ribbon
//      information only (the EV event stays set, so the status manager runs it again)
//   2: printer information, cleaning counters, stand-by settings
//   3: flip-over information
//   4: colour information
#include "Logger/ILogger.h"
#include "PrinterEvent/IPrinterEventSupervisor.h"
#include "Thread/GenericThreadManager.h"

#include "criticalsection/CriticalSection.h"

#include <memory>
#include <string>

namespace platform {
class Event;
}

namespace quillon {

struct ComRequest;

class GenericPrinterEventSupervisor : public IPrinterEventSupervisor, public GenericThreadManager {
public:
    static constexpr int kStopTimeoutMs = 15000;

    GenericPrinterEventSupervisor(ILogger* logger, int32_t eventNumber, const char16_t* className);
    ~GenericPrinterEventSupervisor() override;

    int32_t Start(PrinterInstance* printer, IBidiCom* sessions) override;
    int32_t IsStarted() override;
    int32_t IsFinished() override;

    // The common frame: begin line, named events, the work unless "Local\SUPENABLED" is signalled, finished.
    void ThreadProcessing() override;

protected:
    // The event's work with the request prepared by the frame (session, time-out, three stop events).
    virtual void Work(ComRequest* request) = 0;
    // The session time-out of the event's request and the link time-out during its work.
    virtual int64_t SessionTimeoutMs() const = 0;
    virtual uint32_t LinkTimeoutMs() const = 0;

    // Stops the thread (kStopTimeoutMs for it to end, then joined). Each derived class calls it in its own
    // destructor: the thread calls the derived class's work, which must not outlive it.
    void StopWork();
    // True when none of the request's stop events is signalled (tested without waiting).
    bool MayGoOn() const;
    void Log(const std::u16string& action) const;
    // Opens a session on the session manager, logging "[Processing] [Open session]" and its outcome.
    bool OpenSession(ComRequest* request);
    // Makes the thread's stop event the request's only stop event and closes the session.
    void CloseSession(ComRequest* request);
    void ResetOwnEvent();

    PrinterInstance* printer_ = nullptr;
    IBidiCom* sessions_ = nullptr;

private:
    const int32_t eventNumber_;
    const std::u16string className_;
    int32_t started_ = 0;
    int32_t finished_ = 0;
    criticalsection::CriticalSection lock_;
    std::unique_ptr<platform::Event> ownEvent_;
    std::unique_ptr<platform::Event> supEnabled_;
    std::unique_ptr<platform::Event> offline_;
};

class EV1PrinterEventSupervisor : public GenericPrinterEventSupervisor {
public:
    explicit EV1PrinterEventSupervisor(ILogger* logger);
    ~EV1PrinterEventSupervisor() override { StopWork(); }

protected:
    void Work(ComRequest* request) override;
    int64_t SessionTimeoutMs() const override { return 30000; }
    uint32_t LinkTimeoutMs() const override { return 2000; }
};

class EV2PrinterEventSupervisor : public GenericPrinterEventSupervisor {
public:
    explicit EV2PrinterEventSupervisor(ILogger* logger);
    ~EV2PrinterEventSupervisor() override { StopWork(); }

protected:
    void Work(ComRequest* request) override;
    int64_t SessionTimeoutMs() const override { return 15000; }
    uint32_t LinkTimeoutMs() const override { return 2000; }
};

class EV3PrinterEventSupervisor : public GenericPrinterEventSupervisor {
public:
    explicit EV3PrinterEventSupervisor(ILogger* logger);
    ~EV3PrinterEventSupervisor() override { StopWork(); }

protected:
    void Work(ComRequest* request) override;
    int64_t SessionTimeoutMs() const override { return 10000; }
    uint32_t LinkTimeoutMs() const override { return 5000; }
};

class EV4PrinterEventSupervisor : public GenericPrinterEventSupervisor {
public:
    explicit EV4PrinterEventSupervisor(ILogger* logger);
    ~EV4PrinterEventSupervisor() override { StopWork(); }

protected:
    void Work(ComRequest* request) override;
    int64_t SessionTimeoutMs() const override { return 10000; }
    uint32_t LinkTimeoutMs() const override { return 5000; }
};

class FactoryPrinterEventSupervisor {
public:
    // The supervisor of event n (1 to 4); null for another number or when memory runs out.
    static std::unique_ptr<IPrinterEventSupervisor> Build(ILogger* logger, int32_t eventNumber);
};

} // namespace quillon
