// WizSoftUpdate: the software and firmware update wizard.
#include "UpdateSupport.h"
#include "WizardProgram.h"

int main(int argc, char** argv) {
    wizard::SoftUpdateData data;
    wizard::WizardProgramInfo info = {
        "wizsoftupdate.dat", "KASWIZSOFTUPDATE", u"Download Firmware Wizard", 1, 7, 7, true, true};
    info.start = [&data](const QStringList&) { wizard::SoftUpdateData::Install(&data); };
    info.end = [] { wizard::SoftUpdateData::Install(nullptr); };
    return wizard::RunWizardProgram(argc, argv, info);
}
