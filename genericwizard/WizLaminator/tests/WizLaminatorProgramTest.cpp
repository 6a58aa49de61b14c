// The real WizLaminator program: exit codes, the debug switch, and a start against the emulator's printer.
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
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

std::string Program() {
    return kyvtest::BinDir() + "/WizLaminator";
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A program folder of links to the built program's files, with its own settings file.
class ProgramFolder {
public:
    explicit ProgramFolder(const std::string& settings) : path_(kyvtest::MakeTempFolder("wzprog")) {
        for (const char* entry : {"Laminator", "DeepClean", "QluiLng.xml"}) {
            ::symlink((kyvtest::BinDir() + "/" + entry).c_str(), (path_ + "/" + entry).c_str());
        }
        if (!settings.empty()) {
            std::ofstream(path_ + "/wizlaminator.dat") << settings;
        }
    }
    ~ProgramFolder() { kyvtest::RemoveTree(path_); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

std::string SampleSettings(const std::string& extra) {
    std::string text = ReadFile(kyvtest::BinDir() + "/wizlaminator.dat");
    const size_t end = text.rfind("</Settings>");
    return text.substr(0, end) + extra + "</Settings>\n";
}

int RunWizard(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
              int timeoutMs = 20000) {
    std::map<std::string, std::string> all = env;
    all["QT_QPA_PLATFORM"] = "offscreen";
    kyvtest::ChildProcess child(Program(), args, all);
    int code = -1;
    if (!child.Wait(timeoutMs, &code)) {
        child.Kill(SIGKILL);
        return -2;
    }
    return code;
}

TEST(WzLaminatorProgram, ExitCodes) {
    kyvtest::TempMachineRoot root;
    ProgramFolder empty("");
    EXPECT_EQ(RunWizard({}, {{"KYVERN_PROGRAM_DIR", empty.Path()}}), 0); // no settings file
    ProgramFolder sample(SampleSettings(""));
    EXPECT_EQ(RunWizard({"prnname=Duvo", "more"}, {{"KYVERN_PROGRAM_DIR", sample.Path()}}), 0); // two arguments
    ProgramFolder noSelection(SampleSettings("  <Data name=\"NoSelectPrn\"><Value>1</Value></Data>\n"));
    namespace reg = platform::registry;
    ASSERT_EQ(reg::SetDword(reg::Root::LocalMachine, "Software\\Kyvern Duvo Printer", "KASWIZLAMINATOR", 1), 0u);
    EXPECT_EQ(RunWizard({"prnname=Duvo"}, {{"KYVERN_PROGRAM_DIR", noSelection.Path()}}), 1);
    const std::string log = ReadFile(root.Path() + "/log/debug.log");
    const size_t enter = log.find("(ID:000)");
    ASSERT_NE(enter, std::string::npos) << log;
    const size_t entry = log.find("[INFO   ] Enter entry point of the Lamination only Wizard {main}");
    const size_t exit = log.find("[INFO   ] Exit entry point of the Lamination only Wizard {main}");
    ASSERT_NE(entry, std::string::npos);
    ASSERT_NE(exit, std::string::npos);
    EXPECT_LT(entry, exit);
    // The first line holds the prefix alone.
    EXPECT_NE(log.substr(0, log.find('\n')).find(" : \r"), std::string::npos);
}

TEST(WzLaminatorProgram, NothingLoggedWithoutTheSwitch) {
    kyvtest::TempMachineRoot root;
    ProgramFolder noSelection(SampleSettings("  <Data name=\"NoSelectPrn\"><Value>1</Value></Data>\n"));
    EXPECT_EQ(RunWizard({}, {{"KYVERN_PROGRAM_DIR", noSelection.Path()}}), 1); // switch absent
    namespace reg = platform::registry;
    ASSERT_EQ(reg::SetDword(reg::Root::LocalMachine, "Software\\Kyvern Duvo Printer", "KASWIZLAMINATOR", 0), 0u);
    EXPECT_EQ(RunWizard({}, {{"KYVERN_PROGRAM_DIR", noSelection.Path()}}), 1); // switch 0
    EXPECT_EQ(ReadFile(root.Path() + "/log/debug.log").find("[KYVERN][WZ]"), std::string::npos);
}

TEST(WzLaminatorProgram, StartsOnTheEmulatorsPrinterAndSendsNothingUnasked) {
    kyvtest::TempMachineRoot root;
    kyvemu::EmulatorProcess emulator;
    ASSERT_TRUE(emulator.Start()) << emulator.LastError();
    kyvemu::EmulatorControl control;
    ASSERT_TRUE(control.Connect(emulator.ControlPath()));
    namespace spl = platform::spooler;
    spl::DriverRecord driver;
    driver.name = "Kyvern Duvo Card Printer";
    ASSERT_EQ(spl::AddDriverRecord(driver), 0u);
    spl::PortRecord port;
    port.name = "IP_127.0.0.1";
    port.monitor = "TCPMON.DLL";
    port.address = emulator.Address();
    ASSERT_EQ(spl::AddPortRecord(port), 0u);
    spl::PrinterRecord printer;
    printer.name = "Duvo";
    printer.driver = driver.name;
    printer.port = port.name;
    ASSERT_EQ(spl::AddPrinterRecord(printer), 0u);
    namespace reg = platform::registry;
    ASSERT_EQ(reg::SetDword(reg::Root::LocalMachine, "Software\\Kyvern Duvo Printer", "KASWIZLAMINATOR", 1), 0u);

    kyvtest::ChildProcess child(Program(), {"prnname=Duvo"}, {{"QT_QPA_PLATFORM", "offscreen"}});
    const std::string logPath = root.Path() + "/log/debug.log";
    const auto start = std::chrono::steady_clock::now();
    bool shown = false;
    while (!shown && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        // the last page is built after the first one has set itself up
        shown = ReadFile(logPath).find("[WIZARD MEM] ALLOCATOR MEM - NEW Page3") != std::string::npos;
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
    EXPECT_NE(log.find("[ResourceManager] [Initialize] [pass]"), std::string::npos);
    EXPECT_NE(log.find("[DEBUG  ] [Page1K] [initActionPage]"), std::string::npos);
    child.Kill(SIGTERM);
    int code = 0;
    EXPECT_TRUE(child.Wait(5000, &code));
}

} // namespace
