// The ports the tests give their servers: below the ephemeral range, free, and held for the process that
// reserved them, so that no other test process is given one: neither the C++ support's nor the Python one's.
#include "ChildProcess.h"
#include "TestPaths.h"
#include "TestPorts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

namespace {

TEST(TestPorts, AReservedPortIsGivenToNoOtherProcess) {
    std::set<int> ours;
    for (int i = 0; i < 20; ++i) {
        ours.insert(kyvtest::ReserveLoopbackPorts());
    }
    const int pair = kyvtest::ReserveLoopbackPorts(2);
    ours.insert(pair);
    ours.insert(pair + 1);
    EXPECT_EQ(ours.size(), 22u) << "one port given twice in one process";
    int low = 0;
    int high = 0;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
    for (int port : ours) {
        EXPECT_TRUE(port < low || port > high) << port << " is in the ephemeral range " << low << "-" << high;
    }

    // Another process, as the Python tests reserve theirs: it can take none of these, and is given others.
    std::string list;
    for (int port : ours) {
        list += std::to_string(port) + ",";
    }
    const std::string script = "import sys; sys.path.insert(0, sys.argv[1]); import test_ports, socket\n"
                               "ours = {int(p) for p in sys.argv[2].split(',') if p}\n"
                               "for port in ours:\n"
                               "    s = socket.socket(socket.AF_UNIX)\n"
                               "    try:\n"
                               "        s.bind(b'\\0kyvern-test-port-%d' % port); sys.exit('took %d' % port)\n"
                               "    except OSError:\n"
                               "        pass\n"
                               "given = {test_ports.reserve_loopback_ports() for _ in range(50)}\n"
                               "sys.exit('given %s' % (given & ours) if given & ours or len(given) != 50 else 0)\n";
    std::string output;
    EXPECT_EQ(kyvtest::RunProgram("/usr/bin/python3", {"-c", script, kyvtest::TestPath("TEST_SUPPORT_DIR"), list},
                                  60000, &output),
              0)
        << output;
}

} // namespace
