/*
 * Chooses the sender class for one client from the kind argument, without looking at the kind
 * stored in the client entry. Both senders get the client and the logger, and only the printer
 * messages sender also gets the new client event. The caller owns the returned sender, while the
 * client, logger and event go in as raw pointers.
 */
#include "Notification/FactoryGloNotExtComSupervisor.h"

#include "Logger/LogLevel.h"
#include "centrepipes/NotificationRecords.h"
#include "Notification/PMGloNotExtComSupervisor.h"
#include "Notification/QLUIGloNotExtComSupervisor.h"

#include <new>

namespace quillon {

std::unique_ptr<IGloNotExtComSupervisor> FactoryGloNotExtComSupervisor::Build(NotificationClientEntry* client,
                                                                              ILogger* logger,
                                                                              platform::Event* newClientEvent,
                                                                              int32_t kind) {
    if (logger != nullptr) {
        logger->Log(u"[%s] [FactoryGloNotExtComSupervisor] [Building] {%s}", kLevelInfo,
                    u"quillon::FactoryGloNotExtComSupervisor::Build");
    }
    if (kind == centrepipes::kClientKindSupervision) {
        // A failed allocation gives null here, which callers cannot tell from an unknown kind.
        return std::unique_ptr<IGloNotExtComSupervisor>(new (std::nothrow) QLUIGloNotExtComSupervisor(client, logger));
    }
    if (kind == centrepipes::kClientKindPrinterMessages) {
        return std::unique_ptr<IGloNotExtComSupervisor>(new (std::nothrow)
                                                            PMGloNotExtComSupervisor(client, logger, newClientEvent));
    }
    return nullptr;
}

} // namespace quillon
