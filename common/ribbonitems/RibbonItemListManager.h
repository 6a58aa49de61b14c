#pragma once
// The ribbon list loaded from a ribbon list file of the in-house XML format.
#include "IRibbonItemListManager.h"

#include <map>
#include <memory>
#include <string>

class RibbonItemListManager : public IRibbonItemListManager {
public:
    // Reads nothing until Initialize. The path may use "\" or "/".
    explicit RibbonItemListManager(const std::wstring& filePath);

    bool Initialize() override;
    IRibbonItemManager* GetRibbonItem(int ribbonID) const override;
    int GetRibbonIDByGpdCode(const char* code) const override;
    int GetRibbonItemCount() const override { return static_cast<int>(items_.size()); }

private:
    bool Load();

    int loaded_ = 0;
    std::wstring filePath_;
    std::map<int, std::unique_ptr<IRibbonItemManager>> items_;
    std::map<std::string, int> codes_;
};
