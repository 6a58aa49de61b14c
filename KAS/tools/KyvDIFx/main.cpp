// KyvDIFx: the driver package tool (see KyvDifx.h).
#include "KyvDifx.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const int code = kyvdifx::RunKyvDifx(args, std::cout);
    std::cout.flush();
    return code;
}
