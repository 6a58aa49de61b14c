// The program started against a private machine root, with the sample data copied into a program folder of
// its own, its debug log switched on through the registry and its boxes recorded to a file.
#include "ChildProcess.h"
#include "TempMachineRoot.h"
#include "platform/MachineRoot.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the "\r\n" of the log as it is. A missing file gives an empty string, which
// lets a test poll for a log that is yet to be written.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts without overlap, as the search resumes behind each match: "aa" is found once in "aaa".
// The part must not be empty, or the search would never move on.
size_t CountOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

class QluiProgramFixture : public ::testing::Test {
protected:
    // The registry value switches the debug log on and has to be set before a program starts,
    // since the tests follow the program through that log. boxes_ is only a path here; the file
    // appears when a box is recorded.
    void SetUp() override {
        ASSERT_EQ(platform::registry::SetDword(platform::registry::Root::LocalMachine, "Software\\Kyvern Duvo Printer",
                                               "KASQLUI", 1),
                  0u);
        boxes_ = root_.Path() + "/boxes.txt";
    }

    // A program folder holding the sample data, with "AppUniqueID" set to uniqueId.
    std::string MakeProgramFolder(const std::string& name, const std::string& uniqueId) {
        const std::string folder = root_.Path() + "/" + name;
        const fs::path bin = kyvtest::BinDir();
        fs::create_directories(folder + "/Ressource");
        fs::copy(bin / "QluiLng.xml", folder + "/QluiLng.xml");
        // Recursive, because the language texts lie in a subfolder that a plain directory copy
        // would leave out.
        fs::copy(bin / "Ressource" / "QuillonUI", folder + "/Ressource/QuillonUI", fs::copy_options::recursive);
        // Replaces only the text between the Value tags; $1 and $2 put the surrounding markup
        // back. A uniqueId must not start with a digit: "$1" followed by "7" would be read as
        // group 17.
        const std::string settings = std::regex_replace(
            ReadFile((bin / "QuillonUI.dat").string()),
            std::regex("(<Data name=\"AppUniqueID\">\\s*<Value>)[^<]*(</Value>)"), "$1" + uniqueId + "$2");
        std::ofstream(folder + "/QuillonUI.dat", std::ios::binary) << settings;
        return folder;
    }

    // Points the program at its own folder, records its boxes to a file and uses Qt's offscreen
    // platform, so that no display is needed.
    std::map<std::string, std::string> Env(const std::string& folder) const {
        return {
            {platform::kProgramDirVariable, folder}, {"KYV_SCRIPTED_BOXES", boxes_}, {"QT_QPA_PLATFORM", "offscreen"}};
    }

    std::string Program() const { return kyvtest::BinDir() + "/QuillonUI"; }
    std::string Log() const { return ReadFile(root_.Path() + "/log/debug.log"); }

    // Waits (bounded) until the debug log holds part count times.
    bool WaitForLog(const std::string& part, size_t count, int timeoutMs) {
        // The count is taken over the whole log, not from the moment of the call. A test waiting
        // for a second window therefore asks for 2. The log is read again on each round because
        // the program is still writing to it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (CountOf(Log(), part) < count) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    kyvtest::TempMachineRoot root_;
    std::string boxes_;
};

const char kShown[] = "[MainUIManager] [Show] {quillonUI1::MainUIManager::Show}";
const char kActivated[] = "[MainUIManager] [Activate] {quillonUI1::MainUIManager::Activate}";
// The "\\n" is a backslash and an n as written in the file; only the last "\n" is a real line end.
const char kFailureBox[] = "Quillon|The application cannot be started.\\nAn internal error occurred.\n";

} // namespace

TEST_F(QluiProgramFixture, WhatItCannotStartWithGivesTheBoxAndExitCode1) {
    const struct {
        const char* name;
        const char* removed; // below the program folder; "*" the whole sample
    } cases[] = {
        {"no settings file", "*"},
        {"texts of the language missing", "Ressource/QuillonUI/Lang/QluiMes_en.xml"},
        {"icon list missing", "Ressource/QuillonUI/QluiIco.xml"},
    };
    int n = 0;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const std::string folder = MakeProgramFolder("program" + std::to_string(n++), "Fail");
        // The folder itself is made again, so the program finds it empty rather than missing.
        if (std::string(each.removed) == "*") {
            fs::remove_all(folder);
            fs::create_directories(folder);
        } else {
            // Fails if the sample has no such file; otherwise the case would run with nothing
            // removed.
            ASSERT_TRUE(fs::remove(folder + "/" + each.removed));
        }
        // Clears the box of the previous case, as the file is compared as a whole and must hold
        // exactly one.
        fs::remove(boxes_);
        EXPECT_EQ(kyvtest::RunProgram(Program(), {Program()}, 20000, nullptr, Env(folder)), 1);
        EXPECT_EQ(ReadFile(boxes_), kFailureBox);
    }
    const std::string log = Log();
    EXPECT_NE(log.find("[KYVERN][QLUI] (ID:000) "), std::string::npos);
    EXPECT_NE(log.find("[ERROR  ] [AppManager] [Initialize] [fail] {AppManager::Initialize}"), std::string::npos);
    // The three cases share one log, so this covers all of them: no window was shown.
    EXPECT_EQ(CountOf(log, kShown), 0u);
}

TEST_F(QluiProgramFixture, SecondStartHandsOverAndBringsTheFirstForward) {
    const std::string folder = MakeProgramFolder("program", "Unit1");
    auto first = std::make_unique<kyvtest::ChildProcess>(Program(), std::vector<std::string>{Program()}, Env(folder));
    // The second start must meet an instance that is already up, so the test waits for its window
    // first.
    ASSERT_TRUE(WaitForLog(kShown, 1, 20000));
    const std::string log = Log();
    // The first line of a start is the bare prefix, then the entry line.
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(\[KYVERN\]\[QLUI\] \(ID:000\) [0-9/: .]+ : \r\n)"
                                                  R"(\[KYVERN\]\[QLUI\] \(ID:000\) [0-9/: .]+ : \[INFO   \] )"
                                                  R"(\[AppManager\] Enter entry point of the QLUI)")));

    const auto started = std::chrono::steady_clock::now();
    // Handing over counts as success: the second process ends by itself with 0, while the first
    // logs the activation.
    EXPECT_EQ(kyvtest::RunProgram(Program(), {Program()}, 20000, nullptr, Env(folder)), 0);
    EXPECT_TRUE(WaitForLog(kActivated, 1, 3000));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(CountOf(Log(), kShown), 1u); // the second start showed no window
    EXPECT_TRUE(first->Running());
    // No box was recorded, so the handover is silent.
    EXPECT_FALSE(fs::exists(boxes_));

    // A first instance that was killed keeps no later start out.
    first.reset();
    kyvtest::ChildProcess next(Program(), {Program()}, Env(folder));
    // Two lines in all: one from the first instance and one from this start. The start that handed
    // over added none.
    EXPECT_TRUE(WaitForLog(kShown, 2, 20000));
}

TEST_F(QluiProgramFixture, DifferentUniqueIdsRunSideBySide) {
    kyvtest::ChildProcess a(Program(), {Program()}, Env(MakeProgramFolder("a", "A")));
    kyvtest::ChildProcess b(Program(), {Program()}, Env(MakeProgramFolder("b", "B")));
    // Both programs write to the same log, so two lines mean that neither handed over to the
    // other. The checks below make sure both are still running.
    EXPECT_TRUE(WaitForLog(kShown, 2, 20000));
    EXPECT_TRUE(a.Running());
    EXPECT_TRUE(b.Running());
}
