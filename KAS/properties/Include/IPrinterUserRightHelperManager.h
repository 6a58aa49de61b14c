#pragma once
// The host's helper registered under "PrinterUserRightHelper": the current user's access rights on the
// selected printer, evaluated once when it is initialised. The host owns it and builds a new one for every
// selected printer.
#include <cstdint>

class IPrinterUserRightHelperManager {
public:
    virtual ~IPrinterUserRightHelperManager() = default;
    // Opens the printer with ever smaller rights and keeps what it was granted; false for an empty name.
    virtual bool Initialize() = 0;
    // Whether every bit of the mask is among the rights (0x4 administer, 0x8 use, 0xF000C full control).
    virtual bool HasUserRight(uint32_t mask) = 0;
};
