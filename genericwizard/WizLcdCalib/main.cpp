// WizLcdCalib: the LCD touch-calibration wizard.
#include "WizardProgram.h"

int main(int argc, char** argv) {
    const wizard::WizardProgramInfo info = {
        "wizlcdcalib.dat", "KASWIZLCDCALIB", u"Calibration LCD Wizard", 2, 3, 2, true};
    return wizard::RunWizardProgram(argc, argv, info);
}
