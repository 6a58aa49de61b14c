#pragma once
// Thread priorities in the designed platform's scale, as the service's components ask for them. On this
// platform a priority becomes the thread's nice value relative to the process's (five nice steps a priority
// step); raising a thread above its process needs the right to do so and is otherwise left as it was.
namespace quillon {

constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;

// Applies priority to the calling thread. False when the system refused it.
bool ApplyThreadPriority(int priority);

} // namespace quillon
