/*
 * Keeps one status reading of a printer as a record. A reading runs ResetForReading, StampNow and
 * then Parse, which leaves the decoding to the shared status buffer code.
 */
#include "printerstatus/PrinterStatus.h"

#include "printerstatus/ReadTime.h"
#include "printerstatus/StatusBuffer.h"

namespace quillon {

PrinterStatus::PrinterStatus(ILogger* logger)
    : logger(logger), rawStatus{}, session(-1), readTime(0), readTimeSeconds(0), valid(0), noStatus(0) {}

void PrinterStatus::Clear() {
    rawStatus.fill(0);
    session = -1;
    readTime = 0;
    readTimeSeconds = 0;
    valid = 0;
    noStatus = 0;
}

// The raw bytes and time stamps keep their old values. The session must go back to -1 here,
// because a parse that finds no session leaves it alone.
void PrinterStatus::ResetForReading() {
    valid = 0;
    noStatus = 0;
    session = -1;
}

void PrinterStatus::StampNow() {
    readTime = printerstatus::CurrentFileTime();
    readTimeSeconds = printerstatus::FileTimeToUnixSeconds(readTime);
}

void PrinterStatus::Parse(const uint8_t* buffer, size_t count) {
    printerstatus::ApplyStatusParse(printerstatus::ParseStatusBuffer(buffer, count), rawStatus, session, valid,
                                    noStatus);
}

void PrinterStatus::Parse(const char* buffer, size_t count) {
    Parse(reinterpret_cast<const uint8_t*>(buffer), count);
}

void PrinterStatus::CopyRawStatus(const printerstatus::RawStatus& raw) {
    rawStatus = raw;
}

} // namespace quillon
