#pragma once
// The start and stop steps of the centre service, shared by the service run and the console run. Start:
// parameters manager and print log (InitKyvQL), then the software-update supervisor, the global notification
// supervisor, a pause of 2500 ms and the printer connection manager (StartKyvQL). Stop: the same in reverse
// (StopKyvQL). All on the calling (service) thread.
#include "AppParam/IAppParamManager.h"
#include "ChkSwUpd/IChkSwUpdSupervisor.h"
#include "GloNot/IGloNotSupervisor.h"
#include "PrinterConnection/IPrinterConnectionManager.h"
#include "Utility/DataMap.h"

#include <memory>

namespace quillon {

// The four top-level components of a run, owned by the run.
struct ServiceComponents {
    std::unique_ptr<IAppParamManager> params;
    std::unique_ptr<IChkSwUpdSupervisor> chkSwUpdSupervisor;
    std::unique_ptr<IGloNotSupervisor> gloNotSupervisor;
    std::unique_ptr<IPrinterConnectionManager> connectionManager;

    // Deletes what is left in the stop order (a run that ended early).
    ~ServiceComponents();
};

// Builds and fills the parameters manager from the settings map, then opens the print log (a print log that
// cannot be opened is logged once; the run goes on without it).
void InitKyvQL(ServiceComponents* components, const utility::DataMapW& settings);

// Writes the print log's column header and start line, then builds and initialises the software-update
// supervisor, the global notification supervisor and, 2500 ms later, the printer connection manager. The
// results of their Initialize are not tested.
void StartKyvQL(ServiceComponents* components);

// Deletes the connection manager, the global notification supervisor, the software-update supervisor and the
// parameters manager (those that exist), then writes the print log's end line.
void StopKyvQL(ServiceComponents* components);

// The console run: start, wait for a key press, SIGTERM or SIGINT, stop. 1, or 0 when an exception ended it.
int RunConsole(const utility::DataMapW& settings);

} // namespace quillon
