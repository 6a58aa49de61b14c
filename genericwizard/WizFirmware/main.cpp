// WizFirmware: the LCD firmware wizard.
#include "FirmwareData.h"
#include "WizardProgram.h"

int main(int argc, char** argv) {
    // Must outlive the installed pointer: start installs its address and end clears it again.
    wizard::FirmwareWizardData data;
    wizard::WizardProgramInfo info;
    info.settingsFile = "wizfirmware.dat";
    info.debugSwitch = "KASWIZFIRMWARE";
    info.name = u"LCD Download Firmware Wizard";
    info.maxArguments = 2;
    // Must match the pages WAPIteratorBuilder adds: five, or four when the selection page is left
    // out.
    info.pagesWithSelection = 5;
    info.pagesWithoutSelection = 4;
    info.checkRights = true;
    info.start = [&data](const QStringList& arguments) {
        data.firmwarePath = wizard::FirmwarePathArgument(arguments);
        wizard::FirmwareWizardData::Install(&data);
    };
    info.end = [] { wizard::FirmwareWizardData::Install(nullptr); };
    return wizard::RunWizardProgram(argc, argv, info);
}
