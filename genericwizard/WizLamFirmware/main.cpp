// WizLamFirmware: the laminator firmware wizard.
#include "FirmwareData.h"
#include "WizardProgram.h"

int main(int argc, char** argv) {
    wizard::FirmwareWizardData data;
    wizard::WizardProgramInfo info = {
        "wizlamfirmware.dat", "KASWIZLAMFIRMWARE", u"Laminator Download Firmware Wizard", 2, 4, 3, true};
    info.start = [&data](const QStringList& arguments) {
        data.firmwarePath = wizard::FirmwarePathArgument(arguments);
        wizard::FirmwareWizardData::Install(&data);
    };
    info.end = [] { wizard::FirmwareWizardData::Install(nullptr); };
    return wizard::RunWizardProgram(argc, argv, info);
}
