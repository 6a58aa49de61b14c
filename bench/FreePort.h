#pragma once
// A loopback TCP port for a server a bench starts, reserved for the bench's process as the tests reserve theirs.
#include "TestPorts.h"

namespace kyvbench {

inline int FreePort() {
    return kyvtest::ReserveLoopbackPorts();
}

} // namespace kyvbench
