#pragma once
// What the device manager library reads out of the 32 raw status bytes. Pure functions over the raw bytes of a
// valid reading; the library's C exports read the status first and return 2 themselves when that fails.
#include "printerstatus/RawStatus.h"

namespace KyvMclInternal {

// Each returns 0 or 1 as its bit maps (the meaning is inverted for most of them: 0 = yes):
int StatusIsFlipoverOptionDetected(const printerstatus::RawStatus& raw);     // byte 1 bit 4: set 0, clear 1
int StatusIsMagOptionDetected(const printerstatus::RawStatus& raw);          // byte 1 bit 1: set 0, clear 1
int StatusIsRibbonLow(const printerstatus::RawStatus& raw);                  // byte 4 bit 3: set 0, clear 1
int StatusIsFeederEmpty(const printerstatus::RawStatus& raw);                // byte 8 bit 0: set 0, clear 1
int StatusIsWaitingManualDuvoInsertion(const printerstatus::RawStatus& raw); // byte 8 bit 1: set 0, clear 1
int StatusIsWaitingManualDuvoEjection(const printerstatus::RawStatus& raw);  // byte 8 bit 2: set 0, clear 1
int StatusIsRibbonDetected(const printerstatus::RawStatus& raw);             // byte 9 bit 0: set 1, clear 0
int StatusIsCoverOpened(const printerstatus::RawStatus& raw);                // byte 9 bit 1: set 0, clear 1
int StatusIsEndOfRibbon(const printerstatus::RawStatus& raw);                // byte 9 bit 3: set 0, clear 1
int StatusIsRibbonWellDefined(const printerstatus::RawStatus& raw);          // byte 13 bit 6: set 1, clear 0

// The printer state of a valid reading. *stateCode = the code of the first set bit of: byte 12 bit 3 (2),
// 12/0 (5), 13/5 (6), 12/2 (3), 12/1 (4), 12/5 (1), 13/3 (7), 13/2 (8), 13/1 (9), 13/0 (10); 0 when none is set.
// Returns 2 when a code was found, else 1 when bit 0 of byte 7 is set and 0 when it is clear.
int StatusClassifyPrinterState(const printerstatus::RawStatus& raw, int* stateCode);

// State code and result the library's GetPrinterStatus export gives when it cannot read a valid status.
constexpr int kStateCodeUnknown = 11;
constexpr int kPrinterStatusReadFailed = 3;

} // namespace KyvMclInternal
