// WizFlipper: the flip-over activation wizard.
#include "WizardProgram.h"

int main(int argc, char** argv) {
    wizard::WizardProgramInfo info;
    info.settingsFile = "wizflipper.dat";
    info.debugSwitch = "KASWIZFLIPPER";
    info.name = u"Flip Activation Wizard";
    info.maxArguments = 1;
    // The counts must cover the pages the wizard really adds; the printer selection page is the
    // difference between 7 and 6.
    info.pagesWithSelection = 7;
    info.pagesWithoutSelection = 6;
    info.checkRights = true;
    return wizard::RunWizardProgram(argc, argv, info);
}
