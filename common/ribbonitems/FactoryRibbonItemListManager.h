#pragma once
// Makes the ribbon list of a ribbon list file.
#include "IRibbonItemListManager.h"

#include <memory>
#include <string>

class FactoryRibbonItemListManager {
public:
    // A new list for the file at that path, not yet loaded (call Initialize); null when memory runs out. The
    // caller owns it.
    static std::unique_ptr<IRibbonItemListManager> Build(const std::wstring& filePath);
};
