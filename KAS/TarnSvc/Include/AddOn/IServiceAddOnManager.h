#pragma once
// The manager of the add-on service ("ADDON"): starts a program of the add-on folder with an argument text and
// waits for its end. Lives for one request.
#include <string>

namespace Tarn {

class IServiceAddOnManager {
public:
    virtual ~IServiceAddOnManager() = default;
    // False when already initialised or when the application folder or the add-on folder is empty.
    virtual bool Initialize() = 0;
    // Runs the program command of the add-on folder with the arguments of data and waits until it ends: "0"
    // with its exit code in decimal, or "1800" when the command is refused or the program cannot be started
    // or awaited.
    virtual std::string Launch(const std::string& command, const std::string& data, std::string& exitCode) = 0;
};

} // namespace Tarn
