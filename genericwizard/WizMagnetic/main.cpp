// WizMagnetic: the magnetic-encoder test wizard.
#include "WizardProgram.h"

int main(int argc, char** argv) {
    wizard::WizardProgramInfo info;
    info.settingsFile = "wizmagnetic.dat";
    info.debugSwitch = "KASWIZMAGNETIC";
    info.name = u"Magnetic Wizard";
    info.maxArguments = 1;
    // The six pages of the test, plus the printer selection in front when no printer name is
    // given.
    info.pagesWithSelection = 7;
    info.pagesWithoutSelection = 6;
    info.checkRights = true;
    return wizard::RunWizardProgram(argc, argv, info);
}
