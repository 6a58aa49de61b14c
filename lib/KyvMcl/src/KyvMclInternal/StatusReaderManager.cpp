/*
 * Spaces out the status readings of one printer and remembers the latest result. GetDeviceStatus
 * waits for the rest of the spacing, reads into current_ and copies that to last_, whose time
 * stamp sets the next wait. SetDeviceStatus feeds in statuses that arrived with command replies,
 * which restarts the spacing in the same way.
 */
#include "StatusReaderManager.h"

#include "Log.h"
#include "ProcessState.h"

#include "platform/Waitable.h"
#include "platform/WinError.h"
#include "printerstatus/ReadTime.h"

#include <chrono>
#include <thread>
#include <vector>

namespace KyvMclInternal {

namespace {

// File times count units of 100 ns, so a difference of 1250000 is 125 ms.
constexpr uint64_t kFileTimeUnitsPerMs = 10000;

// How long the status stamped at readTime still blocks a new reading (0 when none). A stamp in the future
// (the clock was set back) blocks for the whole spacing at most.
uint32_t RemainingSpacingMs(uint64_t readTime) {
    if (readTime == 0) {
        return 0;
    }
    const uint64_t now = printerstatus::CurrentFileTime();
    if (readTime > now) {
        return kStatusSpacingMs;
    }
    // The division rounds the age down, so the wait comes out up to 1 ms too long rather than too
    // short. With a spacing of 500 and an age of 125.9 ms, ageMs is 125 and 375 remain.
    const uint64_t ageMs = (now - readTime) / kFileTimeUnitsPerMs;
    return ageMs >= kStatusSpacingMs ? 0 : static_cast<uint32_t>(kStatusSpacingMs - ageMs);
}

} // namespace

StatusReaderManager::StatusReaderManager(const LowComManager* com)
    : com_(com), last_(std::make_unique<DeviceStatus>()), current_(std::make_unique<DeviceStatus>()) {
    ProcessState::Instance().CountAllocation(last_.get());
    ProcessState::Instance().CountAllocation(current_.get());
}

StatusReaderManager::~StatusReaderManager() {
    // Counted here, while the pointers can still be read; the records themselves are freed after
    // this body, with the members.
    ProcessState::Instance().CountDeallocation(current_.get());
    ProcessState::Instance().CountDeallocation(last_.get());
}

bool StatusReaderManager::Initialize() {
    if (initialized_) {
        return false;
    }
    initialized_ = true;
    return true;
}

bool StatusReaderManager::WaitForSpacing(const DeviceContext& context) const {
    const uint32_t remaining = RemainingSpacingMs(last_->readTime);
    if (remaining == 0) {
        return true;
    }
    // Without stop events nothing can cut the wait short, so a plain sleep does.
    if (context.StopEventCount() <= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(remaining));
        return true;
    }
    std::vector<platform::Waitable*> events(context.stopEvents, context.stopEvents + context.StopEventCount());
    const uint32_t result = platform::WaitForAny(events, remaining);
    // Only a wait that ran its full time counts as passed; any other result makes GetDeviceStatus
    // skip the reading.
    return result == platform::kWaitTimeout;
}

bool StatusReaderManager::GetDeviceStatus(const DeviceContext& context, bool force, uint32_t timeoutMs,
                                          DeviceStatus* out) {
    // Answers from the stored record without touching the printer. The result of the earlier
    // reading is not kept, so it is worked out from the record's valid and noStatus fields.
    if (!force && last_->readTime != 0 && RemainingSpacingMs(last_->readTime) > 0) {
        *out = *last_;
        return last_->valid != 0 || last_->noStatus != 0;
    }
    bool read = false;
    if (WaitForSpacing(context)) {
        read = com_->ReadStatus(context, timeoutMs, current_.get());
    } else {
        // The wait was stopped, so the record is cleared of the previous reading and stamped with
        // the present time; the failure then counts for the spacing like a real reading.
        current_->ResetForReading();
        current_->StampNow();
    }
    if (read && current_->valid) {
        LogStatus(u"GetDeviceStatus", *current_);
    } else {
        KYVMCL_LOG(kLogTrace, this, u"GetDeviceStatus failed (%s) : read (%d), valid (%u), no status (%u)",
                   context.WideName(), read ? 1 : 0, current_->valid, current_->noStatus);
    }
    *last_ = *current_;
    *out = *current_;
    return read;
}

void StatusReaderManager::SetDeviceStatus(const DeviceStatus& status) {
    *current_ = status;
    *last_ = status;
    if (status.valid) {
        LogStatus(u"SetDeviceStatus", status);
    } else {
        KYVMCL_LOG(kLogTrace, this, u"SetDeviceStatus  failed");
    }
}

void StatusReaderManager::LogStatus(const char16_t* what, const DeviceStatus& status) const {
    const std::u16string hex = HexText(status.rawStatus.data(), status.rawStatus.size());
    KYVMCL_LOG(kLogTrace, this, u"%s : status (%s), session (%d)", what, hex.c_str(), status.session);
}

} // namespace KyvMclInternal
