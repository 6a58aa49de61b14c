/*
 * Runs the work of one printer event on its own thread, in a frame shared by the four event
 * classes. ThreadProcessing opens the named events, prepares a request on its stack and calls the
 * derived Work, which opens a session, reads from the printer between MayGoOn tests, then closes
 * the session and resets the event. Finished means only that the thread has done its run; whether
 * the work was carried through shows in the named event, which stays set when the session could
 * not be opened.
 */
#include "PrinterEvent/PrinterEventSupervisors.h"

#include "BidiCom/ComRequest.h"
#include "BidiCom/IBidiCom.h"
#include "Logger/LogLevel.h"
#include "Printer/PrinterInstance.h"
#include "PrinterInfo/RibbonSettingsCopies.h"
#include "PrinterInfo/PrinterInfoReaders.h"
#include "PrinterInfo/PrinterInfoServices.h"
#include "PrinterInfo/AutomaticRibbonMode.h"
#include "Utility/TextUtility.h"

#include "criticalsection/AutoCriticalSection.h"
#include "platform/Event.h"
#include "printerdata/PrinterDataUtility.h"
#include "printerstatus/PrinterStatus.h"

#include <new>

namespace quillon {

namespace {

// True when at least one bit of the mask is set in that raw status byte: 0x12 with mask 0x02 gives
// true, 0x10 gives false.
bool Bit(const PrinterStatus& status, int index, uint8_t mask) {
    return (status.rawStatus[index] & mask) != 0;
}

} // namespace

std::unique_ptr<IPrinterEventSupervisor> FactoryPrinterEventSupervisor::Build(ILogger* logger, int32_t eventNumber) {
    if (logger != nullptr) {
        logger->Log(u"[%s] [FactoryPrinterEventSupervisor] [Building] {%s}", kLevelInfo,
                    u"quillon::FactoryPrinterEventSupervisor::Build");
    }
    try {
        switch (eventNumber) {
        case 1:
            return std::make_unique<EV1PrinterEventSupervisor>(logger);
        case 2:
            return std::make_unique<EV2PrinterEventSupervisor>(logger);
        case 3:
            return std::make_unique<EV3PrinterEventSupervisor>(logger);
        case 4:
            return std::make_unique<EV4PrinterEventSupervisor>(logger);
        default:
            return nullptr;
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

GenericPrinterEventSupervisor::GenericPrinterEventSupervisor(ILogger* logger, int32_t eventNumber,
                                                             const char16_t* className)
    : GenericThreadManager(logger), eventNumber_(eventNumber), className_(className) {}

// Each derived destructor has already stopped the thread by now. This call alone would come too
// late for them, because the Work override no longer exists once the base destructor runs.
GenericPrinterEventSupervisor::~GenericPrinterEventSupervisor() {
    StopWork();
}

void GenericPrinterEventSupervisor::StopWork() {
    TerminateThread(kStopTimeoutMs);
    if (GetThreadState() != kStateIdle) {
        JoinThread();
    }
}

int32_t GenericPrinterEventSupervisor::Start(PrinterInstance* printer, IBidiCom* sessions) {
    if (started_ != 0) {
        return 0;
    }
    // Both pointers are stored before the thread starts, since ThreadProcessing reads them at
    // once. When the start fails they are cleared and started_ stays 0, so a later call may try
    // again.
    printer_ = printer;
    sessions_ = sessions;
    if (StartThread(-1) == 0) {
        printer_ = nullptr;
        sessions_ = nullptr;
        return 0;
    }
    started_ = 1;
    return 1;
}

int32_t GenericPrinterEventSupervisor::IsStarted() {
    // Read without the lock: the manager calls both Start and IsStarted from its own thread, while
    // finished_ is written by the supervisor's thread and needs lock_.
    return started_;
}

int32_t GenericPrinterEventSupervisor::IsFinished() {
    criticalsection::AutoCriticalSection guard(&lock_);
    return finished_;
}

void GenericPrinterEventSupervisor::Log(const std::u16string& action) const {
    ILogger* logger = GetLogger();
    if (logger == nullptr) {
        return;
    }
    // Lines from the helpers and from Work also carry the ThreadProcessing name of the concrete
    // class, for event 1 "quillon::EV1PrinterEventSupervisor::ThreadProcessing".
    const std::u16string method = u"quillon::" + className_ + u"::ThreadProcessing";
    logger->Log(u"[%s] [%s] %s [Printer instance: \"%s\"] {%s}", kLevelInfo, className_, action,
                printer_ != nullptr ? printer_->GetName() : std::u16string(), method);
}

bool GenericPrinterEventSupervisor::MayGoOn() const {
    const platform::Waitable* stops[] = {GetStopEvent(), supEnabled_.get(), offline_.get()};
    for (const platform::Waitable* stop : stops) {
        // The named events exist only while ThreadProcessing is in its work section; a null
        // pointer is passed over and does not stop the work.
        if (stop != nullptr && stop->IsSignalled()) {
            return false;
        }
    }
    return true;
}

bool GenericPrinterEventSupervisor::OpenSession(ComRequest* request) {
    Log(u"[Processing] [Open session]");
    // The stop test comes before Open, so a stop that is already signalled costs no attempt on the
    // printer. After a false result the caller must not call CloseSession, which uses sessions_
    // without a null test.
    if (sessions_ == nullptr || !MayGoOn() || sessions_->Open(request) == 0) {
        Log(u"[Processing] [Open session] [fail]");
        return false;
    }
    Log(u"[Processing] [Open session] [pass]");
    return true;
}

void GenericPrinterEventSupervisor::CloseSession(ComRequest* request) {
    // The session is closed even when a stop event ended the work.
    request->stopEventCount = 1;
    // The request keeps the reduced stop list afterwards, so this has to be the last printer
    // dialogue of a Work method.
    sessions_->Close(request);
}

void GenericPrinterEventSupervisor::ResetOwnEvent() {
    if (ownEvent_) {
        ownEvent_->Reset();
    }
}

void GenericPrinterEventSupervisor::ThreadProcessing() {
    Log(u"[Begin processing]");
    const std::string id = printer_ != nullptr ? utility::ToNarrowString(printer_->GetPrinterId()) : std::string();
    // Number and printer ID are joined without a separator: event 2 of a printer with ID "X7" uses
    // "Local\EV2X7".
    ownEvent_ = platform::Event::Create("Local\\EV" + std::to_string(eventNumber_) + id, true, false);
    supEnabled_ = platform::Event::Create("Local\\SUPENABLED" + id, true, true);
    offline_ = platform::Event::Create("Local\\OFFLINE" + id, true, true);
    // While the printer is not under active supervision the supervisor does nothing; its EV event stays set.
    if (printer_ != nullptr && sessions_ != nullptr && !(supEnabled_ && supEnabled_->IsSignalled())) {
        // The thread's stop event first: CloseSession keeps only that one.
        platform::Waitable* stops[3] = {GetStopEvent(), supEnabled_.get(), offline_.get()};
        // The request points to the stops array on this stack frame, so neither may be used after
        // Work returns.
        ComRequest request(GetLogger());
        request.withSession = 1;
        request.sessionTimeout = SessionTimeoutMs();
        request.stopEvents = stops;
        request.stopEventCount = 3;
        Work(&request);
    }
    ownEvent_.reset();
    supEnabled_.reset();
    offline_.reset();
    {
        // Set as the last step of the run, whether or not Work was called. From here on the
        // manager may delete this object; its destructor joins the thread, so the closing log line
        // below still finds its members.
        criticalsection::AutoCriticalSection guard(&lock_);
        finished_ = 1;
    }
    Log(u"[End processing]");
}

// ---- the four events ----

EV1PrinterEventSupervisor::EV1PrinterEventSupervisor(ILogger* logger)
    : GenericPrinterEventSupervisor(logger, 1, u"EV1PrinterEventSupervisor") {}
EV2PrinterEventSupervisor::EV2PrinterEventSupervisor(ILogger* logger)
    : GenericPrinterEventSupervisor(logger, 2, u"EV2PrinterEventSupervisor") {}
EV3PrinterEventSupervisor::EV3PrinterEventSupervisor(ILogger* logger)
    : GenericPrinterEventSupervisor(logger, 3, u"EV3PrinterEventSupervisor") {}
EV4PrinterEventSupervisor::EV4PrinterEventSupervisor(ILogger* logger)
    : GenericPrinterEventSupervisor(logger, 4, u"EV4PrinterEventSupervisor") {}

// Reads the status first, without opening a session, and chooses one of two paths from it. Only
// the closed-cover path opens a session, refreshes the ribbon and resets the event.
void EV1PrinterEventSupervisor::Work(ComRequest* request) {
    utility::IPrinterDataPublisher* publisher = utility::ServicePrinterDataPublisher();
    PrinterStatus status(GetLogger());
    if (MayGoOn()) {
        sessions_->ReadStatus(request, &status, 0, 1, 1);
    }
    // The cover bit counts only in a valid status. A status that could not be read therefore takes
    // the same path as an open cover.
    if (status.valid != 0 && !Bit(status, 9, 0x02)) {
        Log(u"[Processing] [Cover closed]");
        if (!OpenSession(request)) {
            return; // EV1 stays set: the status manager runs the event again
        }
        const uint32_t kept = sessions_->GetTimeout();
        sessions_->SetTimeout(LinkTimeoutMs());
        // The driver's ribbon-dependent settings are kept per ribbon code: saved for the ribbon the driver is
        // set for before the ribbon type is managed, loaded for the ribbon it is set for afterwards.
        const std::string printerName = utility::ToNarrowString(printer_->GetName());
        char ribbonCode[utility::kDriverRibbonCodeSize] = {};
        // The code is taken now because the refresh below can change the driver's ribbon. If it
        // goes from ribbon A to ribbon B, the current settings are saved under A here and those of
        // B are loaded further down.
        if (utility::GetDriverRibbonType(printerName.c_str(), ribbonCode) &&
            !utility::IsRibbonUnknown(printer_->GetName().c_str())) {
            Log(u"[Processing] [SaveRibbonSettings]");
            utility::SaveRibbonSettings(printerName.c_str(), ribbonCode);
        }
        RibbonSelectionLog log;
        // The lambdas capture this and are used only during the RefreshChangedRibbon call, so they
        // cannot outlive the supervisor.
        log.write = [this](const std::u16string& text) { Log(text); };
        log.selecting = u"[Processing] [RibbonAutomaticSelection]";
        log.forcingFailed = u"[Processing] [ForceAutomaticSelection] [forced] [fail]";
        // Automatic selection is allowed only when both status bits are clear: 0x10 in byte 5 or
        // 0x01 in byte 11 is enough to turn it off. Type management and ribbon information do not
        // depend on these bits.
        RefreshChangedRibbon(
            GetLogger(), printer_, sessions_, request, !Bit(status, 5, 0x10) && !Bit(status, 11, 0x01), true,
            [this]() { return MayGoOn(); }, log);
        if (MayGoOn()) {
            sessions_->SetTimeout(kept);
        }
        // A second buffer, since the ribbon code read before the refresh may no longer be the
        // current one.
        char newRibbonCode[utility::kDriverRibbonCodeSize] = {};
        if (utility::GetDriverRibbonType(printerName.c_str(), newRibbonCode) &&
            !utility::IsRibbonUnknown(printer_->GetName().c_str())) {
            Log(u"[Processing] [LoadRibbonSettings]");
            utility::LoadRibbonSettings(printerName.c_str(), newRibbonCode);
        }
        CloseSession(request);
        ResetOwnEvent();
        return;
    }
    Log(u"[Processing] [Cover opened]");
    if (MayGoOn()) {
        // The -1 and 0 are the same ribbon type and known values that RefreshChangedRibbon starts
        // from, as no type management has run on this path.
        utility::GetRibbonInfo(GetLogger(), printer_, sessions_, request, -1, 0, 0, publisher);
    }
}

// Makes three independent reads in one session. The stop events are tested before each, so a stop
// signalled during the first read skips the other two, while the time-out is still restored and
// the session still closed.
void EV2PrinterEventSupervisor::Work(ComRequest* request) {
    if (!OpenSession(request)) {
        return;
    }
    utility::IPrinterDataPublisher* publisher = utility::ServicePrinterDataPublisher();
    // The manager gives the same session manager to all its supervisors, so the time-out found
    // here is put back before the session is closed.
    const uint32_t kept = sessions_->GetTimeout();
    sessions_->SetTimeout(LinkTimeoutMs());
    if (MayGoOn()) {
        utility::GetPrinterInfo(request, GetLogger(), printer_, sessions_, 0, publisher);
    }
    if (MayGoOn()) {
        utility::GetCleaningInfo(GetLogger(), printer_, sessions_, request, publisher);
    }
    if (MayGoOn()) {
        utility::GetStandbyInfo(GetLogger(), printer_, sessions_, request, publisher);
    }
    sessions_->SetTimeout(kept);
    CloseSession(request);
    ResetOwnEvent();
}

// Same frame as event 2 with a single read; the session time-out is 10000 ms and the link time-out
// 5000 ms, against 15000 and 2000 there.
void EV3PrinterEventSupervisor::Work(ComRequest* request) {
    if (!OpenSession(request)) {
        return;
    }
    const uint32_t kept = sessions_->GetTimeout();
    sessions_->SetTimeout(LinkTimeoutMs());
    if (MayGoOn()) {
        utility::GetPrinterFlipInfo(request, GetLogger(), printer_, sessions_, utility::ServicePrinterDataPublisher());
    }
    sessions_->SetTimeout(kept);
    CloseSession(request);
    ResetOwnEvent();
}

// Differs from event 3 only in the reader it calls; both use the same time-outs.
void EV4PrinterEventSupervisor::Work(ComRequest* request) {
    if (!OpenSession(request)) {
        return;
    }
    const uint32_t kept = sessions_->GetTimeout();
    sessions_->SetTimeout(LinkTimeoutMs());
    if (MayGoOn()) {
        utility::GetPrinterColorInfo(request, GetLogger(), printer_, sessions_, utility::ServicePrinterDataPublisher());
    }
    sessions_->SetTimeout(kept);
    CloseSession(request);
    ResetOwnEvent();
}

} // namespace quillon
