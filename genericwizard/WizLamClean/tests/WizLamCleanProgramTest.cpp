// The real WizLamClean program: exit codes, the debug switch, and a start against the emulator's printer.
#include "WizardProgramChecks.h"

namespace {

using namespace wizardprogramtest;

const WizardProgram kWizard = {"WizLamClean",
                               {"LamClean", "DeepClean", "QluiLng.xml"},
                               "wizlamclean.dat",
                               "KASWIZLAMCLEAN",
                               "Laminator Cleaning Wizard",
                               3};

TEST(WzLamCleanProgram, ExitCodes) {
    CheckExitCodes(kWizard);
}

TEST(WzLamCleanProgram, NothingLoggedWithoutTheSwitch) {
    CheckNothingLoggedWithoutTheSwitch(kWizard);
}

TEST(WzLamCleanProgram, StartsOnTheEmulatorsPrinterAndSendsNothingUnasked) {
    CheckStartOnTheEmulatorsPrinterSendsNothingUnasked(kWizard);
}

} // namespace
