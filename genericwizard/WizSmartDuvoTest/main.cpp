// WizSmartDuvoTest: the smart-card encoder test wizard.
#include "WizardProgram.h"

int main(int argc, char** argv) {
    wizard::WizardProgramInfo info;
    info.settingsFile = "wizsmartcardtest.dat";
    info.debugSwitch = "KASWIZSMARTCARDTEST";
    info.name = u"Test PCSC Activation Wizard";
    info.maxArguments = 1;
    // Seven pages include the printer selection at index 0; six remain when the printer is named
    // on the command line with prnname=.
    info.pagesWithSelection = 7;
    info.pagesWithoutSelection = 6;
    info.checkRights = true;
    return wizard::RunWizardProgram(argc, argv, info);
}
