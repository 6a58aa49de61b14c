// The DKyvUIP program, started as a process against a private machine root and program folder holding the
// sample data, the real behaviour and service plug-ins and the stand-in contents and pages.
#include "ChildProcess.h"
#include "HostTestSupport.h"
#include "WaitUntil.h"
#include "ServicesClient.h"
#include "serialization/BehaviorBodyMsg.h"
#include "serialization/BehaviorHeaderMsg.h"
#include "serialization/BehaviorMessageText.h"

#include <QElapsedTimer>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Drives the DKyvUIP program from outside and judges it by what it leaves behind: its exit code,
// the message boxes written to its standard output, the debug log and the view record. The fixture
// first fills a program folder and registers one printer; a test then calls Start for a process
// that stays up, or RunToEnd for one that should finish by itself. A process that stays up works
// at its own pace, so its log and views are polled with WaitUntil. Those files gather text over a
// whole test, which the checks take into account.
const char kStartFailure[] =
    "[message box] critical|Properties|The application cannot be started.\nAn internal error occurred.|OK";

// Gives the tool 20 seconds and requires exit code 0, with the tool's own output as the failure
// text. It returns void because ASSERT_EQ leaves the function with a bare return.
void RunTool(const std::string& tool, const std::vector<std::string>& args) {
    std::string out;
    ASSERT_EQ(0, kyvtest::RunProgram(kyvtest::BinDir() + "/" + tool, args, 20000, &out)) << out;
}

using kyvtest::WaitUntil;

class ProgramTest : public ::testing::Test {
protected:
    // The printer is added last because it names the driver and the port registered just before
    // it.
    void SetUp() override {
        const fs::path program = program_.Path();
        hosttest::LayProgramData(program_);
        // The last two libraries come from the tests folder but are linked under the names
        // libContentsUI1.so and libPagesView1.so, so the program picks up the test contents and
        // pages by its usual file names.
        const std::vector<std::pair<std::string, std::string>> links = {
            {kyvtest::BinDir() + "/libCoreBehavior.so", "libCoreBehavior.so"},
            {kyvtest::BinDir() + "/libCoreServices.so", "libCoreServices.so"},
            {kyvtest::TestsDir() + "/libDKyvUIPTestContents.so", "libContentsUI1.so"},
            {kyvtest::TestsDir() + "/libDKyvUIPTestPages.so", "libPagesView1.so"}};
        for (const auto& link : links) {
            fs::create_symlink(link.first, program / link.second);
        }
        RunTool("kyvreg", {"set", "HKLM\\Software\\Kyvern Duvo Printer", "KASPGUI", "dword", "1"});
        RunTool("kyvspool", {"driver", "add", "Kyvern Duvo Card Printer"});
        RunTool("kyvspool", {"port", "add", "USB001", "--monitor", "USB Monitor", "--address", "usb1"});
        // This is the only printer added, so the tests pass this name on the command line, and the
        // unknown-printer message must list exactly this one.
        RunTool("kyvspool", {"printer", "add", "Duvo E2E", "--driver", "Kyvern Duvo Card Printer", "--port", "USB001"});
    }

    // Returns at once with the process still running; the caller decides whether to wait for it or
    // kill it. The environment turns boxes into lines of standard output and lets Qt run without a
    // display. Give processes that overlap different names in out, since the name picks the output
    // file.
    std::unique_ptr<kyvtest::ChildProcess> Start(const std::vector<std::string>& args, const std::string& out) {
        return std::make_unique<kyvtest::ChildProcess>(
            kyvtest::BinDir() + "/DKyvUIP", args,
            std::map<std::string, std::string>{{"KYV_DKYVUIP_SCRIPTED_BOXES", "1"},
                                               {"QT_QPA_PLATFORM", "offscreen"},
                                               {"KYV_TEST_VIEW_RECORD", program_.Path() + "/views.txt"}},
            program_.Path() + "/" + out);
    }
    // Runs the program to its end; its exit code, with its standard output in *out.
    int RunToEnd(const std::vector<std::string>& args, std::string* out, int timeoutMs = 20000) {
        auto child = Start(args, "run.out");
        int code = -1;
        // A run that exceeds the limit reports -1, which matches neither the 0 nor the 1 the tests
        // expect, so a hang fails the exit code check.
        if (!child->Wait(timeoutMs, &code)) {
            code = -1;
        }
        *out = hosttest::ReadText(program_.Path() + "/run.out");
        return code;
    }
    // Reads the file anew on each call, which is what lets a polling condition see the log grow.
    std::string DebugLog() { return hosttest::ReadText(program_.Root().Path() + "/log/debug.log"); }
    std::string Views() { return hosttest::ReadText(program_.Path() + "/views.txt"); }

    hosttest::ProgramFolder program_;
};

TEST_F(ProgramTest, StartFailuresShowOneBoxAndEndWithOne) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* removed; // a file of the sample data taken away, or null
    };
    // Rows with a null last field fail through their arguments alone; the others take one sample
    // file away first. The lower-case row must fail just as /SINGLE does without a printer name.
    const Case cases[] = {
        {"/SINGLE alone", {"/SINGLE"}, nullptr},
        {"/SINGLE with an empty printer name", {"/SINGLE", "/PRNNAME="}, nullptr},
        {"/SINGLE with a 121-character name", {"/SINGLE", "/PRNNAME=" + std::string(121, 'p')}, nullptr},
        {"/SINGLE with the name option in lower case", {"/SINGLE", "/prnname=Duvo E2E"}, nullptr},
        {"no data file", {"/PRNNAME=Duvo E2E"}, "DKyvUIP.dat"},
        {"no description", {"/PRNNAME=Duvo E2E"}, "DKyvUIPMainUI.xml"},
        {"no services file", {"/PRNNAME=Duvo E2E"}, "DKyvUIPServices.xml"},
        {"description named on the command line missing", {"/UISETTINGSFILENAME=Other.xml"}, nullptr},
        {"no English texts", {}, "Texts/Texts_en.xml"},
    };
    for (const Case& c : cases) {
        const fs::path removed = c.removed != nullptr ? fs::path(program_.Path()) / c.removed : fs::path();
        const fs::path kept = removed.string() + ".kept";
        if (c.removed != nullptr) {
            fs::rename(removed, kept);
        }
        std::string out;
        // These checks are EXPECT and not ASSERT so that a failing case still reaches the rename
        // below, which puts the file back for the next case.
        EXPECT_EQ(1, RunToEnd(c.args, &out)) << c.what;
        EXPECT_NE(std::string::npos, out.find(kStartFailure)) << c.what << ": " << out;
        // The first and the last occurrence coincide only if there is a single box. With no box at
        // all both searches give npos and agree too, so the check above is needed as well.
        EXPECT_EQ(out.find("[message box]"), out.rfind("[message box]")) << c.what << ": one box only";
        if (c.removed != nullptr) {
            fs::rename(kept, removed);
        }
    }
    // The log is not emptied between cases, so this holds for the loop as a whole and does not
    // prove that a particular case wrote the line.
    EXPECT_NE(std::string::npos, DebugLog().find("[AppManager] [Initialize] [fail] {AppManager::Initialize}"));

    // A printer the machine does not have: the box says which, and which printers there are.
    std::string out;
    EXPECT_EQ(1, RunToEnd({"/PRNNAME=Nobody"}, &out));
    EXPECT_NE(std::string::npos,
              out.find("[message box] critical|Properties|The application cannot be started.\nAn internal error "
                       "occurred.\n\nThere is no printer \"Nobody\" on this machine; its printers: \"Duvo E2E\".|OK"))
        << out;
}

TEST_F(ProgramTest, OneInstancePerPrinterAndACrashedOneBlocksNothing) {
    auto first = Start({"/SINGLE", "/PRNNAME=Duvo E2E"}, "first.out");
    // The first instance must be up before the second start, otherwise there is nobody to hand
    // over to.
    ASSERT_TRUE(WaitUntil([&] { return DebugLog().find("[MainUIManager] [Show]") != std::string::npos; }, 20000))
        << DebugLog();
    ASSERT_TRUE(first->Running());

    // A second start for the printer hands over and ends with 0; the first comes to the front. (How fast depends
    // on the machine's load: the wait only bounds a hand-over that never arrives.)
    std::string out;
    // The two options stand in the opposite order here, so their order must not matter.
    EXPECT_EQ(0, RunToEnd({"/PRNNAME=Duvo E2E", "/SINGLE"}, &out)) << out;
    EXPECT_TRUE(WaitUntil([&] { return DebugLog().find("[MainUIManager] [Activate]") != std::string::npos; }, 20000));
    EXPECT_EQ(std::string::npos, out.find("[message box]"));

    // The first instance dies without cleaning up: the next start for the printer is a first instance.
    first->Kill(SIGKILL);
    int code = 0;
    // Waits until the killed process is really gone, so the next start cannot meet it half alive.
    ASSERT_TRUE(first->Wait(5000, &code));
    auto next = Start({"/SINGLE", "/PRNNAME=Duvo E2E"}, "next.out");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The log still holds the line of the first instance, so the new one has shown itself when the
    // count reaches 2; looking for the text once would succeed immediately.
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::string log = DebugLog();
            size_t count = 0;
            for (size_t at = log.find("[MainUIManager] [Show]"); at != std::string::npos;
                 at = log.find("[MainUIManager] [Show]", at + 1)) {
                ++count;
            }
            return count == 2;
        },
        20000));
    EXPECT_TRUE(next->Running());
    next->Kill(SIGTERM);
    next->Wait(5000, &code);
}

TEST_F(ProgramTest, EndToEndTheModelIsLoadedAndASetValueRefreshesThePages) {
    auto dialog = Start({"/PRNNAME=Duvo E2E"}, "dialog.out");
    const std::string model = program_.Path() + "/Models/KyvernDuvo";
    // The view record names the model by its full folder path, so this also proves that the model
    // came from this test's program folder.
    ASSERT_TRUE(WaitUntil([&] { return Views().find("LoadUIForModel " + model) != std::string::npos; }, 20000))
        << Views() << DebugLog();

    // An independent client on the dialog's services pipe sets a value; the notification reaches the pages.
    BehaviorHeaderMsg header("SingleSetting", QStringList{"SettingKey"}, QStringList{"UIRibbonMode"});
    const QString body = serialization::WriteBodyText(BehaviorBodyMsg(1, 3, new QStringList{"2"})).trimmed();
    const std::string request = serialization::ComposeMessageText(header, body).toUtf8().toStdString();
    const std::string file = program_.Path() + "/set.request";
    // The stream is a temporary that closes at the end of this statement, so the request is
    // complete on disk before the client is given the file name.
    std::ofstream(file, std::ios::binary) << request;
    // The pipe name ends in the dialog's process number: for process 4242 it is \\.\pipe\SP4242.
    // The client therefore reaches this dialog and no other running one.
    const std::u16string pipe = u"\\\\.\\pipe\\SP" + QString::number(dialog->Pid()).toStdU16String();
    hosttest::ServicesClient client(program_.Path(), pipe, {"request", file});
    const QJsonObject result = client.Result();
    EXPECT_EQ(1, result.value("final_ok").toInt());
    const std::unique_ptr<BehaviorBodyMsg> answer = serialization::ReadBody(result.value("answer").toString());
    ASSERT_NE(nullptr, answer);
    EXPECT_EQ(2, answer->GetMsgType()); // answered with success
    EXPECT_EQ(3, answer->GetMethodType());
    // The answer to the client and the notification to the pages travel separately, so the refresh
    // may still be under way when the answer is in.
    EXPECT_TRUE(
        WaitUntil([&] { return Views().find("OnRefreshPage false|SingleSetting|1|") != std::string::npos; }, 10000))
        << Views();
    // Read once, without polling: the state change must already be in the record when the refresh
    // is.
    EXPECT_NE(std::string::npos, Views().find("OnChangeMainUIState false"));
    dialog->Kill(SIGTERM);
    int code = 0;
    dialog->Wait(5000, &code);
}

} // namespace
