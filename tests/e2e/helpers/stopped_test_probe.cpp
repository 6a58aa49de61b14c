// stopped_test_probe READY_FILE: a test as the end-to-end tests are, stopped part way by whoever runs it. In a
// machine root of its own it starts what such tests start: an emulated printer registered with the spooler,
// the centre service in the console, and a service through the service control (which runs it detached, in a
// session of its own). It then writes "<machine root>\n<its pid>\n<service pid>\n" to READY_FILE and waits to be ended.
#include "TempMachineRoot.h"
#include "process_support/CentreProcess.h"

#include "platform/Services.h"
#include "platform/WinError.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace svc = platform::services;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: stopped_test_probe READY_FILE\n");
        return 2;
    }
    const std::string ready = argv[1];
    kyvtest::TempMachineRoot root;
    centretest::EmulatedPrinter printer("Stopped Test Printer");
    if (!printer.Ok()) {
        std::fprintf(stderr, "stopped_test_probe: %s\n", printer.Error().c_str());
        return 1;
    }
    centretest::CentreService centre;
    if (!centre.Start()) {
        std::fprintf(stderr, "stopped_test_probe: the centre service did not start\n");
        return 1;
    }
    svc::ServiceConfig config;
    config.name = "KyvStoppedTest";
    config.program = kyvtest::TestsDir() + "/svc_sample";
    svc::ServiceQuery query;
    if (svc::InstallService(config) != platform::kErrorSuccess ||
        svc::StartService(config.name) != platform::kErrorSuccess ||
        svc::WaitForServiceState(config.name, svc::kServiceRunning, 60000, &query) != platform::kErrorSuccess) {
        std::fprintf(stderr, "stopped_test_probe: the sample service did not start\n");
        return 1;
    }
    {
        std::ofstream file(ready + ".part");
        file << root.Path() << "\n" << ::getpid() << "\n" << query.processId << "\n";
    }
    if (std::rename((ready + ".part").c_str(), ready.c_str()) != 0) {
        return 1;
    }
    for (;;) {
        ::pause();
    }
}
