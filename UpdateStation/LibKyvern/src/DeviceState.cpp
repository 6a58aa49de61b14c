/*
 * Reduces a status to one state by asking the evaluators in the order they were added, so that
 * order is their priority. The severity is then looked up from the state.
 */
#include "DeviceState.h"

#include "DeviceTables.h"

namespace kyvio {

void DeviceState::addEvaluator(std::unique_ptr<StateEvaluator> evaluator) {
    if (evaluator) {
        evaluators_.push_back(std::move(evaluator));
    }
}

bool DeviceState::condition(int key) const {
    auto found = conditions_.find(key);
    return found != conditions_.end() && found->second;
}

int DeviceState::evaluate() {
    // Cleared first, so the state of an earlier run cannot outlive a run in which no evaluator
    // answers.
    state_ = 0;
    for (const auto& evaluator : evaluators_) {
        const int state = evaluator->evaluate(*this);
        if (state != 0) {
            state_ = state;
            break;
        }
    }
    if (state_ == 0) {
        state_ = kStateReady;
    }
    severity_ = stateSeverity(state_);
    return severity_;
}

} // namespace kyvio
