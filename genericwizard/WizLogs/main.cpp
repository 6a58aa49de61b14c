// WizLogs: the log wizard, which switches the suite's debug logs on or off.
#include "WizardProgram.h"

int main(int argc, char** argv) {
    const wizard::WizardProgramInfo info = {"wizlogs.dat", "KASWIZLOGS", u"Log Wizard", 1, 5, 4, true, true};
    return wizard::RunWizardProgram(argc, argv, info);
}
