#pragma once
#include <atomic>
#include <mutex>
#include <vector>

namespace quillon {

class IPipeListener;

// Takes `lock` by polling (10 ms apart) so that a caller on a listener's thread never blocks against an owner
// whose destructor holds the lock while it terminates that listener. Returns true with `lock` held, or false
// without it once `state` reads `shuttingDownState` (checked again after the lock is taken).
bool LockUnlessShuttingDown(std::mutex& lock, const std::atomic<int>& state, int shuttingDownState);

// Deletes every listener in `listeners` and empties it. The caller holds whatever lock guards the list.
void DeleteListeners(std::vector<IPipeListener*>& listeners);

// Takes the listeners of `finished` under `lock` and deletes them after releasing it, so that a listener's
// own thread, which may be waiting for `lock`, is joined without a deadlock.
void DeleteFinishedListeners(std::mutex& lock, std::vector<IPipeListener*>& finished);

} // namespace quillon
