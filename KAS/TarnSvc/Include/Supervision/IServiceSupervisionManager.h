#pragma once
// The service-wide manager of printer supervision (the printer list and the state and events of each printer),
// published in the context registry while the service runs. Created by its factory with the configuration lists, made
// ready by Initialize, deleted by the service application. Requests reach it from several threads; it serialises them
// itself: every operation but Initialize holds the manager's lock for its whole run and returns a result code of the
// error table ("0" on success) with its output text in the last argument.
#include <string>

namespace Tarn {

class IServiceSupervisionManager {
public:
    virtual ~IServiceSupervisionManager() = default;
    // Makes the manager ready; false when it cannot serve (the service does not start then).
    virtual bool Initialize() = 0;
    // The supervised printers of a device type (its driver name), by printer name, separated by ";": the
    // name; level "1" adds "," and the state word, level "2" also "," and the state name. "-32602" for a level
    // other than "0", "1", "2".
    virtual std::string List(const std::string& level, const std::string& deviceType, std::string& output) = 0;
    // State word, ",", state name. "1100" for an unknown printer.
    virtual std::string GetState(const std::string& printerName, std::string& output) = 0;
    // "NONE", or the pending event's name, ":" and its buttons separated by ",". "1100" for an unknown printer.
    virtual std::string GetEvent(const std::string& printerName, std::string& output) = 0;
    // Answers the pending event with a button ("OK", "CANCEL", "RETRY"); "OK".
    virtual std::string SetDeviceEvent(const std::string& eventName, const std::string& actionName,
                                       const std::string& printerName, std::string& output) = 0;
    // Switches the centre's supervision of the printer on or off; "OK".
    virtual std::string AddDevice(const std::string& printerName, std::string& output) = 0;
    virtual std::string RemoveDevice(const std::string& printerName, std::string& output) = 0;
};

} // namespace Tarn
