#pragma once
// The setting manager (see IServiceSettingManager).
// The setting sessions are not part of this build: the manager keeps its configuration and opens no session yet.
#include "ConfigurationList.h"
#include "IServiceSettingManager.h"

#include <memory>

namespace Tarn {

class ServiceSettingManager : public IServiceSettingManager {
public:
    // A new manager over copies of the configuration lists; null when memory is exhausted. The caller owns it.
    static std::unique_ptr<IServiceSettingManager> Create(const ConfigList& names, const ConfigList& values);

    bool Initialize() override;

    const ConfigList& Names() const { return names_; }
    const ConfigList& Values() const { return values_; }

private:
    ServiceSettingManager(const ConfigList& names, const ConfigList& values) : names_(names), values_(values) {}

    const ConfigList names_;
    const ConfigList values_;
};

} // namespace Tarn
