#pragma once
// A status being reduced to one state code and its severity: a chain of evaluators (the first non-zero
// answer decides; none gives DEVICE_READY) and the conditions known outside the printer's status. Lives for
// one evaluation, on one thread.
#include "StateEvaluator.h"

#include <map>
#include <memory>
#include <vector>

namespace kyvio {

class HardwareStatus;

class DeviceState {
public:
    DeviceState() = default;
    virtual ~DeviceState() = default;
    DeviceState(const DeviceState&) = delete;
    DeviceState& operator=(const DeviceState&) = delete;

    virtual int kind() const = 0;
    virtual const HardwareStatus& status() const = 0;
    // Takes the given status (when of this state's kind) and evaluates it.
    virtual void update(const HardwareStatus& status) = 0;

    // Appends an evaluator to the chain and owns it.
    void addEvaluator(std::unique_ptr<StateEvaluator> evaluator);
    // The stored condition, false when absent.
    bool condition(int key) const;
    void setCondition(int key, bool on) { conditions_[key] = on; }
    // Runs the chain; stores and returns the severity.
    int evaluate();

    int severity() const { return severity_; }
    int state() const { return state_; }

private:
    std::vector<std::unique_ptr<StateEvaluator>> evaluators_;
    std::map<int, bool> conditions_;
    int severity_ = 0;
    int state_ = 3; // DEVICE_OFFLINE until the first update
};

} // namespace kyvio
