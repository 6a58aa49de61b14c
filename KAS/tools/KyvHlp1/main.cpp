// KyvHlp1: the driver and device installation helper (see KyvHlp1.h).
#include "KyvHlp1.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return kyvhlp1::RunKyvHlp1(args);
}
