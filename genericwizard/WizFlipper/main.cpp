// WizFlipper: the flip-over activation wizard.
#include "WizardProgram.h"

int main(int argc, char** argv) {
    const wizard::WizardProgramInfo info = {
        "wizflipper.dat", "KASWIZFLIPPER", u"Flip Activation Wizard", 1, 7, 6, true};
    return wizard::RunWizardProgram(argc, argv, info);
}
