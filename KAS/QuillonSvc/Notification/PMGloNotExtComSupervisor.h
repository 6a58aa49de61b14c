#pragma once
#include "Notification/IGloNotExtComSupervisor.h"
#include "Notification/NotificationClientEntry.h"

namespace platform {
class Event;
}

namespace quillon {

// Kind-2026 sender: writes one record and reads the client's 4-byte acknowledgement (nonzero = delivered).
// Keeps the client attached to one printer between its button message (action 2) and its withdrawal (3).
class PMGloNotExtComSupervisor : public IGloNotExtComSupervisor {
public:
    PMGloNotExtComSupervisor(NotificationClientEntry* client, ILogger* logger, platform::Event* newClientEvent);
    int SendNotification(const std::vector<uint8_t>& record) override;

private:
    int WriteAndAcknowledge(const std::vector<uint8_t>& bytes);

    NotificationClientEntry* client_;
    ILogger* logger_;
    platform::Event* newClientEvent_;
};

} // namespace quillon
