#pragma once
// A ribbon list of fixed items by id for the ribbon tests: a test's list adds its items to items_ in its
// constructor.
#include "IRibbonItemListManager.h"
#include "RibbonItemManager.h"

#include <map>
#include <memory>
#include <string>

namespace quillontest {

class FixedRibbonList : public IRibbonItemListManager {
public:
    bool Initialize() override { return true; }
    IRibbonItemManager* GetRibbonItem(int id) const override {
        auto found = items_.find(id);
        return found == items_.end() ? nullptr : found->second.get();
    }
    int GetRibbonIDByGpdCode(const char* code) const override {
        for (const auto& item : items_) {
            if (code != nullptr && std::string(item.second->GetGpdRibbonCode()) == code) {
                return item.first;
            }
        }
        return 0;
    }
    int GetRibbonItemCount() const override { return static_cast<int>(items_.size()); }

protected:
    std::map<int, std::unique_ptr<RibbonItemManager>> items_;
};

} // namespace quillontest
