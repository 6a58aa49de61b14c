// kyvern-emulator: a virtual card printer on a loopback address, for the suite's tests and its run command.
#include "EmulatorApp.h"
#include "EmulatorOptions.h"
#include "Profile.h"

#include <cstdio>
#include <string>
#include <vector>

// Parse errors go to stderr with the usage text, while requested help and the default profile go
// to stdout, so they can be piped. Help wins when both are asked for.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    kyvemu::EmulatorOptions options;
    std::string error;
    if (!options.Parse(args, &error)) {
        std::fprintf(stderr, "kyvern-emulator: %s\n%s", error.c_str(), kyvemu::EmulatorOptions::Usage());
        return kyvemu::EmulatorApp::kExitUsage;
    }
    if (options.help) {
        std::fputs(kyvemu::EmulatorOptions::Usage(), stdout);
        return kyvemu::EmulatorApp::kExitOk;
    }
    if (options.printDefaultProfile) {
        std::printf("%s\n", kyvemu::Profile::DefaultText());
        return kyvemu::EmulatorApp::kExitOk;
    }
    kyvemu::EmulatorApp app;
    int code = app.Initialize(options);
    // A failed Initialize ends the process with its own code, and Run is reached only after
    // kExitOk.
    if (code != kyvemu::EmulatorApp::kExitOk) {
        return code;
    }
    return app.Run();
}
