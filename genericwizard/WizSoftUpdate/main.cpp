// WizSoftUpdate: the software and firmware update wizard.
#include "UpdateSupport.h"
#include "WizardProgram.h"

int main(int argc, char** argv) {
    // Lives in main so that it outlasts RunWizardProgram; only its address is installed.
    wizard::SoftUpdateData data;
    wizard::WizardProgramInfo info;
    info.settingsFile = "wizsoftupdate.dat";
    info.debugSwitch = "KASWIZSOFTUPDATE";
    info.name = u"Download Firmware Wizard";
    info.maxArguments = 1;
    // Both counts equal the number of pages WAPIteratorBuilder::Build adds.
    info.pagesWithSelection = 7;
    info.pagesWithoutSelection = 7;
    info.checkRights = true;
    info.withoutPrinter = true;
    info.start = [&data](const QStringList&) { wizard::SoftUpdateData::Install(&data); };
    // From here on Current() gives null instead of a pointer to the record.
    info.end = [] { wizard::SoftUpdateData::Install(nullptr); };
    return wizard::RunWizardProgram(argc, argv, info);
}
