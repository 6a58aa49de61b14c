#pragma once
// The printer as the centre service sees it, read through the centre's own pipe: the broker pipe of the
// printer ("\\.\pipe\ExtCom" + the printer ID the centre stored in the spooler's printer data), flow 2 (the
// SDK clients'), a cached status read. The 32 raw status bytes the centre holds are what its polling last
// read from the printer, so what the IPP printer shows follows the centre within its polling time. A program
// that cannot reach that pipe prints cards that nobody supervises: the reading says why.
#include <array>
#include <cstdint>
#include <string>

namespace kyvipp {

// What stops or troubles the printer, from its raw status (a bit each).
enum PrinterCondition : uint32_t {
    kConditionCoverOpen = 1u << 0,
    kConditionRibbonEmpty = 1u << 1,   // ribbon ended
    kConditionRibbonMissing = 1u << 2, // no ribbon
    kConditionRibbonLow = 1u << 3,
    kConditionFeederEmpty = 1u << 4,
    kConditionCardNeeded = 1u << 5, // waiting for a card put in by hand
    kConditionCardJam = 1u << 6,    // mechanical or feeder error
    kConditionOther = 1u << 7,      // any other error: bad ribbon, hopper full, head temperature ...
};

struct PrinterStatusView {
    uint32_t conditions = 0;
    bool stopped = false; // the printer does not go on with a job until a person acts
    std::string text;     // the conditions in words, "ribbon ended, cover open"; "" when none
};

using RawPrinterStatus = std::array<uint8_t, 32>;

// The conditions of a raw status (bytes as the printer sends them: four big-endian status words, then the
// extension words).
PrinterStatusView ViewOfRawStatus(const RawPrinterStatus& raw);

struct CentreReading {
    bool reached = false;    // the centre answered on the printer's pipe
    bool haveStatus = false; // ... with a status of the printer
    RawPrinterStatus raw{};
    std::string problem; // why the centre was not reached, in words ("" when it was)
};

// Reads the printer's status from the centre (at most a few seconds). Thread-safe.
CentreReading ReadCentreStatus(const std::string& printer);

// The language of the program's own web page ("en", "fr" or "ar") for a request's Accept-Language header: the
// one of the three of highest quality, English when none is asked.
std::string PageLanguage(const char* acceptLanguage);

} // namespace kyvipp
