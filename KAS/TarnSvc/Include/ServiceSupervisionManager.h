#pragma once
// The supervision manager (see IServiceSupervisionManager).
// The printer-list client and the device items are not part of this build: the manager keeps its configuration and supervises no printer yet.
#include "ConfigurationList.h"
#include "IServiceSupervisionManager.h"

#include <memory>

namespace Tarn {

class ServiceSupervisionManager : public IServiceSupervisionManager {
public:
    // A new manager over copies of the configuration lists; null when memory is exhausted. The caller owns it.
    static std::unique_ptr<IServiceSupervisionManager> Create(const ConfigList& names, const ConfigList& values);

    bool Initialize() override;

    const ConfigList& Names() const { return names_; }
    const ConfigList& Values() const { return values_; }

private:
    ServiceSupervisionManager(const ConfigList& names, const ConfigList& values) : names_(names), values_(values) {}

    const ConfigList names_;
    const ConfigList values_;
};

} // namespace Tarn
