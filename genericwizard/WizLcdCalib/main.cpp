// WizLcdCalib: the LCD touch-calibration wizard.
#include "WizardProgram.h"

int main(int argc, char** argv) {
    wizard::WizardProgramInfo info;
    info.settingsFile = "wizlcdcalib.dat";
    info.debugSwitch = "KASWIZLCDCALIB";
    info.name = u"Calibration LCD Wizard";
    info.maxArguments = 2;
    // Page1K and Page2K make up the two pages; a start without a printer name puts the printer
    // selection before them, giving three.
    info.pagesWithSelection = 3;
    info.pagesWithoutSelection = 2;
    info.checkRights = true;
    return wizard::RunWizardProgram(argc, argv, info);
}
