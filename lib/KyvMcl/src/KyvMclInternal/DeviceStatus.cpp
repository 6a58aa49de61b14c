/*
 * Holds one status reading as plain fields. A reading first resets and stamps the record, then
 * parses its buffer, which fills raw bytes, session and flags together. A reading that ends before
 * the parse leaves freshly reset flags beside the raw bytes of an earlier one.
 */
#include "DeviceStatus.h"

#include "printerstatus/ReadTime.h"
#include "printerstatus/StatusBuffer.h"

namespace KyvMclInternal {

DeviceStatus::DeviceStatus() : valid(0), noStatus(0), rawStatus{}, session(-1), readTime(0) {}

void DeviceStatus::Clear() {
    valid = 0;
    noStatus = 0;
    rawStatus.fill(0);
    session = -1;
    readTime = 0;
}

void DeviceStatus::ResetForReading() {
    valid = 0;
    noStatus = 0;
    session = -1;
}

void DeviceStatus::StampNow() {
    readTime = printerstatus::CurrentFileTime();
}

void DeviceStatus::Parse(const uint8_t* buffer, size_t count) {
    printerstatus::ApplyStatusParse(printerstatus::ParseStatusBuffer(buffer, count), rawStatus, session, valid,
                                    noStatus);
}

void DeviceStatus::Parse(const char* buffer, size_t count) {
    Parse(reinterpret_cast<const uint8_t*>(buffer), count);
}

void DeviceStatus::CopyRawStatus(const printerstatus::RawStatus& raw) {
    rawStatus = raw;
}

} // namespace KyvMclInternal
