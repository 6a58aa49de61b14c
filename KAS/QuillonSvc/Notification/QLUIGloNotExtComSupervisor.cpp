/*
 * Writes one supervision record to one client and reports whether all of it went out. The record
 * is decoded to check it and to log its fields, but the bytes sent are the caller's own, not a new
 * encoding. No answer is read and nothing is remembered between sends, so the same record can be
 * sent twice.
 */
#include "Notification/QLUIGloNotExtComSupervisor.h"

#include "Logger/LogLevel.h"
#include "centrepipes/NotificationRecords.h"
#include "PipeListener/IPipeListener.h"

namespace quillon {

namespace {
constexpr const char16_t* kQluiSend = u"quillon::QLUIGloNotExtComSupervisor::SendNotification";
}

namespace {
// The client's listener as a number for the log lines.
int32_t ClientTag(const NotificationClientEntry* client) {
    // The low 32 bits of the pointer are enough to match log lines of one client; the number is
    // not used to reach the listener.
    return static_cast<int32_t>(reinterpret_cast<uintptr_t>(client->listener) & 0xFFFFFFFFu);
}
} // namespace

// Neither pointer is owned. The logger may be null, while the client and its listener must exist
// for the whole send.
QLUIGloNotExtComSupervisor::QLUIGloNotExtComSupervisor(NotificationClientEntry* client, ILogger* logger)
    : client_(client), logger_(logger) {}

int QLUIGloNotExtComSupervisor::SendNotification(const std::vector<uint8_t>& record) {
    centrepipes::QLUINotification fields;
    // Decode checks only the size, so the action is tested here: a 968-byte record with action 3
    // is refused.
    if (!centrepipes::QLUINotification::Decode(record, &fields) || (fields.actionId != 1 && fields.actionId != 2)) {
        return 0;
    }
    if (logger_ != nullptr) {
        const int32_t tag = ClientTag(client_);
        logger_->Log(u"[%s] [QLUIGloNotExtComSupervisor] [SendNotification] [Client 0x%x] {%s}", kLevelDebug, tag,
                     kQluiSend);
        logger_->Log(
            u"[%s] [QLUIGloNotExtComSupervisor] [SendNotification] [Client 0x%x] [actionId          = %d] {%s}",
            kLevelDebug, tag, fields.actionId, kQluiSend);
        logger_->Log(
            u"[%s] [QLUIGloNotExtComSupervisor] [SendNotification] [Client 0x%x] [printerDrvTypeID  = %d] {%s}",
            kLevelDebug, tag, fields.printerDrvTypeID, kQluiSend);
        logger_->Log(
            u"[%s] [QLUIGloNotExtComSupervisor] [SendNotification] [Client 0x%x] [printerPortTypeID = %d] {%s}",
            kLevelDebug, tag, fields.printerPortTypeID, kQluiSend);
        logger_->Log(
            u"[%s] [QLUIGloNotExtComSupervisor] [SendNotification] [Client 0x%x] [printerName       = %s] {%s}",
            kLevelDebug, tag, fields.printerName, kQluiSend);
        logger_->Log(
            u"[%s] [QLUIGloNotExtComSupervisor] [SendNotification] [Client 0x%x] [printerID         = %s] {%s}",
            kLevelDebug, tag, fields.printerID, kQluiSend);
    }
    int written = 0;
    // Success needs both a good result and the full count; a write that reports success but fewer
    // than 968 bytes gives 0.
    return client_->listener->Write(record.data(), static_cast<int>(record.size()), &written) == 1 &&
                   written == static_cast<int>(record.size())
               ? 1
               : 0;
}

} // namespace quillon
