// The real programs with the rights check (WizFlipper, WizMagnetic, WizLcdCalib, WizSmartDuvoTest): exit codes, the
// debug switch with the entry and exit lines, the argument limits, and a start against the emulator's printer.
#include "WizardProgramChecks.h"

#include <platform/Registry.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using wizardprogramtest::ProgramFolder;
using wizardprogramtest::ReadFile;
using wizardprogramtest::RunWizard;
using wizardprogramtest::SampleSettings;

// Pairs a program's description with the number of arguments it accepts, so both tests can work
// out argument lists for each limit.
struct Program {
    wizardprogramtest::WizardProgram wizard;
    int maxArguments;
};

const Program kPrograms[] = {
    {{"WizFlipper",
      {"Flipper", "DeepClean", "QluiLng.xml"},
      "wizflipper.dat",
      "KASWIZFLIPPER",
      "Flip Activation Wizard",
      6},
     1},
    {{"WizMagnetic",
      {"Magnetic", "DeepClean", "QluiLng.xml"},
      "wizmagnetic.dat",
      "KASWIZMAGNETIC",
      "Magnetic Wizard",
      6},
     1},
    {{"WizLcdCalib",
      {"LcdCalib", "DeepClean", "QluiLng.xml"},
      "wizlcdcalib.dat",
      "KASWIZLCDCALIB",
      "Calibration LCD Wizard",
      2},
     2},
    {{"WizSmartDuvoTest",
      {"SmartDuvoTest", "DeepClean", "QluiLng.xml"},
      "wizsmartcardtest.dat",
      "KASWIZSMARTCARDTEST",
      "Test PCSC Activation Wizard",
      6},
     1},
};

// Each program runs three times: without settings and with one argument too many it ends with 0,
// and with NoSelectPrn set beside a printer name it ends with 1. Only the last run has the debug
// switch on, and its log is the one examined.
TEST(WzFlipperShellProgram, ExitCodesAndLogLines) {
    for (const Program& item : kPrograms) {
        const wizardprogramtest::WizardProgram& program = item.wizard;
        SCOPED_TRACE(program.program);
        // Made anew for each program, so the log searched below holds no lines from the program
        // before.
        kyvtest::TempMachineRoot root;
        ProgramFolder empty(program, "");
        EXPECT_EQ(RunWizard(program, {}, {{"KYVERN_PROGRAM_DIR", empty.Path()}}), 0);
        ProgramFolder sample(program, SampleSettings(program, ""));
        // One entry past the limit: a limit of 1 gives "prnname=Duvo" and "x", a limit of 2 adds
        // another "x". The first entry is a proper printer name, which leaves the count as the
        // reason for the exit.
        std::vector<std::string> tooMany(item.maxArguments + 1, "x");
        tooMany[0] = "prnname=Duvo";
        EXPECT_EQ(RunWizard(program, tooMany, {{"KYVERN_PROGRAM_DIR", sample.Path()}}), 0);
        ProgramFolder noSelection(program,
                                  SampleSettings(program, "  <Data name=\"NoSelectPrn\"><Value>1</Value></Data>\n"));
        namespace reg = platform::registry;
        // The switch must be in the registry before the run below, because the program's log lines
        // are what the rest of the test reads.
        ASSERT_EQ(reg::SetDword(reg::Root::LocalMachine, "Software\\Kyvern Duvo Printer", program.debugSwitch, 1), 0u);
        EXPECT_EQ(RunWizard(program, {"prnname=Duvo"}, {{"KYVERN_PROGRAM_DIR", noSelection.Path()}}), 1);
        const std::string log = ReadFile(root.Path() + "/log/debug.log");
        const size_t entry = log.find(std::string("[INFO   ] Enter entry point of the ") + program.title + " {main}");
        const size_t exit = log.find(std::string("[INFO   ] Exit entry point of the ") + program.title + " {main}");
        ASSERT_NE(entry, std::string::npos) << log;
        ASSERT_NE(exit, std::string::npos) << log;
        // Both positions are known to be found here, so comparing them proves the order of the two
        // lines.
        EXPECT_LT(entry, exit);
    }
}

TEST(WzFlipperShellProgram, StartsOnTheEmulatorsPrinterAndSendsNothingUnasked) {
    for (const Program& entry : kPrograms) {
        SCOPED_TRACE(entry.wizard.program);
        std::vector<std::string> args = {"prnname=Duvo"};
        // Of the table's programs this holds for WizLcdCalib; the others start with the printer
        // name alone.
        if (entry.maxArguments == 2) {
            args.push_back("anything"); // the second argument is accepted and has no effect
        }
        wizardprogramtest::CheckStartOnTheEmulatorsPrinterSendsNothingUnasked(entry.wizard, args, {});
    }
}

} // namespace
