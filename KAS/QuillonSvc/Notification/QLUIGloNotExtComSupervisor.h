#pragma once
#include "Notification/IGloNotExtComSupervisor.h"
#include "Notification/NotificationClientEntry.h"

namespace quillon {

// Kind-5 sender: writes 968-byte records of actions 1 and 2.
class QLUIGloNotExtComSupervisor : public IGloNotExtComSupervisor {
public:
    QLUIGloNotExtComSupervisor(NotificationClientEntry* client, ILogger* logger);
    int SendNotification(const std::vector<uint8_t>& record) override;

private:
    NotificationClientEntry* client_;
    ILogger* logger_;
};

} // namespace quillon
