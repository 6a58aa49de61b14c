// WizClean: the printer cleaning wizard.
#include "WizardProgram.h"

int main(int argc, char** argv) {
    const wizard::WizardProgramInfo info = {"wizclean.dat", "KASWIZCLEAN", u"Cleaning Wizard", 1, 5, 4, false};
    return wizard::RunWizardProgram(argc, argv, info);
}
