#pragma once
// The record of the centre's language-monitor flow (flow 1) on the broker pipe "\\.\pipe\ExtCom" + printer
// ID, as the service names it; the layout is defined once in centrepipes/LMComMessage.h.
#include "centrepipes/FlowNumbers.h"
#include "centrepipes/LMComMessage.h"

#include <cstddef>
#include <cstdint>

namespace Tarn {

using LMComMessage = centrepipes::LMComMessage;

constexpr size_t kLMComMessageSize = centrepipes::kLmMessageSize;
constexpr int32_t kLMFlowNumber = centrepipes::kFlowLanguageMonitor;

constexpr int32_t kLMCommandOpenSession = centrepipes::kLmCommandOpenSession;
constexpr int32_t kLMCommandCheckpoint = centrepipes::kLmCommandCheckpoint;
constexpr int32_t kLMCommandCloseSession = centrepipes::kLmCommandCloseSession;

// Checkpoint types of command 2.
constexpr int32_t kCheckpointSs = centrepipes::kLmCheckpointSs;
constexpr int32_t kCheckpointSe = centrepipes::kLmCheckpointSe;
constexpr int32_t kCheckpointConnectivity = centrepipes::kLmCheckpointConnectivity;
constexpr int32_t kCheckpointStartMag = centrepipes::kLmCheckpointStartMag;
constexpr int32_t kCheckpointEndDoc = centrepipes::kLmCheckpointEndDoc;
constexpr int32_t kCheckpointDocDuplex = centrepipes::kLmCheckpointDocDuplex;
constexpr int32_t kCheckpointEnd = centrepipes::kLmCheckpointEnd;
constexpr int32_t kCheckpointOptionDpi = centrepipes::kLmCheckpointOptionDpi;

} // namespace Tarn
