// WizLogs: the log wizard, which switches the suite's debug logs on or off.
#include "WizardProgram.h"

int main(int argc, char** argv) {
    wizard::WizardProgramInfo info;
    info.settingsFile = "wizlogs.dat";
    info.debugSwitch = "KASWIZLOGS";
    info.name = u"Log Wizard";
    info.maxArguments = 1;
    info.pagesWithSelection = 5;
    info.pagesWithoutSelection = 4;
    info.checkRights = true;
    info.withoutPrinter = true;
    return wizard::RunWizardProgram(argc, argv, info);
}
