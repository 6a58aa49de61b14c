// WizLaminator: the lamination wizard.
#include "WizardProgram.h"

int main(int argc, char** argv) {
    wizard::WizardProgramInfo info;
    info.settingsFile = "wizlaminator.dat";
    info.debugSwitch = "KASWIZLAMINATOR";
    info.name = u"Lamination only Wizard";
    info.maxArguments = 1;
    // Both counts have to match what WAPIteratorBuilder::Build adds: three lamination pages, plus
    // the selection page when it is wanted.
    info.pagesWithSelection = 4;
    info.pagesWithoutSelection = 3;
    info.checkRights = false;
    return wizard::RunWizardProgram(argc, argv, info);
}
