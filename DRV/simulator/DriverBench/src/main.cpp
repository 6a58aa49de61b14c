// DriverBench: the printer driver's card-rendering engine on the command line (see DriverBenchApp.h).
#include "DriverBenchApp.h"

#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    driverbench::DriverBenchApp app(std::cout, std::cerr);
    return app.run(args);
}
