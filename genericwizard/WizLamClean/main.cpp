// WizLamClean: the laminator cleaning wizard.
#include "WizardProgram.h"

int main(int argc, char** argv) {
    wizard::WizardProgramInfo info;
    info.settingsFile = "wizlamclean.dat";
    info.debugSwitch = "KASWIZLAMCLEAN";
    info.name = u"Laminator Cleaning Wizard";
    info.maxArguments = 1;
    // The extra page is the selection page, which the builder adds only when selectPrinter is set,
    // so both counts must match it.
    info.pagesWithSelection = 4;
    info.pagesWithoutSelection = 3;
    info.checkRights = false;
    return wizard::RunWizardProgram(argc, argv, info);
}
