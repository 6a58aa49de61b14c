#pragma once
#include "ExtCom/IComFlowSupervisor.h"
#include "Logger/ILogger.h"
#include "centrepipes/FlowNumbers.h"

#include <cstdint>
#include <memory>

namespace quillon {

constexpr uint32_t kFlowLanguageMonitor = static_cast<uint32_t>(centrepipes::kFlowLanguageMonitor);
constexpr uint32_t kFlowSdk = static_cast<uint32_t>(centrepipes::kFlowSdk);
constexpr uint32_t kFlowLns = static_cast<uint32_t>(centrepipes::kFlowLns);
constexpr uint32_t kFlowUpdateControl = static_cast<uint32_t>(centrepipes::kFlowUpdateControl);

class FactoryComFlowSupervisor {
public:
    // A new flow for numbers 1, 2, 3 and 6 (owned by the caller); null for any other number or without memory.
    static std::unique_ptr<IComFlowSupervisor> Build(ILogger* logger, uint32_t flow);
};

} // namespace quillon
