// The three update programs as started by the user: their exit codes for the settings file, the arguments,
// the printer rule and the rights test, and one start of each that opens its window.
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
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool IsUtf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

struct Program {
    const char* name;
    const char* settingsFile;
    const char* resources;
    const char* debugSwitch;
    const char* title;    // as the entry log line names the program
    const char* lastPage; // the allocation line of the last page
};

const Program kPrograms[] = {
    {"WizSoftUpdate", "wizsoftupdate.dat", "SoftUpdate", "KASWIZSOFTUPDATE", "Download Firmware Wizard", "NEW Page7"},
    {"WizFirmware", "wizfirmware.dat", "Firmware", "KASWIZFIRMWARE", "LCD Download Firmware Wizard", "NEW Page4"},
    {"WizLamFirmware", "wizlamfirmware.dat", "LamFirmware", "KASWIZLAMFIRMWARE", "Laminator Download Firmware Wizard",
     "NEW Page3"},
};

// A program folder of links to the built program and its resources, with its own settings file.
class ProgramFolder {
public:
    ProgramFolder(const Program& program, const std::string& extraSettings, bool withSettings = true)
        : path_(kyvtest::MakeTempFolder("wzupd")) {
        for (const std::string& entry :
             {std::string(program.name), std::string(program.resources), std::string("QluiLng.xml")}) {
            ::symlink((kyvtest::BinDir() + "/" + entry).c_str(), (path_ + "/" + entry).c_str());
        }
        if (withSettings) {
            std::string text = ReadFile(kyvtest::BinDir() + "/" + program.settingsFile);
            const size_t end = text.rfind("</Settings>");
            std::ofstream(path_ + "/" + program.settingsFile) << text.substr(0, end) + extraSettings + "</Settings>\n";
        }
    }
    ~ProgramFolder() { kyvtest::RemoveTree(path_); }
    std::string Binary(const Program& program) const { return path_ + "/" + program.name; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

std::string Setting(const std::string& key, const std::string& value) {
    return "  <Data name=\"" + key + "\"><Value>" + value + "</Value></Data>\n";
}

int RunWizard(const std::string& binary, const std::vector<std::string>& args, const std::string& folder,
              std::map<std::string, std::string> env = {}) {
    env["QT_QPA_PLATFORM"] = "offscreen";
    env["KYVERN_PROGRAM_DIR"] = folder;
    kyvtest::ChildProcess child(binary, args, env);
    int code = -1;
    if (!child.Wait(60000, &code)) {
        child.Kill(SIGKILL);
        return -2;
    }
    return code;
}

bool WaitForLog(const std::string& root, const std::string& text) {
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        if (ReadFile(root + "/log/debug.log").find(text) != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// An X server of the test's own (Xvfb, choosing a free display), stopped with the test.
class TestDisplay {
public:
    explicit TestDisplay(const std::string& folder) : numberFile_(folder + "/xvfb-display") {
        if (::access("/usr/bin/Xvfb", X_OK) != 0) {
            return;
        }
        server_ = std::make_unique<kyvtest::ChildProcess>(
            "/usr/bin/Xvfb",
            std::vector<std::string>{"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"},
            std::map<std::string, std::string>{}, numberFile_);
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(30) && server_->Running()) {
            const std::string number = ReadFile(numberFile_);
            if (!number.empty() && number.back() == '\n') {
                name_ = ":" + number.substr(0, number.size() - 1);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~TestDisplay() {
        if (server_) {
            server_->Kill(SIGTERM); // so that it takes its socket and lock file with it
            int code = 0;
            server_->Wait(10000, &code);
        }
    }
    TestDisplay(const TestDisplay&) = delete;
    TestDisplay& operator=(const TestDisplay&) = delete;
    // ":n", empty when no server could start.
    const std::string& Name() const { return name_; }

private:
    std::string numberFile_;
    std::unique_ptr<kyvtest::ChildProcess> server_;
    std::string name_;
};

class WizardProgramsTest : public ::testing::TestWithParam<int> {
protected:
    const Program& P() const { return kPrograms[GetParam()]; }
    kyvtest::TempMachineRoot root_;
};

TEST_P(WizardProgramsTest, ExitCodes) {
    const Program& p = P();
    const bool update = std::string(p.name) == "WizSoftUpdate";
    // The printer the arguments name is one of the machine's (nothing answers at its address: no case reaches it).
    ASSERT_EQ(kyvtest::AddTcpPrinter("Duvo", "127.0.0.1:9"), 0u);
    ProgramFolder none(p, "", false);
    EXPECT_EQ(RunWizard(none.Binary(p), {}, none.Path()), 0) << "no settings file";
    // The update wizard takes one argument, the firmware wizards two.
    ProgramFolder sample(p, update ? "" : Setting("NoSelectPrn", "0"));
    const std::vector<std::string> tooMany = update ? std::vector<std::string>{"prnname=Duvo", "x"}
                                                    : std::vector<std::string>{"prnname=Duvo", "fwfile=/f", "x"};
    EXPECT_EQ(RunWizard(sample.Binary(p), tooMany, sample.Path()), 0) << "too many arguments";
    // A printer rule the program refuses: a named printer for the update wizard, none for the firmware ones.
    ProgramFolder refusing(p, Setting("NoSelectPrn", update ? "0" : "1"));
    EXPECT_EQ(RunWizard(refusing.Binary(p), {"prnname=Duvo"}, refusing.Path()), 1);
    if (update) {
        EXPECT_EQ(RunWizard(refusing.Binary(p), {}, refusing.Path()), 1) << "the selection page would be shown";
    }
    // Too few rights (an older system, a user who is no administrator): the warning box is shown before the
    // window, and the program ends with 1 once a person has closed it (Escape, on an X display of the test's
    // own: the offscreen platform takes no keys).
    namespace reg = platform::registry;
    ASSERT_EQ(reg::SetDword(reg::Root::LocalMachine, "Software\\Kyvern Duvo Printer", p.debugSwitch, 1), 0u);
    ProgramFolder allowed(p, update ? "" : Setting("NoSelectPrn", "0"));
    const std::vector<std::string> args =
        update ? std::vector<std::string>{} : std::vector<std::string>{"prnname=Duvo"};
    TestDisplay display(root_.Path());
    ASSERT_FALSE(display.Name().empty()) << "no X server (Xvfb)";
    kyvtest::ChildProcess child(allowed.Binary(p), args,
                                {{"QT_QPA_PLATFORM", "xcb"},
                                 {"DISPLAY", display.Name()},
                                 {"KYVERN_PROGRAM_DIR", allowed.Path()},
                                 {"KYVERN_OS_VERSION", "5.1.2600"},
                                 {"KYVERN_AS_USER", "1"}});
    EXPECT_TRUE(
        WaitForLog(root_.Path(), "Invalid user rights to run the application {wizard::MainWizardFrameUI::Initialize}"));
    // The box is the program's only window on the screen.
    std::string output;
    EXPECT_EQ(kyvtest::RunProgram(
                  "/usr/bin/xdotool",
                  {"search", "--sync", "--onlyvisible", "--name", ".", "windowfocus", "--sync", "key", "Escape"}, 60000,
                  &output, {{"DISPLAY", display.Name()}}),
              0)
        << output;
    int code = -1;
    EXPECT_TRUE(child.Wait(60000, &code));
    EXPECT_EQ(code, 1) << "the refused start";
    const std::string log = ReadFile(root_.Path() + "/log/debug.log");
    EXPECT_NE(log.find(std::string("Enter entry point of the ") + p.title + " {main}"), std::string::npos);
    EXPECT_EQ(log.find("ALLOCATOR MEM - NEW Page1") < log.find("Invalid user rights"), true);
}

TEST_P(WizardProgramsTest, OpensItsWindow) {
    const Program& p = P();
    const bool update = std::string(p.name) == "WizSoftUpdate";
    kyvemu::EmulatorProcess emulator;
    ASSERT_TRUE(emulator.Start()) << emulator.LastError();
    ASSERT_EQ(kyvtest::AddTcpPrinter("Duvo", emulator.Address()), 0u);
    namespace reg = platform::registry;
    ASSERT_EQ(reg::SetDword(reg::Root::LocalMachine, "Software\\Kyvern Duvo Printer", p.debugSwitch, 1), 0u);
    ProgramFolder folder(p, "");
    const std::vector<std::string> args =
        update ? std::vector<std::string>{} : std::vector<std::string>{"prnname=Duvo", "fwfile=/tmp/none.firm"};
    kyvtest::ChildProcess child(folder.Binary(p), args,
                                {{"QT_QPA_PLATFORM", "offscreen"}, {"KYVERN_PROGRAM_DIR", folder.Path()}});
    ASSERT_TRUE(WaitForLog(root_.Path(), p.lastPage)) << ReadFile(root_.Path() + "/log/debug.log");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(child.Running());
    EXPECT_EQ(ReadFile(root_.Path() + "/log/debug.log").find("Invalid user rights"), std::string::npos);
    child.Kill(SIGTERM);
    int code = 0;
    EXPECT_TRUE(child.Wait(5000, &code));
}

// Every HTML page the three programs ship declares UTF-8 and is UTF-8, so no language's page shows mojibake.
TEST_P(WizardProgramsTest, ShippedPagesDeclareUtf8) {
    const Program& p = P();
    const std::string folder = kyvtest::BinDir() + "/" + p.resources + "/html";
    std::vector<std::string> pages;
    std::function<void(const std::string&)> walk = [&](const std::string& path) {
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            if (entry.is_directory()) {
                walk(entry.path().string());
            } else if (entry.path().extension() == ".html") {
                pages.push_back(entry.path().string());
            }
        }
    };
    walk(folder);
    EXPECT_GE(pages.size(), 12u) << folder;
    const std::regex charset("<meta[^>]*charset=\"?utf-8", std::regex::icase);
    for (const std::string& page : pages) {
        const std::string text = ReadFile(page);
        std::smatch declared;
        EXPECT_TRUE(std::regex_search(text, declared, charset) &&
                    static_cast<size_t>(declared.position(0)) < text.find("<body"))
            << page;
        EXPECT_TRUE(IsUtf8(text)) << page;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, WizardProgramsTest, ::testing::Range(0, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return kPrograms[info.param].name; });

} // namespace
