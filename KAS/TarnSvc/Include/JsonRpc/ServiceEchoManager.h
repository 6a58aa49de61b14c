#pragma once
// The echo manager (see IServiceEchoManager). No state; Initialize always succeeds.
#include "IServiceEchoManager.h"

namespace Tarn {

class ServiceEchoManager : public IServiceEchoManager {
public:
    bool Initialize() override { return true; }
    std::string Echo(const std::string& data, std::string& copy) override;
};

} // namespace Tarn
