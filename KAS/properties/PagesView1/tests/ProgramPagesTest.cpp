// The properties program for an emulated printer under a virtual X server, with the real pages, contents,
// sheet-widget and behaviour plug-ins and the scripted service of a services file of this test.
#include "ChildProcess.h"
#include "HostTestSupport.h"
#include "SpoolerPrinter.h"
#include "UiTestSupport.h"
#include "emulator/EmulatorProcess.h"
#include "platform/Spooler.h"

#include <QImage>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

// Starts the whole program in a process of its own and judges it by what it leaves behind. The
// fixture lays out a program folder, starts the printer emulator and registers it as a printer.
// The test then runs the program under a virtual display, waits until the scripted service has
// recorded the expected request, and takes screenshots until the dialog is painted. Small files in
// the program folder carry the display, the process id and the requests back to the test. The
// program is ended before the results are judged.
const char kPrinter[] = "Duvo Emulated";

// A file that does not exist yet reads as empty text, which lets the waiting code poll for files
// another process is still to write.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Describes one service of the given type. The parameter list is empty, so the plug-in answers
// from its built-in table.
std::string Service(const std::string& type) {
    return "<item type=\"ServiceItem\" version=\"1.0\"><name type=\"String\" version=\"1.0\">Scripted" + type +
           "</name><type type=\"String\" version=\"1.0\">" + type +
           "</type><file type=\"String\" version=\"1.0\">PagesTestService.dll</file>"
           "<paramList type=\"List\" version=\"1.0\"></paramList></item>";
}

class ProgramPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path bin = kyvtest::BinDir();
        const fs::path program = program_.Path();
        hosttest::LayProgramData(program_, false);
        // Links and not copies, so the program folder uses the plug-ins as they were built.
        for (const char* plugin :
             {"libCoreBehavior.so", "libPagesView1.so", "libContentsUI1.so", "libCoreSheetUI.so"}) {
            fs::create_symlink(bin / plugin, program / plugin);
        }
        fs::create_symlink(fs::path(kyvtest::TestsDir()) / "libPagesTestService.so",
                           program / "libPagesTestService.so");
        program_.Write("DKyvUIPServices.xml",
                       "<?xml version=\"1.0\"?>\n<ServiceItemList type=\"List\" version=\"1.0\">" +
                           Service("SingleSetting") + Service("Info01") + Service("Lamination01") +
                           "</ServiceItemList>\n");
        // The emulator has to run first, because the printer is registered with its address. A
        // failure in either step ends the test here, as the dialog would have no printer to show.
        ASSERT_TRUE(emulator_.Start()) << emulator_.LastError();
        ASSERT_EQ(0u, kyvtest::AddTcpPrinter(kPrinter, emulator_.Address(), "IP_emulated"));
    }
    std::string Path(const char* name) const { return program_.Path() + "/" + name; }
    QString Records() const { return QString::fromStdString(ReadText(Path("service.txt"))); }

    hosttest::ProgramFolder program_;
    kyvemu::EmulatorProcess emulator_;
};

TEST_F(ProgramPagesTest, TheDialogShowsTheSampleModelsContentsAndPages) {
    // The shell notes the display and its own id, then becomes the program.
    const std::string script = "echo \"$XAUTHORITY\" > \"" + Path("auth.txt") + "\"; echo \"$DISPLAY\" > \"" +
                               Path("display.txt") + "\"; echo $$ > \"" + Path("pid.txt") + "\"; exec \"$0\" \"$@\"";
    // For sh -c the words after the script become $0 and $@, so exec starts DKyvUIP with the
    // printer argument. exec keeps the process id, which makes the number in pid.txt that of the
    // program. The -a option picks a free display, so its number is known only from display.txt.
    kyvtest::ChildProcess child("/usr/bin/xvfb-run",
                                {"xvfb-run", "-a", "-s", "-screen 0 1024x768x24", "/bin/sh", "-c", script,
                                 kyvtest::BinDir() + "/DKyvUIP", std::string("/PRNNAME=") + kPrinter},
                                {{"KYV_DKYVUIP_SCRIPTED_BOXES", "1"},
                                 {"QT_QPA_PLATFORM", "xcb"},
                                 {"KYV_TEST_SERVICE_RECORD", Path("service.txt")}},
                                Path("run.out"));
    // Both setting sheets of the printing page have asked for their state once their page is built.
    const bool loaded = uitest::WaitFor(
        [this] { return Records().contains("SingleSetting FColorBrightness 9") && fs::exists(Path("pid.txt")); },
        30000);
    const QString display = QString::fromStdString(ReadText(Path("display.txt"))).trimmed();
    // An empty or missing file turns into 0, which the check before kill depends on.
    const pid_t pid = QString::fromStdString(ReadText(Path("pid.txt"))).trimmed().toInt();
    QImage shot;
    QProcess import;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The virtual display has an authority file of its own, and the screenshot tool runs outside
    // it, so it needs that file to be let in.
    environment.insert("XAUTHORITY", QString::fromStdString(ReadText(Path("auth.txt"))).trimmed());
    import.setProcessEnvironment(environment);
    // The screen shows the dialog once it has painted: its page title bar and the contents' icons.
    const QString file = QString::fromStdString(Path("screen.png"));
    // When the program has not loaded, the wait is skipped and no minute is lost on screenshots.
    const bool painted = loaded && uitest::WaitFor(
                                       [&] {
                                           import.start("import", {"-display", display, "-window", "root", file});
                                           import.waitForFinished();
                                           // A failed capture gives a null image and simply leads
                                           // to another try.
                                           shot = QImage(file);
                                           return !shot.isNull() &&
                                                  uitest::CountColour(shot, QColor(210, 60, 40), 10) > 300 &&
                                                  uitest::CountColour(shot, QColor(40, 160, 70), 10) > 300;
                                       },
                                       60000);
    // Process id 0 would send the signal to the test's own process group.
    if (pid > 0) {
        ::kill(pid, SIGTERM);
    }
    int code = 0;
    // The program is ended and waited for before the first ASSERT after its start, so a failed
    // check does not leave it running.
    EXPECT_TRUE(child.Wait(20000, &code));
    ASSERT_TRUE(loaded) << ReadText(Path("run.out")) << Records().toStdString();
    EXPECT_TRUE(painted);
    uitest::SavePicture(shot, uitest::OutputFolder() + "/program_dialog.png");
    // The setting frames asked for the allowed and default values before making their widgets, then the UI state.
    const QString records = Records();
    // A record reads service, setting key, method code, parameter. These requests have no
    // parameter, so a space remains before the line end. The check is for presence, not for order.
    for (const char* line : {"SingleSetting FBlackManagement 10 \n", "SingleSetting FBlackManagement 6 \n",
                             "SingleSetting FBlackManagement 9 \n", "SingleSetting FColorBrightness 10 \n"}) {
        EXPECT_TRUE(records.contains(line)) << line << "\n" << records.toStdString();
    }
    // The service writes this word for a request body it cannot read.
    EXPECT_FALSE(records.contains("unreadable"));
}

} // namespace
