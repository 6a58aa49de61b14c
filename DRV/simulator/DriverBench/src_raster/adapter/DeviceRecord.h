#pragma once
// What the driver host hands the engine for a document: the printer (may be null), the device object (through
// which the option source is reached) and, when the host has a device mode, its copy count.
#include "infra/IPrinterHandle.h"

#include <cstdint>

namespace kyvgdi {

class COemPDEV;

struct DeviceRecord {
    IPrinterHandle* printer = nullptr;
    COemPDEV* device = nullptr;
    bool hasDevMode = false;
    int16_t devModeCopies = 0;
};

} // namespace kyvgdi
