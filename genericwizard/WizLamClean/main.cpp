// WizLamClean: the laminator cleaning wizard.
#include "WizardProgram.h"

int main(int argc, char** argv) {
    const wizard::WizardProgramInfo info = {
        "wizlamclean.dat", "KASWIZLAMCLEAN", u"Laminator Cleaning Wizard", 1, 4, 3, false};
    return wizard::RunWizardProgram(argc, argv, info);
}
