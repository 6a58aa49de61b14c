#pragma once
// A printer's cleaning counters (card counts), from the "Rco" commands, kept in the queue's printer data as
// the group "CleaningInfos".
#include <cstdint>
#include <string>

struct CleaningInfos {
    int32_t totalDuvoCount = 0;
    int32_t duvoCount = 0;
    int32_t duvoCountBeforeWarning = 0;
    int32_t duvoCountBeforeWarrantyLost = 0;
    int32_t duvoCountAtLastCleaning = 0;
    int32_t regularCleaningCount = 0;
    int32_t advancedCleaningCount = 0;
    bool printHeadUnderWarranty = false;
};

bool loadCleaningInfos(const std::u16string& printerName, CleaningInfos* out);
bool storeCleaningInfos(const std::u16string& printerName, const CleaningInfos& infos);
