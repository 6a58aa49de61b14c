#pragma once
// A printer's ribbon, from the lines of "Rrt;all", kept in the queue's printer data as the group
// "RibbonInfos".
#include <cstdint>
#include <string>

struct RibbonInfos {
    std::string description;
    std::string zone;
    int32_t type = -1;
    int32_t capacity = 0;
    int32_t remaining = 0;
    int32_t progress = 0;
    std::string productCode;
    uint32_t batchNumber = 0;
    std::string buildAt; // "%Y-%m-%dT%H:%M:%S %Z", UTC
    std::string serialNumber;
    std::string internalCode;
};

bool loadRibbonInfos(const std::u16string& printerName, RibbonInfos* out);
bool storeRibbonInfos(const std::u16string& printerName, const RibbonInfos& infos);
// Stores an empty group: later loads fail until the group is stored again.
bool clearRibbonInfos(const std::u16string& printerName);
