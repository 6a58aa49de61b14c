#include "RibbonItemListManager.h"

#include "RibbonItemConstants.h"
#include "RibbonItemDeserializer.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "serialization/ListDeserializer.h"

#include <fstream>
#include <sstream>

RibbonItemListManager::RibbonItemListManager(const std::wstring& filePath) : filePath_(filePath) {}

bool RibbonItemListManager::Initialize() {
    if (loaded_ != 0) {
        return true;
    }
    if (!Load()) {
        return false;
    }
    loaded_ = 1;
    return true;
}

bool RibbonItemListManager::Load() {
    std::stringstream content;
    std::ifstream file(platform::NormalizePath(platform::WideToUtf8(filePath_)), std::ios::binary);
    if (file.is_open()) {
        content << file.rdbuf();
        if (file.bad()) {
            content.setstate(std::ios::failbit);
        }
    } else {
        // Nothing to read: the stream stays empty and the list below does not read.
        content.setstate(std::ios::failbit);
    }

    using RibbonListDeserializer = serialization::ListDeserializer<serialization::RibbonItemDeserializer>;
    std::unique_ptr<RibbonListDeserializer::List> list =
        RibbonListDeserializer().DeserializeFromStream(nullptr, ribbonitems::kRibbonItemList, content);
    if (list == nullptr) {
        return false;
    }

    // A later ribbon with an identifier already seen replaces the earlier one; the code index is built from
    // the ribbons that stay, in file order, so that a code always leads to a ribbon that carries it.
    std::map<int, size_t> lastPosition;
    size_t position = 0;
    for (const auto& item : *list) {
        lastPosition[item->GetRibbonID()] = position++;
    }
    std::map<int, std::unique_ptr<IRibbonItemManager>> items;
    std::map<std::string, int> codes;
    position = 0;
    for (auto& item : *list) {
        int id = item->GetRibbonID();
        if (lastPosition[id] == position++) {
            codes.emplace(item->GetGpdRibbonCode(), id);
            items[id] = std::move(item);
        }
    }
    items_ = std::move(items);
    codes_ = std::move(codes);
    return true;
}

IRibbonItemManager* RibbonItemListManager::GetRibbonItem(int ribbonID) const {
    auto found = items_.find(ribbonID);
    return found != items_.end() ? found->second.get() : nullptr;
}

int RibbonItemListManager::GetRibbonIDByGpdCode(const char* code) const {
    if (code == nullptr) {
        return 0;
    }
    auto found = codes_.find(code);
    return found != codes_.end() ? found->second : 0;
}
