#pragma once
// The service program's side: the dispatcher it hands its service main to, the control handler it registers
// and the status it reports. Only a process that the layer started as the service (services::StartService)
// gets a dispatcher: the layer hands it the service's name and a per-start token that must match the services
// table. Any other process gets kErrorFailedServiceControllerConnect (1063), as on the designed platform.
//
// Controls arrive on the dispatcher's thread (the thread that called StartServiceCtrlDispatcher), one at a
// time; the handler should only record the request, report a status and return. Status reports go to the
// services table at once, from any thread.
#include "platform/Services.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {
namespace services {

// The service main: args[0] is the service name, then the arguments given to StartService.
using ServiceMainFunction = std::function<void(const std::vector<std::string>& args)>;
using ServiceHandlerFunction = std::function<void(uint32_t control)>;

struct ServiceTableEntry {
    std::string name; // ignored for a service of its own process, as on the designed platform
    ServiceMainFunction main;
};

// Identifies the registration of a handler; 0 is none.
using ServiceStatusHandle = uint64_t;

// Connects to the layer, runs the first entry's main on a thread of its own and dispatches controls until the
// service reports kServiceStopped; then waits for the main to return and returns kErrorSuccess.
// Errors: 1063 when the process was not started by the layer (or its token does not match); 1056 when a
// dispatcher is already running in this process; kErrorInvalidParameter for an empty table or main.
// The service variables are removed from the environment, so programs the service starts do not inherit them.
uint32_t StartServiceCtrlDispatcher(const std::vector<ServiceTableEntry>& table);

// Registers the control handler (called from the service main). 0 with *error (also the last error) when no
// dispatcher runs in this process (1063) or the handler is empty (87). A later registration replaces it.
ServiceStatusHandle RegisterServiceCtrlHandler(const std::string& name, ServiceHandlerFunction handler,
                                               uint32_t* error = nullptr);

// Reports the status: written to the services table before returning, and answered to the controls that
// follow. kErrorInvalidHandle (6) for a handle that is not the current registration, kErrorInvalidParameter
// for an unknown state. Reporting kServiceStopped ends the dispatcher (and removes a service marked for delete).
uint32_t SetServiceStatus(ServiceStatusHandle handle, const ServiceStatus& status);

} // namespace services
} // namespace platform
