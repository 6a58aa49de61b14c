#pragma once
// Flow 2 of the broker pipe: one SDK request per connection. The client writes one 1184-byte SDKComMessage;
// the flow performs the action on the printer through its communication object and answers with the same
// record updated. Reads and writes longer than one record's 1024-byte data area travel as a chain of records
// on the same connection (every piece of a read is acknowledged by the client, every piece of a write but the
// last by the service).
#include "BidiCom/ComRequest.h"
#include "ExtCom/GenericComFlowSupervisor.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class Event;
class Waitable;
} // namespace platform

namespace quillon {

// Actions of an SDKComMessage.
constexpr int32_t kSdkActionOpenSession = 1;
constexpr int32_t kSdkActionCloseSession = 2;
constexpr int32_t kSdkActionRead = 3;
constexpr int32_t kSdkActionWrite = 4;
constexpr int32_t kSdkActionReadStatus = 5;
constexpr int32_t kSdkActionEnableSupervision = 6;
constexpr int32_t kSdkActionDisableSupervision = 7;
constexpr int32_t kSdkActionCheckService = 8;
constexpr int32_t kSdkActionRefresh = 9;

// Error codes the flow sets itself (besides the communication request's 1, 10 and 13, passed on as they are).
constexpr int32_t kSdkErrorFailed = 1;
constexpr int32_t kSdkErrorNotAvailable = 11;
constexpr int32_t kSdkErrorNoStatus = 12;

// Refresh selectors of action 9.
constexpr int32_t kSdkRefreshCleaning = 1;
constexpr int32_t kSdkRefreshPrinter = 2;
constexpr int32_t kSdkRefreshRibbon = 3;
constexpr int32_t kSdkRefreshStandby = 4;

constexpr size_t kSdkMessageSize = 1184;
constexpr size_t kSdkChunkCapacity = 1024;
constexpr size_t kSdkSuffixUnits = 32;
// The largest read or write a client may ask for; larger totals are refused before anything is allocated.
constexpr int32_t kSdkMaxTransferSize = 16 * 1024 * 1024;

// One SDKComMessage, field by field (all integers little-endian, the suffix UTF-16LE).
struct SdkComMessage {
    int32_t action = 0;
    int32_t refreshSelector = 0;
    int32_t session = 0;
    int32_t reserved1 = 0;
    int64_t sessionTimeout = 0;
    int32_t timeout = 0;
    int32_t withSession = 0;
    int32_t chunkCount = 0;
    std::array<uint8_t, kSdkChunkCapacity> data{};
    int32_t totalSize = 0;
    int32_t chunkSize = 0;
    int32_t reserved2 = 0;
    std::array<uint8_t, 32> rawStatus{};
    int32_t force = 0;
    int32_t retry = 0;
    std::array<char16_t, kSdkSuffixUnits> clientSuffix{};
    int32_t result = 0;
    int32_t errorCode = 0;

    static SdkComMessage Decode(const uint8_t bytes[kSdkMessageSize]);
    void Encode(uint8_t bytes[kSdkMessageSize]) const;
};

// The client suffix as event-name text: the field is cut at its first zero and always ends at its 32nd unit
// (at most 31 characters). True with *suffix (possibly empty) when what remains holds only ASCII letters,
// digits, "_" and "-"; false otherwise (the request is refused).
bool ClientSuffixText(const SdkComMessage& message, std::string* suffix);

// The per-printer events of the client flows, created when missing as manual-reset signalled events:
// "Local\SUPENABLED" + ID (printer not under active supervision) and "Local\OFFLINE" + ID (not initialised).
class ClientFlowEvents {
public:
    ClientFlowEvents();
    ~ClientFlowEvents();
    ClientFlowEvents(const ClientFlowEvents&) = delete;
    ClientFlowEvents& operator=(const ClientFlowEvents&) = delete;

    // Opens both events of the printer ID. False when one could not be made.
    bool Open(const std::u16string& printerId);
    void Close();
    platform::Event* Supervision() const { return supervision_.get(); }
    platform::Event* Offline() const { return offline_.get(); }
    // True when the supervision event is signalled (or missing): the printer is not for clients now.
    bool SupervisionSignalled() const;
    bool OfflineSignalled() const;

private:
    std::unique_ptr<platform::Event> supervision_;
    std::unique_ptr<platform::Event> offline_;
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
    void UseSessionOf(ComRequest* request, const SdkComMessage& message);
    // result 1 and no error when passed, else result 0 with `errorCode`.
    static void SetOutcome(SdkComMessage& message, bool passed, int32_t errorCode);
    // A refused or failed read or write: no chunks, no data.
    static void FailTransfer(SdkComMessage& message, int32_t errorCode);

    void OpenSession(SdkComMessage& message);
    void CloseSession(SdkComMessage& message);
    void ReadData(SdkComMessage& message);
    void WriteData(SdkComMessage& message);
    void ReadStatus(SdkComMessage& message);
    void ChangeSupervision(SdkComMessage& message, int enable);
    void Refresh(SdkComMessage& message);

    bool SendRecord(const SdkComMessage& message);
    bool ReceiveRecord(SdkComMessage* message);

    ClientFlowEvents events_;
    std::unique_ptr<platform::Event> cancelEvent_;
    std::array<platform::Waitable*, 4> abortEvents_{};
    int32_t abortCount_ = 0;
    const char16_t* actionText_ = u"";
    std::u16string printerName_;
};

} // namespace quillon
