#pragma once
// The ten evaluators of the maker's printers. Each answers 0 for a state of another kind, otherwise the state
// of its first rule that holds (or 0). "cond n" rules need condition n of the device state.
#include "StateEvaluator.h"

namespace kyvio {

#define KYV_STATE_EVALUATOR(Name)                                                                                      \
    class Name : public StateEvaluator {                                                                               \
    public:                                                                                                            \
        int evaluate(const DeviceState& state) const override;                                                         \
    }

// Link flags, standby and management conditions.
KYV_STATE_EVALUATOR(DevMgmtConnectivityStateEvaluator);
// Laminator errors and warnings (ext[1]).
KYV_STATE_EVALUATOR(KyvLamErrorWarningStateEvaluator);
// Laminator information: laminate low, laminating running.
KYV_STATE_EVALUATOR(KyvLamInformationStateEvaluator);
// Laminator cleaning and firmware update.
KYV_STATE_EVALUATOR(KyvLamMaintenanceActionsStateEvaluator);
// Printer errors, warnings and ribbon.
KYV_STATE_EVALUATOR(KyvPrinterErrorWarningRibbonStateEvaluator);
// Flip-over module missing while its activation is asked for.
KYV_STATE_EVALUATOR(KyvPrinterFlipOptActivationStateEvaluator);
// Cleaning, firmware update and cleaning counters.
KYV_STATE_EVALUATOR(KyvPrinterMaintenanceActionsStateEvaluator);
// Options asked for but missing.
KYV_STATE_EVALUATOR(KyvPrinterOptStateEvaluator);
// A feature the printer does not support.
KYV_STATE_EVALUATOR(KyvUnsupportedFeatureStateEvaluator);
// Running operations and information.
KYV_STATE_EVALUATOR(KyvPrinterInformationStateEvaluator);

#undef KYV_STATE_EVALUATOR

} // namespace kyvio
