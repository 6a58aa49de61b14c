// A delivery program for the drawing tests: the layer's own delivery over its file ports, without the
// printer I/O library (the tests point KYVERN_SPOOLER_DELIVERY at it).
#include "platform/JobDelivery.h"
#include "platform/LocalPortTransportFactory.h"

#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PRINTER\n", argv[0]);
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    platform::LocalPortTransportFactory transports;
    platform::JobDelivery delivery(argv[1], &transports);
    if (delivery.Initialize()) {
        delivery.Run();
    }
    return 0;
}
