/*
 * Builds the ordered chain of state evaluators and runs it on a private copy of each accepted
 * status, so the evaluators work on this object's words and not on the caller's.
 */
#include "KyvDeviceState.h"

#include "StateEvaluators.h"

namespace kyvio {

KyvDeviceState::KyvDeviceState() {
    addEvaluator(std::make_unique<DevMgmtConnectivityStateEvaluator>());
    addEvaluator(std::make_unique<KyvLamErrorWarningStateEvaluator>());
    addEvaluator(std::make_unique<KyvLamInformationStateEvaluator>());
    addEvaluator(std::make_unique<KyvLamMaintenanceActionsStateEvaluator>());
    addEvaluator(std::make_unique<KyvPrinterErrorWarningRibbonStateEvaluator>());
    addEvaluator(std::make_unique<KyvPrinterFlipOptActivationStateEvaluator>());
    addEvaluator(std::make_unique<KyvPrinterMaintenanceActionsStateEvaluator>());
    addEvaluator(std::make_unique<KyvPrinterOptStateEvaluator>());
    addEvaluator(std::make_unique<KyvUnsupportedFeatureStateEvaluator>());
    addEvaluator(std::make_unique<KyvPrinterInformationStateEvaluator>());
}

void KyvDeviceState::update(const HardwareStatus& status) {
    if (status.kind() != kStatusKindKyvern) {
        return;
    }
    const auto* kyv = dynamic_cast<const KyvHwStatus*>(&status);
    if (kyv == nullptr) {
        return;
    }
    status_.copyWordsFrom(*kyv);
    // copyWordsFrom leaves the link flags out, so they are taken separately, and before evaluate,
    // or the chain would judge connectivity by the flags of the previous update.
    status_.linkFlags = kyv->linkFlags;
    evaluate();
}

} // namespace kyvio
