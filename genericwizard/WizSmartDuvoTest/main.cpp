// WizSmartDuvoTest: the smart-card encoder test wizard.
#include "WizardProgram.h"

int main(int argc, char** argv) {
    const wizard::WizardProgramInfo info = {
        "wizsmartcardtest.dat", "KASWIZSMARTCARDTEST", u"Test PCSC Activation Wizard", 1, 7, 6, true};
    return wizard::RunWizardProgram(argc, argv, info);
}
