/*
 * Fills an entry by moving the by-value texts into its members, so a caller that hands over its
 * strings pays for no copy.
 */
#include "updatecomponents/CmpItemManager.h"

#include <utility>

namespace quillon {

CmpItemManager::CmpItemManager(std::string type, std::string target, std::string criticity, std::string sha1,
                               std::string version, std::string file, std::string changelog)
    : type_(std::move(type)), target_(std::move(target)), criticity_(std::move(criticity)), sha1_(std::move(sha1)),
      version_(std::move(version)), file_(std::move(file)), changelog_(std::move(changelog)) {}

} // namespace quillon
