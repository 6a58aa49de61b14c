/*
 * Asks a printer's broker pipe whether its service answers and requests a refresh of cleaning
 * information. Both requests follow one path: SetPipeFor turns the printer name into pipeName_, a
 * record is filled, and ExecuteCmd sends it and overwrites it with the reply. SetPipeFor has to
 * come first because ExecuteCmd connects to whatever pipeName_ holds. No connection outlives its
 * request.
 */
#include "QLComGlobal.h"

#include "ILogger.h"
#include "SdkPipeConnection.h"
#include "WizardUtils.h"

namespace wizard {

QLComGlobal::QLComGlobal(ILogger* logger) : logger_(logger) {
    if (logger_) {
        logger_->Log(u"[%s] Creating QLComGlobal {%s}", kLevelInfo, u"wizard::QLComGlobal::QLComGlobal");
    }
}

QLComGlobal::~QLComGlobal() {
    if (logger_) {
        logger_->Log(u"[%s] Destructing QLComGlobal {%s}", kLevelInfo, u"wizard::QLComGlobal::~QLComGlobal");
    }
}

bool QLComGlobal::SetPipeFor(const QString& printerName) {
    uint8_t id[kPrinterIdBytes] = {};
    if (!ReadPrinterId(printerName, id)) {
        return false;
    }
    // Reached only once an id was read, so a failed lookup leaves the previous name in place.
    pipeName_ = BrokerPipeName(id);
    return true;
}

int QLComGlobal::IsServiceAvailable(const QString& printerName) {
    if (logger_) {
        logger_->Log(u"[%s] IsServiceAvailable {%s}", kLevelInfo, u"wizard::QLComGlobal::IsServiceAvailable");
    }
    if (!SetPipeFor(printerName)) {
        return 0;
    }
    centrepipes::SDKComMessage record;
    record.action = kActionCheckService;
    // Yields 1 only when the exchange completed and the reply carries a non-zero result; a pipe
    // failure and a refusal both give 0.
    return ExecuteCmd(&record) && record.result != 0 ? 1 : 0;
}

int QLComGlobal::RequestCleaningInfoRefresh(const QString& printerName, int32_t withSession, int32_t ownerWord1,
                                            int32_t ownerWord2) {
    if (logger_) {
        logger_->Log(u"[%s] RequestCleaningInfoRefresh {%s}", kLevelInfo,
                     u"wizard::QLComGlobal::RequestCleaningInfoRefresh");
    }
    if (!SetPipeFor(printerName)) {
        return 0;
    }
    centrepipes::SDKComMessage record;
    record.action = kActionRefresh;
    record.refreshSelector = kRefreshCleaning;
    // Word 1 fills the low half and word 2 the high half: 5 and 2 give 0x0000000200000005.
    record.sessionTimeout =
        static_cast<uint32_t>(ownerWord1) | (static_cast<uint64_t>(static_cast<uint32_t>(ownerWord2)) << 32);
    record.withSession = withSession;
    return ExecuteCmd(&record) && record.result != 0 ? 1 : 0;
}

bool QLComGlobal::ExecuteCmd(centrepipes::SDKComMessage* record) {
    auto pipe = SdkPipeConnection::Connect(pipeName_, SdkPipeConnection::RetryRules::CentreRequest, logger_);
    return pipe && pipe->Exchange(*record, record);
}

} // namespace wizard
