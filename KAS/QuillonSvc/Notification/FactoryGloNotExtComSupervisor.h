#pragma once
#include "Notification/IGloNotExtComSupervisor.h"
#include "Notification/NotificationClientEntry.h"

#include <memory>

namespace platform {
class Event;
}

namespace quillon {

class FactoryGloNotExtComSupervisor {
public:
    // The sender for kind 5 or 2026; null for any other kind.
    static std::unique_ptr<IGloNotExtComSupervisor> Build(NotificationClientEntry* client, ILogger* logger,
                                                          platform::Event* newClientEvent, int32_t kind);
};

} // namespace quillon
