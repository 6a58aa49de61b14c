#include "Notification/PMGloNotExtComSupervisor.h"

#include "Logger/LogLevel.h"
#include "PipeListener/IPipeListener.h"
#include "platform/Event.h"

#include <cstring>
#include <new>

namespace quillon {

namespace {
constexpr const char16_t* kPmSend = u"quillon::PMGloNotExtComSupervisor::SendNotification";
}

namespace {
// The client's listener as a number for the log lines.
int32_t ClientTag(const NotificationClientEntry* client) {
    return static_cast<int32_t>(reinterpret_cast<uintptr_t>(client->listener) & 0xFFFFFFFFu);
}
} // namespace

PMGloNotExtComSupervisor::PMGloNotExtComSupervisor(NotificationClientEntry* client, ILogger* logger,
                                                   platform::Event* newClientEvent)
    : client_(client), logger_(logger), newClientEvent_(newClientEvent) {}

int PMGloNotExtComSupervisor::WriteAndAcknowledge(const std::vector<uint8_t>& bytes) {
    int written = 0;
    if (client_->listener->Write(bytes.data(), static_cast<int>(bytes.size()), &written) != 1 ||
        written != static_cast<int>(bytes.size())) {
        return 0;
    }
    uint8_t answer[4] = {};
    int got = 0;
    if (client_->listener->Read(answer, 4, &got) != 1 || got != 4) {
        return 0;
    }
    return (answer[0] | answer[1] | answer[2] | answer[3]) != 0 ? 1 : 0;
}

int PMGloNotExtComSupervisor::SendNotification(const std::vector<uint8_t>& record) {
    PMNotification fields;
    if (!PMNotification::Decode(record, &fields)) {
        return 0;
    }
    if (!client_->cache) {
        client_->cache.reset(new (std::nothrow) PMLastSentCache());
        if (!client_->cache) {
            return 0;
        }
    }
    PMLastSentCache& cache = *client_->cache;
    const int32_t tag = ClientTag(client_);
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [PMGloNotExtComSupervisor] [SendNotification] [Client 0x%x] {%s}", kLevelDebug, tag,
                     kPmSend);
    }
    switch (fields.actionId) {
    case 1: {
        if (cache.record1Valid && cache.action1 == fields.actionId && cache.criticityLevel == fields.criticityLevel &&
            cache.messageID == fields.messageID && cache.printerName1 == fields.printerName) {
            return 0;
        }
        if (logger_ != nullptr) {
            logger_->Log(
                u"[%s] [PMGloNotExtComSupervisor] [SendNotification] [Client 0x%x] [actionId       = %d] "
                u"[criticityLevel = %d] [messageID      = %d] [printerID      = %s] [printerName    = %s] {%s}",
                kLevelDebug, tag, fields.actionId, fields.criticityLevel, fields.messageID, fields.printerID,
                fields.printerName, kPmSend);
        }
        if (WriteAndAcknowledge(record) != 1) {
            return 0;
        }
        cache.record1Valid = true;
        cache.action1 = fields.actionId;
        cache.criticityLevel = fields.criticityLevel;
        cache.messageID = fields.messageID;
        cache.printerName1 = fields.printerName;
        return 1;
    }
    case 2: {
        if (cache.record2Valid && cache.action2 == fields.actionId &&
            std::memcmp(cache.values, fields.values, sizeof cache.values) == 0 &&
            cache.printerName2 == fields.printerName && cache.printerID2 == fields.printerID) {
            return 0;
        }
        if (!client_->attachedPrinterId.empty() && client_->attachedPrinterId != fields.printerID.substr(0, 40)) {
            return 0;
        }
        if (logger_ != nullptr) {
            logger_->Log(
                u"[%s] [PMGloNotExtComSupervisor] [SendNotification] [Client 0x%x] [actionId         = %d] "
                u"[printerName      = %s] [eventID          = %d] [printerDrvTypeID = %d] [printerID        = %s] {%s}",
                kLevelDebug, tag, fields.actionId, fields.printerName, fields.values[0], fields.values[11],
                fields.printerID, kPmSend);
        }
        if (WriteAndAcknowledge(record) != 1) {
            return 0;
        }
        client_->attachedPrinterId = fields.printerID.substr(0, 40);
        cache.record2Valid = true;
        cache.action2 = fields.actionId;
        std::memcpy(cache.values, fields.values, sizeof cache.values);
        cache.printerName2 = fields.printerName;
        cache.printerID2 = fields.printerID;
        return 1;
    }
    case 3: {
        if (client_->attachedPrinterId != fields.printerID.substr(0, 40)) {
            return 0;
        }
        if (logger_ != nullptr) {
            logger_->Log(u"[%s] [PMGloNotExtComSupervisor] [SendNotification] [Client 0x%x] [actionId  = %d] "
                         u"[printerID = %s] {%s}",
                         kLevelDebug, tag, fields.actionId, fields.printerID, kPmSend);
        }
        if (WriteAndAcknowledge(record) != 1) {
            return 0;
        }
        client_->attachedPrinterId.clear();
        cache.record2Valid = false;
        if (newClientEvent_ != nullptr) {
            newClientEvent_->Set();
        }
        return 1;
    }
    case 4:
        if (logger_ != nullptr) {
            logger_->Log(u"[%s] [PMGloNotExtComSupervisor] [SendNotification] [actionId = %d] {%s}", kLevelDebug,
                         fields.actionId, kPmSend);
        }
        return WriteAndAcknowledge(record);
    default:
        return 0;
    }
}

} // namespace quillon
