// The real programs with the rights check (WizFlipper, WizMagnetic, WizLcdCalib, WizSmartDuvoTest): exit codes, the
// debug switch with the entry and exit lines, the argument limits, and a start against the emulator's printer.
#include "SpoolerPrinter.h"
#include "ChildProcess.h"
#include "TempMachineRoot.h"

#include <emulator/EmulatorControl.h>
#include <emulator/EmulatorProcess.h>
#include <platform/Registry.h>
#include <platform/Spooler.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

struct Program {
    const char* name;
    const char* settingsFile;
    const char* dataFolder;
    const char* debugSwitch;
    const char* wizardName;
    int maxArguments;
    int lastPage;
};

const Program kPrograms[] = {
    {"WizFlipper", "wizflipper.dat", "Flipper", "KASWIZFLIPPER", "Flip Activation Wizard", 1, 6},
    {"WizMagnetic", "wizmagnetic.dat", "Magnetic", "KASWIZMAGNETIC", "Magnetic Wizard", 1, 6},
    {"WizLcdCalib", "wizlcdcalib.dat", "LcdCalib", "KASWIZLCDCALIB", "Calibration LCD Wizard", 2, 2},
    {"WizSmartDuvoTest", "wizsmartcardtest.dat", "SmartDuvoTest", "KASWIZSMARTCARDTEST", "Test PCSC Activation Wizard",
     1, 6},
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A program folder of links to the built program's files, with its own settings file.
class ProgramFolder {
public:
    ProgramFolder(const Program& program, const std::string& settings) : path_(kyvtest::MakeTempFolder("wzprog")) {
        for (const char* entry : {program.dataFolder, "DeepClean", "QluiLng.xml"}) {
            ::symlink((kyvtest::BinDir() + "/" + entry).c_str(), (path_ + "/" + entry).c_str());
        }
        if (!settings.empty()) {
            std::ofstream(path_ + "/" + program.settingsFile) << settings;
        }
    }
    ~ProgramFolder() { kyvtest::RemoveTree(path_); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

std::string SampleSettings(const Program& program, const std::string& extra) {
    std::string text = ReadFile(kyvtest::BinDir() + "/" + program.settingsFile);
    const size_t end = text.rfind("</Settings>");
    return text.substr(0, end) + extra + "</Settings>\n";
}

int RunWizard(const Program& program, const std::vector<std::string>& args,
              const std::map<std::string, std::string>& env) {
    std::map<std::string, std::string> all = env;
    all["QT_QPA_PLATFORM"] = "offscreen";
    kyvtest::ChildProcess child(kyvtest::BinDir() + "/" + program.name, args, all);
    int code = -1;
    if (!child.Wait(20000, &code)) {
        child.Kill(SIGKILL);
        return -2;
    }
    return code;
}

TEST(WzFlipperShellProgram, ExitCodesAndLogLines) {
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.name);
        kyvtest::TempMachineRoot root;
        ProgramFolder empty(program, "");
        EXPECT_EQ(RunWizard(program, {}, {{"KYVERN_PROGRAM_DIR", empty.Path()}}), 0);
        ProgramFolder sample(program, SampleSettings(program, ""));
        std::vector<std::string> tooMany(program.maxArguments + 1, "x");
        tooMany[0] = "prnname=Duvo";
        EXPECT_EQ(RunWizard(program, tooMany, {{"KYVERN_PROGRAM_DIR", sample.Path()}}), 0);
        ProgramFolder noSelection(program,
                                  SampleSettings(program, "  <Data name=\"NoSelectPrn\"><Value>1</Value></Data>\n"));
        namespace reg = platform::registry;
        ASSERT_EQ(reg::SetDword(reg::Root::LocalMachine, "Software\\Kyvern Duvo Printer", program.debugSwitch, 1), 0u);
        EXPECT_EQ(RunWizard(program, {"prnname=Duvo"}, {{"KYVERN_PROGRAM_DIR", noSelection.Path()}}), 1);
        const std::string log = ReadFile(root.Path() + "/log/debug.log");
        const size_t entry =
            log.find(std::string("[INFO   ] Enter entry point of the ") + program.wizardName + " {main}");
        const size_t exit =
            log.find(std::string("[INFO   ] Exit entry point of the ") + program.wizardName + " {main}");
        ASSERT_NE(entry, std::string::npos) << log;
        ASSERT_NE(exit, std::string::npos) << log;
        EXPECT_LT(entry, exit);
    }
}

TEST(WzFlipperShellProgram, StartsOnTheEmulatorsPrinterAndSendsNothingUnasked) {
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.name);
        kyvtest::TempMachineRoot root;
        kyvemu::EmulatorProcess emulator;
        ASSERT_TRUE(emulator.Start()) << emulator.LastError();
        kyvemu::EmulatorControl control;
        ASSERT_TRUE(control.Connect(emulator.ControlPath()));
        ASSERT_EQ(kyvtest::AddTcpPrinter("Duvo", emulator.Address()), 0u);
        namespace reg = platform::registry;
        ASSERT_EQ(reg::SetDword(reg::Root::LocalMachine, "Software\\Kyvern Duvo Printer", program.debugSwitch, 1), 0u);
        std::vector<std::string> args = {"prnname=Duvo"};
        if (program.maxArguments == 2) {
            args.push_back("anything"); // the second argument is accepted and has no effect
        }
        kyvtest::ChildProcess child(kyvtest::BinDir() + "/" + program.name, args, {{"QT_QPA_PLATFORM", "offscreen"}});
        const std::string logPath = root.Path() + "/log/debug.log";
        const std::string lastPage = "[WIZARD MEM] ALLOCATOR MEM - NEW Page" + std::to_string(program.lastPage);
        const auto start = std::chrono::steady_clock::now();
        bool shown = false;
        while (!shown && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
            shown = ReadFile(logPath).find(lastPage) != std::string::npos;
            if (!shown) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        ASSERT_TRUE(shown) << ReadFile(logPath);
        EXPECT_TRUE(child.Running());
        std::vector<kyvemu::EmulatorJournalEntry> entries;
        ASSERT_TRUE(control.Journal(&entries));
        EXPECT_TRUE(entries.empty());
        child.Kill(SIGTERM);
        int code = 0;
        EXPECT_TRUE(child.Wait(5000, &code));
    }
}

} // namespace
