/*
 * Handles one connection as a single exchange: a fixed-size request is read and decoded, its
 * command is passed to the update manager, and the same record goes back with the result filled
 * in. Once there is a listener, each return path stops it first, whether or not an answer was
 * sent.
 */
#include "ExtCom/CSUComFlowSupervisor.h"

#include "ChkSwUpd/IChkSwUpdManager.h"
#include "ExtCom/FlowSupport.h"
#include "Logger/LogLevel.h"
#include "PipeListener/IPipeListener.h"
#include "centrepipes/SwUpdControlRecord.h"

namespace quillon {

namespace {
constexpr const char16_t* kProcessing = u"quillon::CSUComFlowSupervisor::ThreadProcessing";
} // namespace

CSUComFlowSupervisor::CSUComFlowSupervisor(ILogger* logger) : GenericComFlowSupervisor(logger) {
    LogLifecycle(u"CSUComFlowSupervisor", u"Creating", u"quillon::CSUComFlowSupervisor::CSUComFlowSupervisor");
}

CSUComFlowSupervisor::~CSUComFlowSupervisor() {
    LogLifecycle(u"CSUComFlowSupervisor", u"Destructing", u"quillon::CSUComFlowSupervisor::~CSUComFlowSupervisor");
    // Called here and not left to the base destructor: by then a virtual call to ThreadProcessing
    // would no longer reach this override.
    EndFlow();
}

void CSUComFlowSupervisor::ThreadProcessing() {
    if (listener_ == nullptr) {
        return;
    }
    uint8_t request[kRequestSize] = {};
    int got = 0;
    // A short read counts as a failure, so Decode gets a full record. Without an update manager
    // the request is still read, but the connection ends unanswered.
    if (listener_->Read(request, kRequestSize, &got) != 1 || got != kRequestSize || updateManager_ == nullptr) {
        listener_->Stop();
        return;
    }
    centrepipes::SwUpdControlRecord record = centrepipes::SwUpdControlRecord::Decode(request);
    const int32_t command = record.command;
    const int32_t argument = record.argument;
    const char16_t* what = nullptr;
    int32_t result = 0;
    switch (command) {
    case centrepipes::kSwUpdCommandEnable:
        what = u"request enabling check sw update";
        break;
    case centrepipes::kSwUpdCommandDisable:
        what = u"request disabling check sw update";
        break;
    case centrepipes::kSwUpdCommandExclude:
        what = u"request excluding current sw update";
        break;
    default:
        // Returning here means that below this switch the text pointer is set and the command is
        // one of the three known ones.
        listener_->Stop();
        return;
    }
    ILogger* logger = GetLogger();
    if (logger != nullptr) {
        logger->Log(u"[%s] [CSUComFlowSupervisor] [Receive] [%s] {%s}", kLevelDebug, what, kProcessing);
    }
    if (command == centrepipes::kSwUpdCommandEnable) {
        result = updateManager_->Start(argument);
    } else if (command == centrepipes::kSwUpdCommandDisable) {
        result = updateManager_->Stop(argument);
    } else {
        // Only the exclude command can reach this branch. The call's outcome is not consulted.
        updateManager_->ExcludeCurrentUpd();
        result = 1;
    }
    // Command and argument stay as received: a request of 2, 1 for which Stop returns 1 is
    // answered as 2, 1, 1.
    record.result = result;
    const auto answer = record.Encode();
    if (logger != nullptr) {
        logger->Log(u"[%s] [CSUComFlowSupervisor] [Receive] [%s] [Send result] {%s}", kLevelDebug, what, kProcessing);
    }
    int written = 0;
    // A partial write counts as a failure, which changes only the log line; nothing is sent again.
    const bool sent = listener_->Write(answer.data(), kRequestSize, &written) == 1 && written == kRequestSize;
    if (logger != nullptr) {
        logger->Log(sent ? u"[%s] [CSUComFlowSupervisor] [Receive] [%s] [Send result] [pass] {%s}"
                         : u"[%s] [CSUComFlowSupervisor] [Receive] [%s] [Send result] [fail] {%s}",
                    kLevelDebug, what, kProcessing);
    }
    listener_->Stop();
}

} // namespace quillon
