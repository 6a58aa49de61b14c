// WizFirmware: the LCD firmware wizard.
#include "FirmwareData.h"
#include "WizardProgram.h"

int main(int argc, char** argv) {
    wizard::FirmwareWizardData data;
    wizard::WizardProgramInfo info = {
        "wizfirmware.dat", "KASWIZFIRMWARE", u"LCD Download Firmware Wizard", 2, 5, 4, true};
    info.start = [&data](const QStringList& arguments) {
        data.firmwarePath = wizard::FirmwarePathArgument(arguments);
        wizard::FirmwareWizardData::Install(&data);
    };
    info.end = [] { wizard::FirmwareWizardData::Install(nullptr); };
    return wizard::RunWizardProgram(argc, argv, info);
}
