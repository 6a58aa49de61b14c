#pragma once
// The printer's refusals: the replies with which it turns a command down instead of answering it ("ERROR CDE"
// for a command it does not know, "ERROR PARAMETRES" for bad arguments, the magnetic encoder's "ERROR ..."
// texts, "ERR RIB DETECTION", "OPT NOT AVAILABLE." for an option it lacks). A read that gets one has no value:
// the operation fails rather than taking the text, or the number it would parse as, for the printer's answer.
#include <cstring>

namespace kyvio {

// Whether reply (zero-terminated) is a refusal; false for null.
inline bool isRefusal(const char* reply) {
    return reply != nullptr && (std::strncmp(reply, "ERR", 3) == 0 || std::strcmp(reply, "OPT NOT AVAILABLE.") == 0);
}

} // namespace kyvio
