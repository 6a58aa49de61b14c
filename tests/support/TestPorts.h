#pragma once
// Loopback TCP ports for the servers a test starts. A port is taken below the system's range of ephemeral ports
// (the one binding to port 0 and outgoing connections draw from), so that no socket the kernel numbers can take
// it between the choice and the server's listening, and it is held for the test's process by an abstract socket
// "kyvern-test-port-N", which ends with the process and leaves nothing behind, so that no two tests of the
// machine are given one.
namespace kyvtest {

// The first of count consecutive ports, free on 127.0.0.1 and reserved until the process ends. Throws
// std::runtime_error when none can be found.
int ReserveLoopbackPorts(int count = 1);

} // namespace kyvtest
