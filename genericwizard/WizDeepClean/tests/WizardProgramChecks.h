#pragma once
// The checks every cleaning-family wizard program passes as a real process: its exit codes and debug-log
// lines, nothing logged without its debug switch, and a start against the emulator's printer that sends
// nothing before the user's Next. A test file names the wizard (WizardProgram) and calls each check.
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
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace wizardprogramtest {

// What differs between the wizard programs.
struct WizardProgram {
    const char* program;                    // in build/bin
    std::vector<const char*> folderEntries; // what its program folder links from build/bin
    const char* settingsFile;               // its ".dat" file
    const char* debugSwitch;                // its DWORD under HKLM\Software\Kyvern Duvo Printer
    const char* title;                      // the name in its entry and exit log lines
    int lastPage;                           // the number of the page its list builds last
};

} // namespace wizardprogramtest

namespace wizardprogramtest {

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A program folder of links to the built program's files, with its own settings file.
class ProgramFolder {
public:
    ProgramFolder(const WizardProgram& wizard, const std::string& settings) : path_(kyvtest::MakeTempFolder("wzprog")) {
        for (const char* entry : wizard.folderEntries) {
            ::symlink((kyvtest::BinDir() + "/" + entry).c_str(), (path_ + "/" + entry).c_str());
        }
        if (!settings.empty()) {
            std::ofstream(path_ + "/" + wizard.settingsFile) << settings;
        }
    }
    ~ProgramFolder() { kyvtest::RemoveTree(path_); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

inline std::string SampleSettings(const WizardProgram& wizard, const std::string& extra) {
    std::string text = ReadFile(kyvtest::BinDir() + "/" + wizard.settingsFile);
    const size_t end = text.rfind("</Settings>");
    return text.substr(0, end) + extra + "</Settings>\n";
}

inline int RunWizard(const WizardProgram& wizard, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env, int timeoutMs = 60000) {
    std::map<std::string, std::string> all = env;
    all["QT_QPA_PLATFORM"] = "offscreen";
    kyvtest::ChildProcess child(kyvtest::BinDir() + "/" + wizard.program, args, all);
    int code = -1;
    if (!child.Wait(timeoutMs, &code)) {
        child.Kill(SIGKILL);
        return -2;
    }
    return code;
}

inline void CheckExitCodes(const WizardProgram& wizard) {
    kyvtest::TempMachineRoot root;
    ProgramFolder empty(wizard, "");
    EXPECT_EQ(RunWizard(wizard, {}, {{"KYVERN_PROGRAM_DIR", empty.Path()}}), 0); // no settings file
    ProgramFolder sample(wizard, SampleSettings(wizard, ""));
    EXPECT_EQ(RunWizard(wizard, {"prnname=Duvo", "more"}, {{"KYVERN_PROGRAM_DIR", sample.Path()}}), 0); // two arguments
    ProgramFolder noSelection(wizard, SampleSettings(wizard, "  <Data name=\"NoSelectPrn\"><Value>1</Value></Data>\n"));
    namespace reg = platform::registry;
    ASSERT_EQ(reg::SetDword(reg::Root::LocalMachine, "Software\\Kyvern Duvo Printer", wizard.debugSwitch, 1), 0u);
    EXPECT_EQ(RunWizard(wizard, {"prnname=Duvo"}, {{"KYVERN_PROGRAM_DIR", noSelection.Path()}}), 1);
    const std::string log = ReadFile(root.Path() + "/log/debug.log");
    const size_t enter = log.find("(ID:000)");
    ASSERT_NE(enter, std::string::npos) << log;
    const size_t entry = log.find(std::string("[INFO   ] Enter entry point of the ") + wizard.title + " {main}");
    const size_t exit = log.find(std::string("[INFO   ] Exit entry point of the ") + wizard.title + " {main}");
    ASSERT_NE(entry, std::string::npos);
    ASSERT_NE(exit, std::string::npos);
    EXPECT_LT(entry, exit);
    // The first line holds the prefix alone.
    EXPECT_NE(log.substr(0, log.find('\n')).find(" : \r"), std::string::npos);
}

inline void CheckNothingLoggedWithoutTheSwitch(const WizardProgram& wizard) {
    kyvtest::TempMachineRoot root;
    ProgramFolder noSelection(wizard, SampleSettings(wizard, "  <Data name=\"NoSelectPrn\"><Value>1</Value></Data>\n"));
    EXPECT_EQ(RunWizard(wizard, {}, {{"KYVERN_PROGRAM_DIR", noSelection.Path()}}), 1); // switch absent
    namespace reg = platform::registry;
    ASSERT_EQ(reg::SetDword(reg::Root::LocalMachine, "Software\\Kyvern Duvo Printer", wizard.debugSwitch, 0), 0u);
    EXPECT_EQ(RunWizard(wizard, {}, {{"KYVERN_PROGRAM_DIR", noSelection.Path()}}), 1); // switch 0
    EXPECT_EQ(ReadFile(root.Path() + "/log/debug.log").find("[KYVERN][WZ]"), std::string::npos);
}

// Started with args on the emulator's printer, the wizard builds its pages and sends nothing before the user's
// Next; its log then holds each of the lines given.
inline void CheckStartOnTheEmulatorsPrinterSendsNothingUnasked(const WizardProgram& wizard,
                                                               const std::vector<std::string>& args = {"prnname=Duvo"},
                                                               const std::vector<std::string>& logLines = {
                                                                   "[ResourceManager] [Initialize] [pass]",
                                                                   "[DEBUG  ] [Page1K] [initActionPage]"}) {
    kyvtest::TempMachineRoot root;
    kyvemu::EmulatorProcess emulator;
    ASSERT_TRUE(emulator.Start()) << emulator.LastError();
    kyvemu::EmulatorControl control;
    ASSERT_TRUE(control.Connect(emulator.ControlPath()));
    ASSERT_EQ(kyvtest::AddTcpPrinter("Duvo", emulator.Address()), 0u);
    namespace reg = platform::registry;
    ASSERT_EQ(reg::SetDword(reg::Root::LocalMachine, "Software\\Kyvern Duvo Printer", wizard.debugSwitch, 1), 0u);

    kyvtest::ChildProcess child(kyvtest::BinDir() + "/" + wizard.program, args, {{"QT_QPA_PLATFORM", "offscreen"}});
    const std::string logPath = root.Path() + "/log/debug.log";
    const auto start = std::chrono::steady_clock::now();
    bool shown = false;
    while (!shown && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        // the last page is built after the first one has set itself up
        shown = ReadFile(logPath).find("[WIZARD MEM] ALLOCATOR MEM - NEW Page" + std::to_string(wizard.lastPage)) !=
                std::string::npos;
        if (!shown) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ASSERT_TRUE(shown) << ReadFile(logPath);
    EXPECT_TRUE(child.Running());
    std::vector<kyvemu::EmulatorJournalEntry> entries;
    ASSERT_TRUE(control.Journal(&entries));
    EXPECT_TRUE(entries.empty()); // the wizard waits for the user's Next before it talks to the printer
    const std::string log = ReadFile(logPath);
    for (const std::string& line : logLines) {
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
    child.Kill(SIGTERM);
    int code = 0;
    EXPECT_TRUE(child.Wait(5000, &code));
}

} // namespace wizardprogramtest
