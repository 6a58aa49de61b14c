#pragma once
// The global notification supervisor: the notification pipe and the service's internal notification pipes. Built,
// initialised and deleted by the service frame.
namespace quillon {

class IGloNotSupervisor {
public:
    // Builds and starts what the component runs. True on success. A component whose initialisation failed
    // ends the service's start: the frame deletes it and the components started before it, latest first.
    virtual bool Initialize() = 0;

    // Stops the pipes and their threads. Deleted after the printer connection manager.
    virtual ~IGloNotSupervisor() = default;
};

} // namespace quillon
