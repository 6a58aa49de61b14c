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

namespace quillon {

// Printer side of the notifications: stays connected to the internal notifier pipe (new client -> set the
// marks of every kind sent to) and opens the internal listener pipe for every notification it sends.
class LocNotSupervisor : public ILocNotSupervisor, public IPipeClientEvent {
public:
    static constexpr int kLockAttempts = 20;
    static constexpr int kLockPauseMs = 100;

    LocNotSupervisor(ILogger* logger, const std::u16string& listenerPipeName, const std::u16string& notifierPipeName);
    ~LocNotSupervisor() override;

    int Initialize(PrinterInstance* printer) override;
    int SendNotification(const uint8_t* request) override;
    INewClientEventData* GetNewClientEventData(int32_t kind) override;

    void OnMessageReceived() override;

private:
    bool TryLockMarks();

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
