#pragma once
// The record of the centre service's SDK flow (flow 2) on the broker pipe "\\.\pipe\ExtCom" + printer ID, as
// the service names it; the layout is defined once in centrepipes/SDKComMessage.h.
#include "centrepipes/FlowNumbers.h"
#include "centrepipes/SDKComMessage.h"

#include <cstddef>
#include <cstdint>

namespace Tarn {

using SdkComMessage = centrepipes::SDKComMessage;

constexpr size_t kSdkComMessageSize = centrepipes::kSdkMessageSize;
constexpr size_t kSdkDataChunkSize = centrepipes::kSdkChunkCapacity;
constexpr size_t kSdkRawStatusSize = centrepipes::kSdkRawStatusSize;
constexpr size_t kSdkSuffixUnits = centrepipes::kSdkSuffixUnits;
// The flow number a client writes after connecting to the broker pipe.
constexpr int32_t kSdkFlowNumber = centrepipes::kFlowSdk;

constexpr int32_t kSdkActionOpen = centrepipes::kSdkActionOpenSession;
constexpr int32_t kSdkActionClose = centrepipes::kSdkActionCloseSession;
constexpr int32_t kSdkActionRead = centrepipes::kSdkActionRead;
constexpr int32_t kSdkActionWrite = centrepipes::kSdkActionWrite;
constexpr int32_t kSdkActionReadStatus = centrepipes::kSdkActionReadStatus;
constexpr int32_t kSdkActionEnableSupervision = centrepipes::kSdkActionEnableSupervision;
constexpr int32_t kSdkActionDisableSupervision = centrepipes::kSdkActionDisableSupervision;

} // namespace Tarn
