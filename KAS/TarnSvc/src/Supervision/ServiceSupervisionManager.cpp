/*
 * Maintains the set of printers announced by the centre and answers requests about them.
 * Initialize starts a client whose records reach ProcessPrinterListRecord, which adds or removes a
 * DeviceItemManager in items_, keyed by UTF-8 printer name; losing the connection empties the map.
 * The request methods look a printer up there and turn its numbers into words, or pass a button or
 * a supervision switch on. lock_ guards items_ for both the client callbacks and the requests, and
 * it is not recursive, so code that already holds it must use the NoLock helpers.
 */
#include "ServiceSupervisionManager.h"

#include "DeviceItemManager.h"
#include "Centre/IDeviceCommunicationManager.h"
#include "IDeviceNotificationManager.h"
#include "KASClientManager.h"
#include "centrepipes/NotificationRecords.h"
#include "../../Include/PrintLog.h"
#include "RpcNames.h"
#include "ServiceSupervisionKeys.h"
#include "TarnKeys.h"

#include "platform/Text.h"

#include <new>
#include <vector>

namespace Tarn {

namespace {

constexpr const char* kCodeSupervisionError = "1000";
constexpr const char* kCodeSetEventError = "1001";
constexpr const char* kCodeDeviceNotFound = "1100";
constexpr const char* kCodeAlreadySupervised = "1101";
constexpr const char* kCodeAlreadyUnsupervised = "1102";
constexpr const char* kCodeNoEventWaiting = "1103";
constexpr const char* kCodeActionNotFound = "1104";
constexpr const char* kCodeDifferentEvent = "1105";

constexpr const char* kDefaultListShutdownTimeout = "10000";
// GetEventNoLock writes this word when no event is active, and SetDeviceEvent compares against it,
// so both must share the constant.
constexpr const char* kNone = "NONE";
constexpr const char* kOk = "OK";

constexpr int32_t kActionAdd = 1;
constexpr int32_t kActionRemove = 2;

struct Action {
    const char* name;
    int32_t code;
};
// Read in both directions, by ActionName and ActionCode, so codes and names must each stay unique.
constexpr Action kActions[] = {
    {"OK", kButtonOk}, {"CANCEL", kButtonCancel}, {"RETRY", kButtonRetry}, {"NONE", kButtonNone}};

struct MessageName {
    int32_t code;
    const char* name;
};
// The first row must stay PRINTER_NOT_SUPERVISED, because StateName falls back to it for a code
// not listed, such as 202. Codes 206 and 260 share a name, so a name does not always lead back to
// one code.
constexpr MessageName kMessageNames[] = {
    {200, "PRINTER_NOT_SUPERVISED"},
    {201, "PRINTER_OFFLINE"},
    {203, "PRINTER_READY"},
    {204, "INF_PRINTING_RUNNING"},
    {205, "INF_ENCODING_RUNNING"},
    {206, "INF_SLEEP_MODE"},
    {207, "DEF_NO_RIBBON"},
    {209, "INF_UNKNOWN_RIBBON"},
    {211, "INF_WRONG_ZONE_RIBBON"},
    {213, "INF_WRONG_ZONE_ALERT"},
    {215, "INF_WRONG_ZONE_EXPIRED"},
    {217, "ERR_BAD_RIBBON"},
    {219, "INF_RIBBON_LOW"},
    {221, "RIBBON_ENDED"},
    {223, "ERR_RIBBON_ERROR"},
    {225, "FEEDER_EMPTY"},
    {227, "DEF_WAIT_DUVO"},
    {229, "DEF_DUVO_ON_EJECT"},
    {231, "ERR_MECHANICAL"},
    {233, "DEF_COVER_OPEN"},
    {235, "ERR_COVER_OPEN"},
    {237, "ERR_BLANK_TRACK"},
    {239, "ERR_MAGNETIC_DATA"},
    {241, "ERR_READ_MAGNETIC"},
    {243, "ERR_WRITE_MAGNETIC"},
    {245, "ERR_HEAD_TEMP"},
    {247, "DEF_COOLING"},
    {249, "INF_CLEANING"},
    {251, "INF_CLEAN_LAST_OUTWARRANTY"},
    {253, "INF_CLEANING_REQUIRED"},
    {255, "INF_CLEANING_ADVANCED"},
    {257, "INF_CLEANING_RUNNING"},
    {260, "INF_SLEEP_MODE"},
    {262, "INF_UPDATING_FIRMWARE"},
    {263, "CFG_MAGNETIC"},
    {265, "DEF_UNSUPPORTED_RIBBON"},
    {267, "CFG_FLIP"},
    {269, "DEF_HOPPER_FULL"},
    {271, "ERR_HOPPER_FULL"},
    {273, "ERR_REJECT_BOX_FULL"},
    {275, "NOT_FLIP_ACT"},
    {276, "BUSY"},
    {278, "INF_FEEDER_NEAR_EMPTY"},
    {280, "CFG_EXTENDED_RESOLUTION"},
    {282, "DEF_PRINTER_LOCKED"},
    {284, "PRINTER_STATUS_DISABLED"},
    {285, "INF_LAMINATING_RUNNING"},
    {286, "INF_LAMI_CLEANING_RUNNING"},
    {287, "INF_LAMI_UPDATING_FIRMWARE"},
    {288, "DEF_NO_LAMINATE"},
    {290, "INF_LAMINATE_UNKNOWN"},
    {292, "INF_LAMINATE_LOW"},
    {294, "LAMINATE_END"},
    {296, "ERR_LAMINATE"},
    {298, "DEF_LAMINATE_UNSUPPORTED"},
    {300, "ERR_LAMI_MECHANICAL"},
    {302, "DEF_LAMI_COVER_OPEN"},
    {304, "INF_LAMI_TEMP_NOT_READY"},
    {306, "ERR_LAMI_TEMPERATURE"},
    {308, "DEF_LAMI_HOPPER_FULL"},
    {310, "ERR_LAMI_COVER_OPEN"},
    {312, "ERR_FEATURE"},
    {352, "DEF_POWER_SUPPLY"},
};

// Returns null for a code not in the table; GetEventNoLock then leaves that button out.
const char* ActionName(int32_t code) {
    for (const Action& action : kActions) {
        if (action.code == code) {
            return action.name;
        }
    }
    return nullptr;
}

// Leaves *code untouched when the name is unknown.
bool ActionCode(const std::string& name, int32_t* code) {
    for (const Action& action : kActions) {
        if (name == action.name) {
            *code = action.code;
            return true;
        }
    }
    return false;
}

} // namespace

// Puts n in place of the first "%d" only: "Type%dName" with 3 becomes "Type3Name". A pattern
// without "%d" comes back unchanged.
std::string DeviceTypeKey(const char* pattern, int n) {
    std::string key = pattern;
    const size_t at = key.find("%d");
    return at == std::string::npos ? key : key.replace(at, 2, std::to_string(n));
}

std::unique_ptr<IServiceSupervisionManager> ServiceSupervisionManager::Create(const ConfigList& names,
                                                                              const ConfigList& values) {
    // With nothrow, failure to allocate the object gives a null pointer, which callers must check.
    // Exceptions thrown inside the constructor still get out.
    return std::unique_ptr<IServiceSupervisionManager>(new (std::nothrow) ServiceSupervisionManager(names, values));
}

ServiceSupervisionManager::ServiceSupervisionManager(const ConfigList& names, const ConfigList& values)
    : names_(names), values_(values) {
    const std::string* address = FindConfigValue(names_, values_, kKeySupervisionServerAddress);
    if (address != nullptr) {
        pipeAddress_ = *address + ConfigText(names_, values_, kKeySupervisionUniqueId, "");
    }
    reconnectDelay_ = ConfigInt32(names_, values_, kKeySupervisionPollingInterval, 2000);
    shutdownTimeout_ = ConfigText(names_, values_, kKeySupervisionShutdownTimeout, kDefaultListShutdownTimeout);
    const char* thresholdKeys[] = {kKeySupervisionCriticityMaxS0, kKeySupervisionCriticityMaxS1,
                                   kKeySupervisionCriticityMaxS2, kKeySupervisionCriticityMaxS3};
    for (size_t i = 0; i < 4; ++i) {
        // The present value serves as the default, so a threshold that is not configured keeps its
        // initial bound.
        thresholds_[i] = ConfigInt32(names_, values_, thresholdKeys[i], thresholds_[i]);
    }
    const int32_t types = ConfigInt32(names_, values_, kKeySupervisionDeviceTypeNb, 0);
    // Keys are numbered from 1. The configured count is capped at kMaxDeviceTypes, and zero or a
    // negative count reads no types.
    for (int32_t n = 1; n <= types && n <= kMaxDeviceTypes; ++n) {
        const std::string name =
            ConfigText(names_, values_, DeviceTypeKey(kKeySupervisionDeviceTypeDrvName, n), kDefaultDeviceTypeDrvName);
        // Types with no configured name all fall under the default name, where the last one read
        // replaces the earlier ones.
        deviceTypes_[name] = ConfigInt32(names_, values_, DeviceTypeKey(kKeySupervisionDeviceTypeDrvId, n), 0);
    }
}

ServiceSupervisionManager::~ServiceSupervisionManager() {
    if (state_ == 1) {
        state_ = 2;
        // Not under the lock: the client thread may be waiting for it in OnProcessingData.
        client_->Stop();
        client_.reset();
        // Clearing the map destroys the items, and each stops its own client. Their callbacks take
        // the item's lock and not this one, so they are not blocked by it being held here.
        std::lock_guard<std::mutex> guard(lock_);
        items_.clear();
    }
}

bool ServiceSupervisionManager::Initialize() {
    if (state_ != 0) {
        return false;
    }
    client_ = std::make_unique<KASClientManager>(this, ConfigList{"serveraddress", "shutdowntimeout"},
                                                 ConfigList{pipeAddress_, shutdownTimeout_});
    // List records must have exactly the size of record_, whereas the device clients accept any
    // size and leave that check to OnUpdateData.
    if (client_->Start(kClientKindPrinterList, reconnectDelay_, 1, kSizeCheckExact, record_,
                       static_cast<int32_t>(sizeof(record_)))) {
        state_ = 1;
        return true;
    }
    // state_ is left at 0, so a later Initialize can build a new client.
    client_->Stop();
    client_.reset();
    return false;
}

// Each threshold is the inclusive upper end of its band. With thresholds 10, 20, 30 and 40, 10 is
// OFF, 20 is READY, 21 is WARNING and 40 is ERROR, while -1 and 41 fall through to OFF. The
// thresholds must rise, or some bands can never be reached.
std::string ServiceSupervisionManager::StateWord(int32_t x) const {
    if (x >= 0 && x <= thresholds_[0]) {
        return "OFF";
    }
    if (x > thresholds_[0] && x <= thresholds_[1]) {
        return "READY";
    }
    if (x > thresholds_[1] && x <= thresholds_[2]) {
        return "WARNING";
    }
    if (x > thresholds_[2] && x <= thresholds_[3]) {
        return "ERROR";
    }
    return "OFF";
}

std::string ServiceSupervisionManager::StateName(int32_t messageID) {
    for (const MessageName& entry : kMessageNames) {
        if (entry.code == messageID) {
            return entry.name;
        }
    }
    return kMessageNames[0].name;
}

// The reply arguments are left untouched: unlike device records, list records are not acknowledged
// with data from here.
void ServiceSupervisionManager::OnProcessingData(const uint8_t**, int32_t*) {
    ProcessPrinterListRecord(record_, client_ ? client_->LastRecordSize() : sizeof(record_));
}

void ServiceSupervisionManager::ProcessPrinterListRecord(const uint8_t* record, size_t size) {
    centrepipes::QLUINotification notification;
    // The size must match exactly; a longer record is refused here, although DeviceItemManager
    // would read the part it knows.
    if (record == nullptr || size != kPrinterListRecordSize ||
        !centrepipes::QLUINotification::Decode(std::vector<uint8_t>(record, record + size), &notification)) {
        return;
    }
    // The UTF-8 form is the map key and the name that requests use; name16 serves the log.
    const std::string name = platform::Utf16ToUtf8(notification.printerName);
    const std::string id = platform::Utf16ToUtf8(notification.printerID);
    const std::u16string name16 = platform::Utf8ToUtf16(name);
    std::lock_guard<std::mutex> guard(lock_);
    switch (notification.actionId) {
    case kActionAdd: {
        // A repeated add is ignored, so the existing item keeps its status, its pending event and
        // its client.
        if (items_.count(name) != 0) {
            return;
        }
        PrintLog(kLogDebug, u"[ThreadID: %d] [ServiceSupervisionManager] [OnProcessingData] [Add device] [%s]",
                 CurrentThreadId(), name16);
        auto item = std::make_unique<DeviceItemManager>(names_, values_);
        // The item enters the map only once its client has started, so lookups never meet one that
        // is not initialized. A failed item is destroyed here, and a later add record can try
        // again.
        if (item->Initialize(notification.printerDrvTypeID, notification.printerPortTypeID, name, id)) {
            items_[name] = std::move(item);
        } else {
            PrintLog(kLogDebug,
                     u"[ThreadID: %d] [ServiceSupervisionManager] [OnProcessingData] [Add device] [fail] [%s]",
                     CurrentThreadId(), name16);
        }
        return;
    }
    case kActionRemove: {
        auto found = items_.find(name);
        if (found == items_.end()) {
            return;
        }
        PrintLog(kLogDebug, u"[ThreadID: %d] [ServiceSupervisionManager] [OnProcessingData] [Remove device] [%s]",
                 CurrentThreadId(), name16);
        // Destroys the item and thereby stops its client, so pointers obtained from FindNoLock
        // must not outlive lock_.
        items_.erase(found);
        return;
    }
    default:
        return;
    }
}

void ServiceSupervisionManager::OnNoConnection() {
    PrintLog(kLogDebug, u"[ThreadID: %d] [ServiceSupervisionManager] [OnNoConnection]", CurrentThreadId());
    std::lock_guard<std::mutex> guard(lock_);
    // Without the centre the list can no longer be kept current. Requests for a printer then give
    // "1100" until a new add record brings it back.
    items_.clear();
}

// Call with lock_ held, and use the pointer only while it is held, since a remove record or a lost
// connection destroys the item.
DeviceItemManager* ServiceSupervisionManager::FindNoLock(const std::string& printerName) const {
    auto found = items_.find(printerName);
    return found != items_.end() ? found->second.get() : nullptr;
}

// Builds one entry per printer, separated by semicolons, with more detail at each level: "0" gives
// "A;B", "1" gives "A,READY;B,OFF", and "2" adds the message name, as in "A,READY,PRINTER_READY".
// With no match the output is empty and the code is still success.
std::string ServiceSupervisionManager::List(const std::string& level, const std::string& deviceType,
                                            std::string& output) {
    std::lock_guard<std::mutex> guard(lock_);
    if (level != "0" && level != "1" && level != "2") {
        return kCodeInvalidParams;
    }
    output.clear();
    auto type = deviceTypes_.find(deviceType);
    // An unknown device type is not an error; it selects the printers whose driver type is 0.
    const int32_t driverType = type != deviceTypes_.end() ? type->second : 0;
    for (const auto& entry : items_) {
        int32_t criticity = -1;
        int32_t message = kMessagePrinterNotSupervised;
        entry.second->GetState(&criticity, &message);
        // Printers that are announced but not supervised are left out here, although GetState
        // still answers for them.
        if (entry.second->GetPrinterDrvTypeID() != driverType || message == kMessagePrinterNotSupervised) {
            continue;
        }
        if (!output.empty()) {
            output += ";";
        }
        output += entry.first;
        if (level != "0") {
            output += "," + StateWord(criticity);
        }
        if (level == "2") {
            output += "," + StateName(message);
        }
    }
    return kCodeSuccess;
}

std::string ServiceSupervisionManager::GetState(const std::string& printerName, std::string& output) {
    std::lock_guard<std::mutex> guard(lock_);
    DeviceItemManager* item = FindNoLock(printerName);
    if (item == nullptr) {
        return kCodeDeviceNotFound;
    }
    int32_t criticity = -1;
    int32_t message = kMessagePrinterNotSupervised;
    item->GetState(&criticity, &message);
    // With non-negative thresholds, criticity -1 and message 200 read
    // "OFF,PRINTER_NOT_SUPERVISED".
    output = StateWord(criticity) + "," + StateName(message);
    return kCodeSuccess;
}

// Expects lock_ to be held, so that GetEvent and SetDeviceEvent can share it. Event 235 with the
// OK and CANCEL buttons gives "ERR_COVER_OPEN:OK,CANCEL"; if no button has a name, the text ends
// at the colon.
std::string ServiceSupervisionManager::GetEventNoLock(const std::string& printerName, std::string& output) const {
    DeviceItemManager* item = FindNoLock(printerName);
    if (item == nullptr) {
        return kCodeDeviceNotFound;
    }
    DeviceEvent event;
    item->GetEvent(&event);
    if (!event.active) {
        output = kNone;
        return kCodeSuccess;
    }
    output = StateName(event.eventID) + ":";
    bool first = true;
    for (int32_t button : {event.buttonID1, event.buttonID2, event.buttonID3}) {
        const char* name = button != kButtonNone ? ActionName(button) : nullptr;
        if (name == nullptr) {
            continue;
        }
        output += (first ? "" : ",") + std::string(name);
        // Cleared only after a name is written, so skipped buttons leave no stray comma.
        first = false;
    }
    return kCodeSuccess;
}

std::string ServiceSupervisionManager::GetEvent(const std::string& printerName, std::string& output) {
    std::lock_guard<std::mutex> guard(lock_);
    return GetEventNoLock(printerName, output);
}

std::string ServiceSupervisionManager::SetDeviceEvent(const std::string& eventName, const std::string& actionName,
                                                      const std::string& printerName, std::string& output) {
    std::lock_guard<std::mutex> guard(lock_);
    int32_t button = kButtonNone;
    if (!ActionCode(actionName, &button)) {
        return kCodeInvalidParams;
    }
    output.clear();
    std::string pending;
    // The lock stays held from this lookup until the event is raised, so the printer cannot leave
    // items_ in between.
    const std::string code = GetEventNoLock(printerName, pending);
    if (code != kCodeSuccess) {
        return code;
    }
    if (pending == kNone) {
        return kCodeNoEventWaiting;
    }
    if (pending.find(actionName) == std::string::npos) {
        return kCodeActionNotFound;
    }
    if (pending.find(eventName) == std::string::npos) {
        return kCodeDifferentEvent;
    }
    // %S is used for the std::string arguments, where the other log lines use %s for UTF-16 text.
    PrintLog(kLogInformation, u"[ThreadID: %d] [ServiceSupervisionManager] [SetDeviceEvent] [%S:%S]", CurrentThreadId(),
             eventName, actionName);
    // FindNoLock cannot return null here, because GetEventNoLock has just found the same printer
    // under the same lock.
    if (!FindNoLock(printerName)->RaiseDeviceEvent(button)) {
        return kCodeSetEventError;
    }
    output = kOk;
    return kCodeSuccess;
}

// Asks the centre to switch supervision of a printer that is already in items_. Nothing in the
// item is changed here; its status moves only when a notification record arrives.
std::string ServiceSupervisionManager::SwitchSupervision(const std::string& printerName, bool enable,
                                                         std::string& output) {
    std::lock_guard<std::mutex> guard(lock_);
    output.clear();
    DeviceItemManager* item = FindNoLock(printerName);
    if (item == nullptr) {
        return kCodeDeviceNotFound;
    }
    int32_t criticity = -1;
    int32_t message = kMessagePrinterNotSupervised;
    item->GetState(&criticity, &message);
    // Judged by the last message received, so a printer with no status record yet is taken by its
    // initial message.
    const bool supervised = message != kMessagePrinterNotSupervised;
    if (enable && supervised) {
        return kCodeAlreadySupervised;
    }
    if (!enable && !supervised) {
        return kCodeAlreadyUnsupervised;
    }
    // A new access object is made for each call and released on return. lock_ is held throughout,
    // so other requests and list records wait until the switch is done.
    std::unique_ptr<IDeviceCommunicationManager> access = IDeviceCommunicationManager::Create(kDeviceCommunicationKind);
    if (!access || !access->Initialize()) {
        return kCodeInternalError;
    }
    if (access->SetSupervision(platform::Utf8ToUtf16(printerName), enable) != 0) {
        return kCodeSupervisionError;
    }
    output = kOk;
    return kCodeSuccess;
}

// Despite the name, this adds nothing to items_: a printer the centre has not announced gives
// "1100".
std::string ServiceSupervisionManager::AddDevice(const std::string& printerName, std::string& output) {
    return SwitchSupervision(printerName, true, output);
}

std::string ServiceSupervisionManager::RemoveDevice(const std::string& printerName, std::string& output) {
    return SwitchSupervision(printerName, false, output);
}

} // namespace Tarn
