#pragma once
// The six named events of one supervised printer: the four printer events ("Local\EV1" to "Local\EV4"), the
// supervision-enabled event ("Local\SUPENABLED") and the offline event ("Local\OFFLINE"), each name followed
// by the printer ID. The client flows open them by name; the status manager sets and resets them and the
// print-checkpoint supervision watches them.
#include "platform/Event.h"

#include <array>
#include <memory>
#include <string>

namespace quillon {

class StatusNamedEvents {
public:
    enum Which { kEv1, kEv2, kEv3, kEv4, kSupEnabled, kOffline, kCount };

    // Name prefixes; the printer ID (UTF-8) follows.
    static constexpr const char* kSupEnabledPrefix = "Local\\SUPENABLED";
    static constexpr const char* kOfflinePrefix = "Local\\OFFLINE";
    static constexpr const char* kEventPrefix = "Local\\EV"; // + 1..4 + ID

    // Creates (or opens) the six events of printerId: the printer events manual-reset and clear, the other
    // two manual-reset and set.
    void Create(const std::string& printerId);
    void Release();

    // Without the event (not created), Set and Reset do nothing and IsSignalled is false.
    void Set(Which which);
    void Reset(Which which);
    bool IsSignalled(Which which) const;
    // The event itself, null when not created.
    platform::Event* Get(Which which) const { return events_[which].get(); }
    // Resets the four printer events.
    void ResetPrinterEvents();

private:
    std::array<std::unique_ptr<platform::Event>, kCount> events_;
};

} // namespace quillon
