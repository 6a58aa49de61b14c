// TarnRequestTool: one request file to the framework service, its answer to a file.
#include "TarnRequestTool.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    tarnrequest::TarnRequestTool tool;
    return tool.Run(argc > 0 ? argv[0] : "TarnRequestTool", args);
}
