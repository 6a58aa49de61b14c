// WizLaminator: the lamination wizard.
#include "WizardProgram.h"

int main(int argc, char** argv) {
    const wizard::WizardProgramInfo info = {
        "wizlaminator.dat", "KASWIZLAMINATOR", u"Lamination only Wizard", 1, 4, 3, false};
    return wizard::RunWizardProgram(argc, argv, info);
}
