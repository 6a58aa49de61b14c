// The real WizClean program: exit codes, the debug switch, and a start against the emulator's printer.
#include "WizardProgramChecks.h"

namespace {

using namespace wizardprogramtest;

const WizardProgram kWizard = {
    "WizClean", {"Clean", "DeepClean", "QluiLng.xml"}, "wizclean.dat", "KASWIZCLEAN", "Cleaning Wizard", 4};

TEST(WzCleanProgram, ExitCodes) {
    CheckExitCodes(kWizard);
}

TEST(WzCleanProgram, NothingLoggedWithoutTheSwitch) {
    CheckNothingLoggedWithoutTheSwitch(kWizard);
}

TEST(WzCleanProgram, StartsOnTheEmulatorsPrinterAndSendsNothingUnasked) {
    CheckStartOnTheEmulatorsPrinterSendsNothingUnasked(kWizard);
}

} // namespace
