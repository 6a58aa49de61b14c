// The real WizLaminator program: exit codes, the debug switch, and a start against the emulator's printer.
#include "WizardProgramChecks.h"

namespace {

using namespace wizardprogramtest;

const WizardProgram kWizard = {"WizLaminator",           {"Laminator", "DeepClean", "QluiLng.xml"},
                               "wizlaminator.dat",       "KASWIZLAMINATOR",
                               "Lamination only Wizard", 3};

TEST(WzLaminatorProgram, ExitCodes) {
    CheckExitCodes(kWizard);
}

TEST(WzLaminatorProgram, NothingLoggedWithoutTheSwitch) {
    CheckNothingLoggedWithoutTheSwitch(kWizard);
}

TEST(WzLaminatorProgram, StartsOnTheEmulatorsPrinterAndSendsNothingUnasked) {
    CheckStartOnTheEmulatorsPrinterSendsNothingUnasked(kWizard);
}

} // namespace
