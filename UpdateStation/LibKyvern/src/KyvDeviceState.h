#pragma once
// The device state of the maker's printers (kind 1): embeds a KyvHwStatus and runs the ten evaluators, in
// this order: connectivity, laminator errors and warnings, laminator information, laminator maintenance,
// printer errors/warnings/ribbon, flip-over activation, printer maintenance, options, unsupported feature,
// printer information.
#include "DeviceState.h"
#include "KyvHwStatus.h"

namespace kyvio {

class KyvDeviceState : public DeviceState {
public:
    KyvDeviceState();

    int kind() const override { return kStatusKindKyvern; }
    const HardwareStatus& status() const override { return status_; }
    const KyvHwStatus& kyvStatus() const { return status_; }
    // A status of another kind changes nothing; otherwise its words, extensions, link flags and session are
    // taken and the chain runs.
    void update(const HardwareStatus& status) override;

private:
    KyvHwStatus status_;
};

} // namespace kyvio
