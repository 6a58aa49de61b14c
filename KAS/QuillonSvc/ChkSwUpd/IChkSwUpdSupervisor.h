#pragma once
// The software-update supervisor: sets up the software-update check and its control pipe when the parameters switch it
// on. Built, initialised and deleted by the service frame.
namespace quillon {

class IChkSwUpdSupervisor {
public:
    // Builds and starts what the component runs. True on success. A component whose initialisation failed
    // ends the service's start: the frame deletes it and the components started before it, latest first.
    virtual bool Initialize() = 0;

    // Deletes the control pipe server, then the check manager. Deleted after the global notification supervisor and
    // before the parameters manager.
    virtual ~IChkSwUpdSupervisor() = default;
};

} // namespace quillon
