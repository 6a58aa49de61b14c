#pragma once
// The process of a broker client, told apart from a later process that got the same id: a process handle
// (pidfd) taken when it is first seen, or, where the system gives none, the id together with the time the
// process started.
#include "platform/ProcessHandle.h"

#include <cstdint>
#include <memory>

namespace quillon {

class ClientProcess {
public:
    // No process: the service itself.
    ClientProcess() = default;
    // The process pid as it is now (its start time read now; one that has already ended stays gone); no
    // process for pid 0.
    static ClientProcess Of(uint32_t pid);

    bool Known() const { return pid_ != 0; }
    uint32_t Pid() const { return pid_; }
    // True while the process still runs (the same one: a new process with the recycled id is not it).
    bool Alive() const;

private:
    uint32_t pid_ = 0;
    std::shared_ptr<const platform::ProcessHandle> handle_; // shared by the copies; closed with the last
    uint64_t startTicks_ = 0;
    bool gone_ = false;
};

} // namespace quillon
