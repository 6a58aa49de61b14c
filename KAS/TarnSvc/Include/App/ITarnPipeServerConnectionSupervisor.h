#pragma once
// One pipe client session, on a thread of its own.
namespace Tarn {

class ITarnPipeServerConnectionSupervisor {
public:
    // Ends the session's thread (joined; nothing is freed under it).
    virtual ~ITarnPipeServerConnectionSupervisor() = default;
    // Starts the session's thread; false when it cannot start.
    virtual bool Start() = 0;
};

} // namespace Tarn
