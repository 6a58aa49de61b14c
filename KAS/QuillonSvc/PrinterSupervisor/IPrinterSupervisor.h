#pragma once
// The supervisor of one printer: builds, wires and tears down the printer's managers. Created and
// initialised by Printer::Initialize, deleted with the Printer (which deletes it before the instance).
namespace quillon {

class PrinterInstance;

class IPrinterSupervisor {
public:
    // Builds and starts the printer's managers for the instance (not owned; it outlives the supervisor).
    // True when all of them run; false with nothing left built, also when called a second time or with a null
    // instance. Runs on the connection manager's thread.
    virtual bool Initialize(PrinterInstance* instance) = 0;

    // Stops and deletes the managers, waiting for their threads within their bounds.
    virtual ~IPrinterSupervisor() = default;
};

} // namespace quillon
