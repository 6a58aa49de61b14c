#pragma once
// The printer connection manager: follows the spooler's printers of the configured drivers and keeps one Printer each.
// Built, initialised and deleted by the service frame, 2500 ms after the global notification supervisor.
namespace quillon {

class IPrinterConnectionManager {
public:
    // Builds and starts what the component runs. True on success. A component whose initialisation failed
    // ends the service's start: the frame deletes it and the components started before it, latest first.
    virtual bool Initialize() = 0;

    // Stops the enumeration thread and deletes every Printer. Deleted first at stop.
    virtual ~IPrinterConnectionManager() = default;
};

} // namespace quillon
