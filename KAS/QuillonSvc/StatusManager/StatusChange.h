#pragma once
#include "printerstatus/PrinterStatus.h"

#include <cstdint>

namespace utility {

// 1 when a monitored bit of the 32 raw status bytes differs from the record's raw status, else 0: the bits
// whose change the user interface must hear about again (other bytes and bits, such as counters and the
// session, are ignored). raw must hold 32 bytes. Thread-safe.
int IsStatusChanged(const uint8_t* raw, const quillon::PrinterStatus& status);

} // namespace utility
