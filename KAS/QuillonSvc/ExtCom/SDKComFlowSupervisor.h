#pragma once
// Flow 2 of the broker pipe: one SDK request per connection. The client writes one 1184-byte SDKComMessage;
// the flow performs the action on the printer through its communication object and answers with the same
// record updated. Reads and writes longer than one record's 1024-byte data area travel as a chain of records
// on the same connection (every piece of a read is acknowledged by the client, every piece of a write but the
// last by the service).
#include "BidiCom/ComRequest.h"
#include "ExtCom/GenericComFlowSupervisor.h"
#include "centrepipes/SDKComMessage.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class Event;
class Waitable;
} // namespace platform

namespace quillon {

// The record and its constants, as the flow names them.
using centrepipes::kSdkActionCheckService;
using centrepipes::kSdkActionCloseSession;
using centrepipes::kSdkActionDisableSupervision;
using centrepipes::kSdkActionEnableSupervision;
using centrepipes::kSdkActionOpenSession;
using centrepipes::kSdkActionRead;
using centrepipes::kSdkActionReadStatus;
using centrepipes::kSdkActionRefresh;
using centrepipes::kSdkActionWrite;
using centrepipes::kSdkChunkCapacity;
using centrepipes::kSdkErrorFailed;
using centrepipes::kSdkErrorNoStatus;
using centrepipes::kSdkErrorNotAvailable;
using centrepipes::kSdkMessageSize;
using centrepipes::kSdkRefreshCleaning;
using centrepipes::kSdkRefreshPrinter;
using centrepipes::kSdkRefreshRibbon;
using centrepipes::kSdkRefreshStandby;
using centrepipes::kSdkSuffixUnits;

// The largest read or write a client may ask for; larger totals are refused before anything is allocated.
constexpr int32_t kSdkMaxTransferSize = 16 * 1024 * 1024;

// The client suffix as event-name text: the field is cut at its first zero and always ends at its 32nd unit
// (at most 31 characters). True with *suffix (possibly empty) when what remains holds only ASCII letters,
// digits, "_" and "-"; false otherwise (the request is refused).
bool ClientSuffixText(const centrepipes::SDKComMessage& message, std::string* suffix);

// The per-printer events of the client flows, created when missing as manual-reset signalled events:
// "Local\SUPENABLED" + ID (printer not under active supervision) and "Local\OFFLINE" + ID (not initialised).
class ClientFlowEvents {
public:
    struct Pair;

    ClientFlowEvents();
    ~ClientFlowEvents();
    ClientFlowEvents(const ClientFlowEvents&) = delete;
    ClientFlowEvents& operator=(const ClientFlowEvents&) = delete;

    // Keeps both events of the printer ID open in this process while the result is held, so that the flows of
    // the printer's broker share them instead of opening them for every request. Null when one could not be
    // made (each flow then opens its own).
    static std::shared_ptr<Pair> Keep(const std::u16string& printerId);

    // Opens both events of the printer ID (the kept ones when there are). False when one could not be made.
    bool Open(const std::u16string& printerId);
    void Close();
    platform::Event* Supervision() const;
    platform::Event* Offline() const;
    // True when the supervision event is signalled (or missing): the printer is not for clients now.
    bool SupervisionSignalled() const;
    bool OfflineSignalled() const;

private:
    std::shared_ptr<Pair> events_;
};

class IPipeListener;

class SDKComFlowSupervisor : public GenericComFlowSupervisor {
public:
    explicit SDKComFlowSupervisor(ILogger* logger);
    ~SDKComFlowSupervisor() override;

    void ThreadProcessing() override;

private:
    bool Available() const;
    // Abort events of printer operations (stop, supervision, offline, cancel when open) into the request.
    void UseAbortEvents(ComRequest* request);
    bool AbortSignalled() const;
    void LogAction(const char16_t* suffix, const char16_t* extra = u"");
    // Session, session time-out and abort events of the client's record into the request.
    void UseSessionOf(ComRequest* request, const centrepipes::SDKComMessage& message);
    // result 1 and no error when passed, else result 0 with `errorCode`.
    static void SetOutcome(centrepipes::SDKComMessage& message, bool passed, int32_t errorCode);
    // A refused or failed read or write: no chunks, no data.
    static void FailTransfer(centrepipes::SDKComMessage& message, int32_t errorCode);

    void OpenSession(centrepipes::SDKComMessage& message);
    void CloseSession(centrepipes::SDKComMessage& message);
    void ReadData(centrepipes::SDKComMessage& message);
    void WriteData(centrepipes::SDKComMessage& message);
    void ReadStatus(centrepipes::SDKComMessage& message);
    void ChangeSupervision(centrepipes::SDKComMessage& message, int enable);
    void Refresh(centrepipes::SDKComMessage& message);

    bool SendRecord(const centrepipes::SDKComMessage& message);
    bool ReceiveRecord(centrepipes::SDKComMessage* message);

    ClientFlowEvents events_;
    std::unique_ptr<platform::Event> cancelEvent_;
    std::array<platform::Waitable*, 4> abortEvents_{};
    int32_t abortCount_ = 0;
    const char16_t* actionText_ = u"";
    std::u16string printerName_;
};

} // namespace quillon
