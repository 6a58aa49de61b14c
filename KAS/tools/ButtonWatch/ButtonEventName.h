#pragma once
// The printer button events the centre service waits on: manual-reset named events "Global\SMB1" to
// "Global\SMB4" followed by a suffix, named here by the button code that ButtonWatch is given.
#include <string>

namespace buttonwatch {

// The event name of a button code (13 "Global\SMB1", 16 "Global\SMB2", 19 "Global\SMB3", 22 "Global\SMB4")
// with the suffix appended. False for any other code.
bool ButtonEventName(long code, const std::string& suffix, std::string* name);

} // namespace buttonwatch
