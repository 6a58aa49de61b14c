#pragma once
// The echo manager: hands back the text it was given.
#include <string>

namespace Tarn {

class IServiceEchoManager {
public:
    virtual ~IServiceEchoManager() = default;
    virtual bool Initialize() = 0;
    // copy becomes data; returns the result code ("0").
    virtual std::string Echo(const std::string& data, std::string& copy) = 0;
};

} // namespace Tarn
