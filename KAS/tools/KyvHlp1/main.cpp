// KyvHlp1: the driver and device installation helper (see KyvHlp1.h).
#include "KyvHlp1.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kyvhlp1::KyvHlp1Usage(), stdout);
        return 0;
    }
    // RunKyvHlp1 gives the same exit code for such a line, so this check matters only for the
    // usage text, which goes to standard error here.
    if (!kyvhlp1::IsKyvHlp1CommandLine(args)) {
        std::fputs(kyvhlp1::KyvHlp1Usage(), stderr);
        return kyvhlp1::kExitBadCommandLine;
    }
    return kyvhlp1::RunKyvHlp1(args);
}
