// WizClean: the printer cleaning wizard.
#include "WizardProgram.h"

// Describes the cleaning wizard to the shared wizard runner, including its settings file and page
// counts, and returns the runner's result as exit code.
int main(int argc, char** argv) {
    wizard::WizardProgramInfo info;
    info.settingsFile = "wizclean.dat";
    info.debugSwitch = "KASWIZCLEAN";
    info.name = u"Cleaning Wizard";
    info.maxArguments = 1;
    info.pagesWithSelection = 5;
    info.pagesWithoutSelection = 4;
    info.checkRights = false;
    return wizard::RunWizardProgram(argc, argv, info);
}
