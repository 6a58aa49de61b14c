#pragma once
// The start and stop steps of the centre service, shared by the service run and the console run. Start:
// parameters manager and print log (InitKyvQL), then the software-update supervisor, the global notification
// supervisor, a pause of 2500 ms and the printer connection manager (StartKyvQL). Stop: the same in reverse
// (StopKyvQL). All on the calling (service) thread. One run at a time on a machine: the run first claims the
// machine (the instance lock "Global\QuillonSvc"), and a second run refuses to start. A part that does not
// start ends the start: the parts started before it are deleted in the reverse order.
#include "AppParam/IAppParamManager.h"
#include "ChkSwUpd/IChkSwUpdSupervisor.h"
#include "GloNot/IGloNotSupervisor.h"
#include "PrinterConnection/IPrinterConnectionManager.h"
#include "Utility/DataMap.h"
#include "platform/SingleInstance.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace quillon {

class ConsoleStopWaiter;

// The four top-level components of a run, owned by the run, and the run's claim on the machine (let go
// last).
struct ServiceComponents {
    std::unique_ptr<platform::SingleInstance> machineClaim;
    std::unique_ptr<IAppParamManager> params;
    std::unique_ptr<IChkSwUpdSupervisor> chkSwUpdSupervisor;
    std::unique_ptr<IGloNotSupervisor> gloNotSupervisor;
    std::unique_ptr<IPrinterConnectionManager> connectionManager;

    // Deletes what is left in the stop order (a run that ended early).
    ~ServiceComponents();
};

// How the start builds its parts: the service's own factories (Default), or others in tests.
struct ServiceParts {
    std::function<std::unique_ptr<IChkSwUpdSupervisor>(IAppParamManager*)> buildChkSwUpdSupervisor;
    std::function<std::unique_ptr<IGloNotSupervisor>(IAppParamManager*)> buildGloNotSupervisor;
    std::function<std::unique_ptr<IPrinterConnectionManager>(IAppParamManager*)> buildConnectionManager;
    unsigned pauseMs = 0; // between the global notification supervisor and the connection manager

    static ServiceParts Default();
};

// The instance lock that one run of the service holds on a machine.
constexpr const char* kMachineClaimName = "Global\\QuillonSvc";

// Why a run does not start: the error its service status reports and the text it shows and logs.
struct ClaimRefusal {
    uint32_t error = 0;    // kErrorServiceAlreadyRunning, or kErrorWriteProtect for a read-only machine root
    uint32_t otherPid = 0; // the run that holds the machine; 0 when unknown
    std::u16string message;
};

// Claims the machine for this run. False, with *refusal filled in, when another run of the service holds it
// or when the claim cannot be made because the machine root is on a read-only file system; a claim that
// cannot be made for another reason (the lock's files) lets the run go on unclaimed.
bool ClaimMachine(ServiceComponents* components, ClaimRefusal* refusal);

// The text a refused second run shows and logs.
std::u16string SecondRunMessage(uint32_t otherPid);

// The text a run on a read-only machine root shows and logs: it names the root.
std::u16string ReadOnlyRootMessage(const std::string& root);

// Builds and fills the parameters manager from the settings map, then opens the print log (a print log that
// cannot be opened is logged once; the run goes on without it).
void InitKyvQL(ServiceComponents* components, const utility::DataMapW& settings);

// Writes the print log's column header and start line, then builds and initialises the software-update
// supervisor, the global notification supervisor and, 2500 ms later, the printer connection manager. True
// when all three started. A part that cannot be built or whose Initialize fails is logged and deleted, the
// parts started before it are deleted in the reverse order, and the result is false (the parameters manager
// stays for StopKyvQL); *failure then says which part.
bool StartKyvQL(ServiceComponents* components, const ServiceParts& parts = ServiceParts::Default(),
                std::u16string* failure = nullptr);

// Deletes the connection manager, the global notification supervisor, the software-update supervisor and the
// parameters manager (those that exist), writes the print log's end line and lets go of the machine.
void StopKyvQL(ServiceComponents* components);

// The console run: claim the machine, start, wait on waiter (a key press, SIGTERM or SIGINT; one of its own
// when null), stop. 1, or 0 when another run holds the machine, a part did not start (both shown on standard
// error) or an exception ended it.
int RunConsole(const utility::DataMapW& settings, ConsoleStopWaiter* waiter);

} // namespace quillon
