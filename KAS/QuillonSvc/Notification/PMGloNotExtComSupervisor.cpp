/*
 * Delivers one record to one client and counts it as delivered only when the client answers with a
 * nonzero acknowledgement. SendNotification decodes the record to choose a case, drops repeats and
 * records for another printer, logs the fields, and then writes the original bytes through
 * WriteAndAcknowledge. What must outlast a single send, the last-sent cache and the attached
 * printer, lives in the client entry and not in this object. That state changes only after an
 * acknowledgement, so a failed record can be offered again.
 */
#include "Notification/PMGloNotExtComSupervisor.h"

#include "Logger/LogLevel.h"
#include "centrepipes/NotificationRecords.h"
#include "PipeListener/IPipeListener.h"
#include "platform/Event.h"

#include <cstring>
#include <new>
#include <string>

namespace quillon {

namespace {
constexpr const char16_t* kPmSend = u"quillon::PMGloNotExtComSupervisor::SendNotification";
}

namespace {
// The client's listener as a number for the log lines.
int32_t ClientTag(const NotificationClientEntry* client) {
    // Keeps only the low 32 bits of the pointer. It serves to tell clients apart in the log and
    // must not be turned back into an address.
    return static_cast<int32_t>(reinterpret_cast<uintptr_t>(client->listener) & 0xFFFFFFFFu);
}

// The fields of action 2 after its printer name, in record order, with their log names.
constexpr const char16_t* kAction2ValueLines[12] = {
    u"[%s] [PMGloNotExtComSupervisor] [SendNotification] [Client 0x%x] [eventID          = %d] {%s}",
    u"[%s] [PMGloNotExtComSupervisor] [SendNotification] [Client 0x%x] [buttonID1        = %d] {%s}",
    u"[%s] [PMGloNotExtComSupervisor] [SendNotification] [Client 0x%x] [buttonID2        = %d] {%s}",
    u"[%s] [PMGloNotExtComSupervisor] [SendNotification] [Client 0x%x] [buttonID3        = %d] {%s}",
    u"[%s] [PMGloNotExtComSupervisor] [SendNotification] [Client 0x%x] [applicationID1   = %d] {%s}",
    u"[%s] [PMGloNotExtComSupervisor] [SendNotification] [Client 0x%x] [applicationID2   = %d] {%s}",
    u"[%s] [PMGloNotExtComSupervisor] [SendNotification] [Client 0x%x] [applicationID3   = %d] {%s}",
    u"[%s] [PMGloNotExtComSupervisor] [SendNotification] [Client 0x%x] [applicationID4   = %d] {%s}",
    u"[%s] [PMGloNotExtComSupervisor] [SendNotification] [Client 0x%x] [appCloseWnd1     = %d] {%s}",
    u"[%s] [PMGloNotExtComSupervisor] [SendNotification] [Client 0x%x] [appCloseWnd2     = %d] {%s}",
    u"[%s] [PMGloNotExtComSupervisor] [SendNotification] [Client 0x%x] [appCloseWnd3     = %d] {%s}",
    u"[%s] [PMGloNotExtComSupervisor] [SendNotification] [Client 0x%x] [printerDrvTypeID = %d] {%s}",
};
} // namespace

// The pointers are borrowed and must outlive this object. The logger and the event may be null;
// the client and its listener are used without a test.
PMGloNotExtComSupervisor::PMGloNotExtComSupervisor(NotificationClientEntry* client, ILogger* logger,
                                                   platform::Event* newClientEvent)
    : client_(client), logger_(logger), newClientEvent_(newClientEvent) {}

// Write and read form one exchange: the answer is awaited only after the whole record went out, so
// a partial write returns 0 without reading.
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
    // Any nonzero byte counts as yes, so the byte order of the answer does not matter: 01 00 00 00
    // and 00 00 00 01 both give 1, and four zero bytes give 0.
    return (answer[0] | answer[1] | answer[2] | answer[3]) != 0 ? 1 : 0;
}

int PMGloNotExtComSupervisor::SendNotification(const std::vector<uint8_t>& record) {
    centrepipes::PMNotification fields;
    // A record with an unknown action or a wrong size ends here, before the client or its cache is
    // touched.
    if (!centrepipes::PMNotification::Decode(record, &fields)) {
        return 0;
    }
    // The cache is created on the first valid record for this client. When memory runs out nothing
    // is sent, because the cases below need it.
    if (!client_->cache) {
        client_->cache.reset(new (std::nothrow) PMLastSentCache());
        if (!client_->cache) {
            return 0;
        }
    }
    PMLastSentCache& cache = *client_->cache;
    const int32_t tag = ClientTag(client_);
    // Only a record that is going to be written is logged: first the client, then its fields.
    auto logClient = [&] {
        logger_->Log(u"[%s] [PMGloNotExtComSupervisor] [SendNotification] [Client 0x%x] {%s}", kLevelDebug, tag,
                     kPmSend);
    };
    auto logNumber = [&](const char16_t* format, int32_t value) {
        logger_->Log(format, kLevelDebug, tag, value, kPmSend);
    };
    auto logText = [&](const char16_t* format, const std::u16string& value) {
        logger_->Log(format, kLevelDebug, tag, value, kPmSend);
    };
    switch (fields.actionId) {
    case 1: {
        // Only the last acknowledged message is remembered: A, A, B, A sends the first A, drops
        // the second, and sends B and then A again. The printer ID takes no part in the
        // comparison.
        if (cache.record1Valid && cache.action1 == fields.actionId && cache.criticityLevel == fields.criticityLevel &&
            cache.messageID == fields.messageID && cache.printerName1 == fields.printerName) {
            return 0;
        }
        if (logger_ != nullptr) {
            logClient();
            logNumber(u"[%s] [PMGloNotExtComSupervisor] [SendNotification] [Client 0x%x] [actionId       = %d] {%s}",
                      fields.actionId);
            logNumber(u"[%s] [PMGloNotExtComSupervisor] [SendNotification] [Client 0x%x] [criticityLevel = %d] {%s}",
                      fields.criticityLevel);
            logNumber(u"[%s] [PMGloNotExtComSupervisor] [SendNotification] [Client 0x%x] [messageID      = %d] {%s}",
                      fields.messageID);
            logText(u"[%s] [PMGloNotExtComSupervisor] [SendNotification] [Client 0x%x] [printerID      = %s] {%s}",
                    fields.printerID);
            logText(u"[%s] [PMGloNotExtComSupervisor] [SendNotification] [Client 0x%x] [printerName    = %s] {%s}",
                    fields.printerName);
        }
        if (WriteAndAcknowledge(record) != 1) {
            return 0;
        }
        // Reached only after the acknowledgement; filling the cache earlier would make a retry of
        // a failed send look like a repeat.
        cache.record1Valid = true;
        cache.action1 = fields.actionId;
        cache.criticityLevel = fields.criticityLevel;
        cache.messageID = fields.messageID;
        cache.printerName1 = fields.printerName;
        return 1;
    }
    case 2: {
        // The values are plain 32-bit integers with no padding between them, so comparing their
        // raw bytes compares all twelve.
        if (cache.record2Valid && cache.action2 == fields.actionId &&
            std::memcmp(cache.values, fields.values, sizeof cache.values) == 0 &&
            cache.printerName2 == fields.printerName && cache.printerID2 == fields.printerID) {
            return 0;
        }
        // An empty attachedPrinterId means the client is free. Once attached, it takes action 2
        // only for that printer, though new values for the same printer still pass. Both sides are
        // compared on at most 40 characters, and substr returns a shorter ID whole.
        if (!client_->attachedPrinterId.empty() && client_->attachedPrinterId != fields.printerID.substr(0, 40)) {
            return 0;
        }
        if (logger_ != nullptr) {
            logClient();
            logNumber(u"[%s] [PMGloNotExtComSupervisor] [SendNotification] [Client 0x%x] [actionId         = %d] {%s}",
                      fields.actionId);
            logText(u"[%s] [PMGloNotExtComSupervisor] [SendNotification] [Client 0x%x] [printerName      = %s] {%s}",
                    fields.printerName);
            for (size_t i = 0; i < 12; ++i) {
                // Format i is paired with values[i], so the table of log lines must keep the order
                // in which the record stores its values.
                logNumber(kAction2ValueLines[i], fields.values[i]);
            }
            logText(u"[%s] [PMGloNotExtComSupervisor] [SendNotification] [Client 0x%x] [printerID        = %s] {%s}",
                    fields.printerID);
        }
        if (WriteAndAcknowledge(record) != 1) {
            return 0;
        }
        // The client becomes attached only now that it has accepted the message. The same
        // 40-character cut is used here as in the comparisons, otherwise a longer ID would never
        // match itself.
        client_->attachedPrinterId = fields.printerID.substr(0, 40);
        cache.record2Valid = true;
        cache.action2 = fields.actionId;
        std::memcpy(cache.values, fields.values, sizeof cache.values);
        cache.printerName2 = fields.printerName;
        cache.printerID2 = fields.printerID;
        return 1;
    }
    case 3: {
        // A withdrawal goes only to the client attached to that printer; a free client does not
        // match a record that names one.
        if (client_->attachedPrinterId != fields.printerID.substr(0, 40)) {
            return 0;
        }
        if (logger_ != nullptr) {
            logClient();
            logNumber(u"[%s] [PMGloNotExtComSupervisor] [SendNotification] [Client 0x%x] [actionId  = %d] {%s}",
                      fields.actionId);
            logText(u"[%s] [PMGloNotExtComSupervisor] [SendNotification] [Client 0x%x] [printerID = %s] {%s}",
                    fields.printerID);
        }
        if (WriteAndAcknowledge(record) != 1) {
            return 0;
        }
        client_->attachedPrinterId.clear();
        // Forgetting the last action 2 record lets an identical one be delivered again after the
        // withdrawal. The action 1 part of the cache is kept.
        cache.record2Valid = false;
        if (newClientEvent_ != nullptr) {
            // Signalled after the client has been detached, so whoever wakes on the event can
            // already find it free.
            newClientEvent_->Set();
        }
        return 1;
    }
    case 4:
        if (logger_ != nullptr) {
            logClient();
            logger_->Log(u"[%s] [PMGloNotExtComSupervisor] [SendNotification] [actionId = %d] {%s}", kLevelDebug,
                         fields.actionId, kPmSend);
        }
        // Action 4 is neither compared with the cache nor tied to a printer, so each one is
        // written and the acknowledgement alone decides the result.
        return WriteAndAcknowledge(record);
    // Decode has already refused actions other than 1 to 4, so this branch only completes the
    // switch.
    default:
        return 0;
    }
}

} // namespace quillon
