#pragma once
#include "GloNot/ILocNotSupervisor.h"
#include "Logger/ILogger.h"
#include "Notification/INewClientEventData.h"
#include "PipeListener/IPipeClient.h"
#include "PipeListener/IPipeClientEvent.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
class PipeClient;
class Waitable;
} // namespace platform

namespace quillon {

// Printer side of the notifications: stays connected to the internal notifier pipe (new client -> set the
// marks of every kind sent to) and opens the internal listener pipe for every notification it sends.
class LocNotSupervisor : public ILocNotSupervisor, public IPipeClientEvent {
public:
    static constexpr int kLockAttempts = 20;
    static constexpr int kLockPauseMs = 100;
    // How long a send waits for the global side's answer (it may write to several clients first).
    static constexpr uint32_t kAnswerTimeoutMs = 60000;
    // Pause between two attempts to open a listener pipe that has no instance yet.
    static constexpr uint32_t kOpenRetryPauseMs = 500;

    LocNotSupervisor(ILogger* logger, const std::u16string& listenerPipeName, const std::u16string& notifierPipeName);
    ~LocNotSupervisor() override;

    int Initialize(PrinterInstance* printer) override;
    int SendNotification(const uint8_t* request) override;
    // As SendNotification, but the whole exchange (opening the pipe, writing, reading the answer) ends within
    // maxMs or as soon as one of stopEvents is signalled; -1 then. For the callers whose stop must stay
    // bounded (a printer's status part at the end of its supervision).
    int SendNotificationBounded(const uint8_t* request, const std::vector<platform::Waitable*>& stopEvents,
                                uint32_t maxMs);
    INewClientEventData* GetNewClientEventData(int32_t kind) override;

    void OnMessageReceived() override;

private:
    bool TryLockMarks();
    // The exchange on an open listener pipe: the flow number, the request, the 4-byte answer (-1 without).
    int32_t Exchange(platform::PipeClient* pipe, const uint8_t* request, uint32_t answerTimeoutMs,
                     const std::vector<platform::Waitable*>& stopEvents);
    // Opens the listener pipe with the service's retry rules, giving up at the deadline or a stop event.
    std::unique_ptr<platform::PipeClient> OpenBounded(const std::vector<platform::Waitable*>& stopEvents,
                                                      uint32_t maxMs);
    void AddMarks(int32_t kind);

    ILogger* logger_;
    PrinterInstance* printer_ = nullptr;
    std::u16string printerName_;
    std::unique_ptr<IPipeClient> pipeClient_;
    int initialized_ = 0;
    std::map<int32_t, std::unique_ptr<INewClientEventData>> marks_;
    std::mutex marksLock_;
    std::u16string listenerPipeName_;
    std::u16string notifierPipeName_;
};

class FactoryLocNotSupervisor {
public:
    // A new printer-side notification supervisor; null when memory runs out.
    static std::unique_ptr<ILocNotSupervisor> Build(ILogger* logger, const std::u16string& listenerPipeName,
                                                    const std::u16string& notifierPipeName);
};

} // namespace quillon
