// WizMagnetic: the magnetic-encoder test wizard.
#include "WizardProgram.h"

int main(int argc, char** argv) {
    const wizard::WizardProgramInfo info = {"wizmagnetic.dat", "KASWIZMAGNETIC", u"Magnetic Wizard", 1, 7, 6, true};
    return wizard::RunWizardProgram(argc, argv, info);
}
