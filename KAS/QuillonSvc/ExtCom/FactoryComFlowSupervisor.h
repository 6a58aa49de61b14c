#pragma once
#include "PipeListener/IComFlowSupervisor.h"
#include "Logger/ILogger.h"

#include <cstdint>
#include <memory>

namespace quillon {

class FactoryComFlowSupervisor {
public:
    // A new flow for numbers 1, 2, 3 and 6 (owned by the caller); null for any other number or without memory.
    static std::unique_ptr<IComFlowSupervisor> Build(ILogger* logger, uint32_t flow);
};

} // namespace quillon
