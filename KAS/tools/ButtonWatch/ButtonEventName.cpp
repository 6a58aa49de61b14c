/*
 * Turns a button code into an event name: 16 with "ABC" gives "Global\SMB2ABC", while an unknown
 * code returns before *name is touched.
 */
#include "ButtonEventName.h"

namespace buttonwatch {

bool ButtonEventName(long code, const std::string& suffix, std::string* name) {
    const char* base = nullptr;
    switch (code) {
    case 13:
        base = "Global\\SMB1";
        break;
    case 16:
        base = "Global\\SMB2";
        break;
    case 19:
        base = "Global\\SMB3";
        break;
    case 22:
        base = "Global\\SMB4";
        break;
    default:
        return false;
    }
    *name = std::string(base) + suffix;
    return true;
}

} // namespace buttonwatch
