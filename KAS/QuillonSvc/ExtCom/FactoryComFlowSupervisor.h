#pragma once
#include "ExtCom/IComFlowSupervisor.h"
#include "Logger/ILogger.h"

#include <cstdint>

namespace quillon {

constexpr uint32_t kFlowLanguageMonitor = 1;
constexpr uint32_t kFlowSdk = 2;
constexpr uint32_t kFlowLns = 3;
constexpr uint32_t kFlowUpdateControl = 6;

class FactoryComFlowSupervisor {
public:
    // A new flow for numbers 1, 2, 3 and 6 (owned by the caller); null for any other number or without memory.
    static IComFlowSupervisor* Build(ILogger* logger, uint32_t flow);
};

} // namespace quillon
