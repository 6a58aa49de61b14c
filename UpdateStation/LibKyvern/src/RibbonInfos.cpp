/*
 * Keeps a printer's ribbon record as a group of named texts in the queue's printer data, and can
 * empty that group. Load and store must agree on the value name and on each key. Clearing goes
 * through the same value, so it affects what the next load finds.
 */
#include "RibbonInfos.h"

#include "RecordFields.h"
#include "RegKeyValueBuffer.h"

namespace {
const char16_t kValueName[] = u"RibbonInfos";
} // namespace

// Returns before the first assignment when out is null or the group cannot be loaded, so *out
// keeps its contents.
bool loadRibbonInfos(const std::u16string& printerName, RibbonInfos* out) {
    kyvcore::RegKeyValueBuffer buffer(printerName, kValueName);
    if (out == nullptr || !buffer.load()) {
        return false;
    }
    using kyvio::numberOf;
    out->description = buffer.get("description");
    out->zone = buffer.get("zone");
    // A missing key gives 0 here, not the -1 that a fresh record starts with.
    out->type = static_cast<int32_t>(numberOf(buffer, "type"));
    out->capacity = static_cast<int32_t>(numberOf(buffer, "capacity"));
    out->remaining = static_cast<int32_t>(numberOf(buffer, "remaining"));
    out->progress = static_cast<int32_t>(numberOf(buffer, "progress"));
    out->productCode = buffer.get("productCode");
    // The 64-bit path keeps the upper half of the unsigned range: 4000000000 is stored as
    // "4000000000" and read back unchanged.
    out->batchNumber = static_cast<uint32_t>(numberOf(buffer, "batchNumber"));
    out->buildAt = buffer.get("buildAt");
    out->serialNumber = buffer.get("serialNumber");
    out->internalCode = buffer.get("internalCode");
    return true;
}

// Replaces all fields at once, including those the caller left at their defaults.
bool storeRibbonInfos(const std::u16string& printerName, const RibbonInfos& infos) {
    kyvcore::RegKeyValueBuffer buffer(printerName, kValueName);
    using kyvio::putNumber;
    using kyvio::putText;
    putText(&buffer, "description", infos.description);
    putText(&buffer, "zone", infos.zone);
    putNumber(&buffer, "type", infos.type);
    putNumber(&buffer, "capacity", infos.capacity);
    putNumber(&buffer, "remaining", infos.remaining);
    putNumber(&buffer, "progress", infos.progress);
    putText(&buffer, "productCode", infos.productCode);
    putNumber(&buffer, "batchNumber", infos.batchNumber);
    putText(&buffer, "buildAt", infos.buildAt);
    putText(&buffer, "serialNumber", infos.serialNumber);
    putText(&buffer, "internalCode", infos.internalCode);
    return buffer.save();
}

// Saves a group without keys under the same name, rather than a record of default values, which
// would load successfully.
bool clearRibbonInfos(const std::u16string& printerName) {
    kyvcore::RegKeyValueBuffer buffer(printerName, kValueName);
    buffer.fromString(std::string());
    return buffer.save();
}
