#pragma once
#include "updatecomponents/ICmpItemManager.h"

#include <memory>
#include <string>

namespace quillon {

class FactoryCmpItemManager {
public:
    // A new entry holding the seven values; null when memory runs out. The caller owns it.
    static std::unique_ptr<ICmpItemManager> Build(std::string type, std::string target, std::string criticity,
                                                  std::string sha1, std::string version, std::string file,
                                                  std::string changelog);
};

} // namespace quillon
