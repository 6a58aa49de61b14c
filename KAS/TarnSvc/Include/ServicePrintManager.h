#pragma once
// The print manager (see IServicePrintManager).
// The print sessions are not part of this build: the manager keeps its configuration and prints nothing yet.
#include "ConfigurationList.h"
#include "IServicePrintManager.h"

#include <memory>

namespace Tarn {

class ServicePrintManager : public IServicePrintManager {
public:
    // A new manager over copies of the configuration lists; null when memory is exhausted. The caller owns it.
    static std::unique_ptr<IServicePrintManager> Create(const ConfigList& names, const ConfigList& values);

    bool Initialize() override;

    const ConfigList& Names() const { return names_; }
    const ConfigList& Values() const { return values_; }

private:
    ServicePrintManager(const ConfigList& names, const ConfigList& values) : names_(names), values_(values) {}

    const ConfigList names_;
    const ConfigList values_;
};

} // namespace Tarn
