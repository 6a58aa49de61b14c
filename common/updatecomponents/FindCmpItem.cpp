/*
 * Searches the list from front to back for a type and target, passing over null entries, which the
 * list type allows.
 */
#include "updatecomponents/FindCmpItem.h"

namespace quillon {

ICmpItemManager* FindCmpItem(const CmpItemList& list, const std::string& type, const std::string& target) {
    for (const auto& entry : list) {
        if (entry != nullptr && entry->GetType() == type && entry->GetTarget() == target) {
            return entry.get();
        }
    }
    return nullptr;
}

} // namespace quillon
