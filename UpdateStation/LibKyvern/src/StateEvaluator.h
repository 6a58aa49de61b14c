#pragma once
// One rule set of the state evaluation: looks at a device state's status (and conditions) and yields a
// state code, or 0 when it has nothing to say. No data.
namespace kyvio {

class DeviceState;

class StateEvaluator {
public:
    virtual ~StateEvaluator() = default;
    virtual int evaluate(const DeviceState& state) const = 0;
};

} // namespace kyvio
