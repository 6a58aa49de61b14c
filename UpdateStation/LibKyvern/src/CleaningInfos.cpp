/*
 * Moves a CleaningInfos between memory and the printer data of one queue. Both functions build a
 * RegKeyValueBuffer for the same queue and value name; loading copies the fields out after load(),
 * storing puts them in before save(). The field names are the contract between the two: a name
 * spelled differently on one side would not be read back.
 */
#include "CleaningInfos.h"

#include "RecordFields.h"
#include "RegKeyValueBuffer.h"

namespace {
const char16_t kValueName[] = u"CleaningInfos";
} // namespace

bool loadCleaningInfos(const std::u16string& printerName, CleaningInfos* out) {
    kyvcore::RegKeyValueBuffer buffer(printerName, kValueName);
    // On either failure *out is left untouched, so the caller still has the values it held before.
    if (out == nullptr || !buffer.load()) {
        return false;
    }
    using kyvio::flagOf;
    using kyvio::numberOf;
    out->totalDuvoCount = static_cast<int32_t>(numberOf(buffer, "totalDuvoCount"));
    out->duvoCount = static_cast<int32_t>(numberOf(buffer, "duvoCount"));
    out->duvoCountBeforeWarning = static_cast<int32_t>(numberOf(buffer, "duvoCountBeforeWarning"));
    out->duvoCountBeforeWarrantyLost = static_cast<int32_t>(numberOf(buffer, "duvoCountBeforeWarrantyLost"));
    out->duvoCountAtLastCleaning = static_cast<int32_t>(numberOf(buffer, "duvoCountAtLastCleaning"));
    out->regularCleaningCount = static_cast<int32_t>(numberOf(buffer, "regularCleaningCount"));
    out->advancedCleaningCount = static_cast<int32_t>(numberOf(buffer, "advancedCleaningCount"));
    out->printHeadUnderWarranty = flagOf(buffer, "printHeadUnderWarranty");
    return true;
}

bool storeCleaningInfos(const std::u16string& printerName, const CleaningInfos& infos) {
    kyvcore::RegKeyValueBuffer buffer(printerName, kValueName);
    using kyvio::putFlag;
    using kyvio::putNumber;
    // The buffer is not loaded first: what is put here comes from infos alone.
    putNumber(&buffer, "totalDuvoCount", infos.totalDuvoCount);
    putNumber(&buffer, "duvoCount", infos.duvoCount);
    putNumber(&buffer, "duvoCountBeforeWarning", infos.duvoCountBeforeWarning);
    putNumber(&buffer, "duvoCountBeforeWarrantyLost", infos.duvoCountBeforeWarrantyLost);
    putNumber(&buffer, "duvoCountAtLastCleaning", infos.duvoCountAtLastCleaning);
    putNumber(&buffer, "regularCleaningCount", infos.regularCleaningCount);
    putNumber(&buffer, "advancedCleaningCount", infos.advancedCleaningCount);
    putFlag(&buffer, "printHeadUnderWarranty", infos.printHeadUnderWarranty);
    return buffer.save();
}
