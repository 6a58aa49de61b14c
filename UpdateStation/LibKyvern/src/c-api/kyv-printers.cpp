/*
 * Serves the status call of the C interface: opens the transport if needed, reads the status
 * through the connection and copies it field by field into the caller's record.
 */
#include "c-api/kyvern.h"

#include "platform/MachineDb.h"

#include "KyvHwStatus.h"
#include "Logging.h"
#include "c-api/Context.h"

extern "C" int kyvern_status(kyvern_context* ctx, kyvern_status_record* status) {
    const platform::MachineDbThreadScope machineDb; // the machine database as the caller's thread had it
    KYVLOG(kyvio::kLogDebug) << "kyvern_status(ctx=" << static_cast<const void*>(ctx)
                             << ", status=" << static_cast<const void*>(status) << ")";
    if (status == nullptr || !kyvern::isOpenOrOpen(ctx)) {
        return -1;
    }
    // The read goes into a local first, so a failure never leaves the caller's record half filled.
    kyvio::KyvHwStatus read;
    if (!ctx->connection()->readStatus(&read, false)) {
        return -1;
    }
    status->config = read.config;
    status->info = read.info;
    status->warning = read.warning;
    status->error = read.error;
    for (int i = 0; i < 4; ++i) {
        status->ext[i] = read.ext[i];
    }
    status->sessionId = read.sessionId;
    return 0;
}
