// WizLamFirmware: the laminator firmware wizard.
#include "FirmwareData.h"
#include "WizardProgram.h"

int main(int argc, char** argv) {
    // Handed out as a pointer by the start callback, so it must outlive RunWizardProgram; the end
    // callback withdraws the pointer.
    wizard::FirmwareWizardData data;
    wizard::WizardProgramInfo info;
    info.settingsFile = "wizlamfirmware.dat";
    info.debugSwitch = "KASWIZLAMFIRMWARE";
    info.name = u"Laminator Download Firmware Wizard";
    info.maxArguments = 2;
    info.pagesWithSelection = 4;
    info.pagesWithoutSelection = 3;
    info.checkRights = true;
    info.start = [&data](const QStringList& arguments) {
        // The path is stored before Install, so whoever fetches the data finds it filled in.
        data.firmwarePath = wizard::FirmwarePathArgument(arguments);
        wizard::FirmwareWizardData::Install(&data);
    };
    info.end = [] { wizard::FirmwareWizardData::Install(nullptr); };
    return wizard::RunWizardProgram(argc, argv, info);
}
