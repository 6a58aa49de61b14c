// The real WizDeepClean program: exit codes, the debug switch, and a start against the emulator's printer.
#include "WizardProgramChecks.h"

namespace {

using namespace wizardprogramtest;

const WizardProgram kWizard = {"WizDeepClean",    {"DeepClean", "QluiLng.xml"}, "wizdeepclean.dat",
                               "KASWIZDEEPCLEAN", "Advanced Cleaning Wizard",   6};

TEST(WzDeepCleanProgram, ExitCodes) {
    CheckExitCodes(kWizard);
}

TEST(WzDeepCleanProgram, NothingLoggedWithoutTheSwitch) {
    CheckNothingLoggedWithoutTheSwitch(kWizard);
}

TEST(WzDeepCleanProgram, StartsOnTheEmulatorsPrinterAndSendsNothingUnasked) {
    CheckStartOnTheEmulatorsPrinterSendsNothingUnasked(kWizard);
}

} // namespace
