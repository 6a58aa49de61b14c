// QuillonSvc: the printer-management centre service.
#include "Service/ServiceFrame.h"
#include "Utility/TextUtility.h"

#include <string>
#include <vector>

// Turns the arguments after the program name into UTF-16 text and returns ProgramEntry's result as
// the exit code.
int main(int argc, char** argv) {
    std::vector<std::u16string> args;
    for (int i = 1; i < argc; ++i) {
        args.push_back(utility::ToWideString(argv[i]));
    }
    return quillon::ProgramEntry(args);
}
