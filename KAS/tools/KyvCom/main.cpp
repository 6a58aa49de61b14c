// KyvCom: raw printer commands, status, print files, firmware files and registry data to one card printer.
#include "KyvComTool.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    kyvcom::KyvComTool tool;
    return tool.Run(args);
}
