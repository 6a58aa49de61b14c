#pragma once
#include "Logger/ILogger.h"
#include "Notification/INewClientEventData.h"

#include <cstdint>
#include <memory>

namespace quillon {

class FactoryNewClientEventData {
public:
    // QLUINewClientEventData for kind 5, PMNewClientEventData for kind 2026, null otherwise.
    static std::unique_ptr<INewClientEventData> Build(ILogger* logger, int32_t kind);
};

} // namespace quillon
