#pragma once
// The bound of the polling waits of the status-manager and printer-event tests.
#include "../TestSupport.h"

#include <cstdint>

namespace quillontest {

constexpr int64_t kWaitMs = 5000;

} // namespace quillontest
