#include "StatusManager/StatusNamedEvents.h"

namespace quillon {

void StatusNamedEvents::Create(const std::string& printerId) {
    for (int i = 0; i < 4; ++i) {
        events_[kEv1 + i] = platform::Event::Create(kEventPrefix + std::to_string(i + 1) + printerId, true, false);
    }
    events_[kSupEnabled] = platform::Event::Create(kSupEnabledPrefix + printerId, true, true);
    events_[kOffline] = platform::Event::Create(kOfflinePrefix + printerId, true, true);
}

void StatusNamedEvents::Release() {
    for (auto& event : events_) {
        event.reset();
    }
}

void StatusNamedEvents::Set(Which which) {
    if (events_[which]) {
        events_[which]->Set();
    }
}

void StatusNamedEvents::Reset(Which which) {
    // The polling resets some events every cycle: one that is not signalled is left alone, so that the
    // cycle reads its state instead of taking the lock that every named event shares.
    if (events_[which] && events_[which]->IsSignalled()) {
        events_[which]->Reset();
    }
}

bool StatusNamedEvents::IsSignalled(Which which) const {
    return events_[which] && events_[which]->IsSignalled();
}

void StatusNamedEvents::ResetPrinterEvents() {
    Reset(kEv1);
    Reset(kEv2);
    Reset(kEv3);
    Reset(kEv4);
}

} // namespace quillon
