#pragma once
// The global notification supervisor: the notification pipe and the service's internal notification pipes. Built,
// initialised and deleted by the service frame.
namespace quillon {

class IGloNotSupervisor {
public:
    // Builds and starts what the component runs. True on success. The service frame does not test the
    // result: a component whose initialisation failed stays in place and is deleted at stop like the others.
    virtual bool Initialize() = 0;

    // Stops the pipes and their threads. Deleted after the printer connection manager.
    virtual ~IGloNotSupervisor() = default;
};

} // namespace quillon
