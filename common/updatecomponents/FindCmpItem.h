#pragma once
// Looks up one entry of the component list.
#include "updatecomponents/ICmpItemManager.h"

#include <list>
#include <memory>
#include <string>

namespace quillon {

using CmpItemList = std::list<std::unique_ptr<ICmpItemManager>>;

// The first entry, in list order, whose type and target equal the given texts byte for byte; null when none
// does. The entry still belongs to the list.
ICmpItemManager* FindCmpItem(const CmpItemList& list, const std::string& type, const std::string& target);

} // namespace quillon
