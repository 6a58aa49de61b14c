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
    if (events_[which]) {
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
