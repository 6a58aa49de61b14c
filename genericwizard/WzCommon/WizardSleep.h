#pragma once
// The fixed waits of the wizards (pauses between printer polls, waits after a command) go through this seam, so
// that tests record the waits asked for and shorten them. Thread-safe.
#include <functional>

namespace wizard {

// Waits ms milliseconds through the installed sleeper (the thread sleeps unless a test installed another).
void Sleep(int ms);

// Installs a sleeper; an empty function restores the real one. The previous sleeper is returned.
using Sleeper = std::function<void(int ms)>;
Sleeper SetSleeper(Sleeper sleeper);

} // namespace wizard
