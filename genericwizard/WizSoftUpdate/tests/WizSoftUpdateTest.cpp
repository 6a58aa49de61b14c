// The update wizard in the test process against a loopback HTTP fixture, a stand-in "ping" first on PATH and
// the emulator's printer: the software path (check, download, start of the package), the download
// machinery's redirects, cancel, retry, overwrite question and digest check, the watchdog, and the firmware
// path (equal and other versions, the firmware command line).
#include "GuiTestSupport.h"
#include "PageTexts.h"
#include "HttpFixture.h"
#include "UpdatePages.h"

#include "EventDialog.h"
#include "GuiSeams.h"
#include "../../WzCommon/IWaitDialogHelperManager.h"
#include "MainWizardFrameUI.h"
#include "WizardRights.h"
#include "WizardUtils.h"

#include "ScopedEnv.h"
#include "TempMachineRoot.h"

#include <emulator/EmulatorControl.h>
#include <emulator/EmulatorProcess.h>
#include <platform/Registry.h>
#include <platform/Spooler.h>

#include <QApplication>
#include <QComboBox>
#include <QSettings>
#include <platform/MachineRoot.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QWebFrame>
#include <QWebView>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <sys/stat.h>

namespace {

// QApplication keeps references to argc and argv, so they must live as long as it does. The
// offscreen platform has to be chosen before the constructor runs. Later calls return the same
// object, as Qt allows one per process.
QApplication* App() {
    static int argc = 1;
    static char name[] = "wizsoftupdate_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return app;
}

constexpr const char* kSetupPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kyvern Ardent Suite_is1";
// Serves both as the driver of the test printers and as the target of the firmware entries. The
// two must be the same text for the wizard to match an entry to a printer.
constexpr const char* kDriver = "Kyvern Duvo Card Printer";

// Answers the event dialogs in order (true: accept with the first button); records their message numbers.
class Dialogs : public wizard::IDialogRunner, public wizard::IMessageBoxes {
public:
    // Each answer is a function that runs while its dialog is up, so a test can change what the
    // server offers between the question and the retry.
    std::deque<std::function<bool()>> answers;
    std::vector<int> events;
    // The number comes from the name of the page shown: for "event12.html" the digits start 5
    // characters after "event" and end at the dot, giving 12. The last "event" in the path counts,
    // so a folder with that word does no harm. A dialog of another type, or a page without the
    // word, is recorded as 0.
    int Exec(QDialog& dialog) override {
        auto* event = qobject_cast<wizard::EventDialog*>(&dialog);
        const QString page = event ? event->WebView()->url().toLocalFile() : QString();
        const int at = page.lastIndexOf("event");
        events.push_back(at < 0 ? 0 : page.mid(at + 5, page.indexOf('.', at) - at - 5).toInt());
        // A dialog that no test answer was queued for is rejected, not left waiting. It is already
        // in events by then, so a check of that list still shows it.
        if (answers.empty()) {
            return QDialog::Rejected;
        }
        // The answer is taken off the queue before it runs, so one that adds answers or opens
        // another dialog finds the queue in order.
        auto answer = answers.front();
        answers.pop_front();
        return answer() ? QDialog::Accepted : QDialog::Rejected;
    }
    bool AskQuestion(const QString&, const QString&, const QString&, const QString&) override { return false; }
};

// No escaping is done here. The markup test relies on that: it passes entities such as &lt;
// ready-made and expects the wizard's XML reader to decode them.
std::string Field(const std::string& name, const std::string& value) {
    return "<" + name + " type=\"String\" version=\"1.0\">" + value + "</" + name + ">";
}

// The version and digest are what the wizard decides by, so tests vary them along with the file.
// The change log address is the same for each entry built here, and the first test looks for it as
// a link.
std::string Item(const std::string& type, const std::string& target, const std::string& version,
                 const std::string& file, const std::string& sha1) {
    return "<item type=\"CmpItem\" version=\"1.0\">" + Field("type", type) + Field("target", target) +
           Field("criticity", "1") + Field("sha1", sha1) + Field("version", version) + Field("file", file) +
           Field("changelog", "http://127.0.0.1/changes.html") + "</item>";
}

// Gives 40 lower-case hex digits.
std::string Sha1(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray(bytes.data(), static_cast<int>(bytes.size())), QCryptographicHash::Sha1)
        .toHex()
        .toStdString();
}

class WizSoftUpdateTest : public ::testing::Test {
protected:
    // Builds the printer from the bottom up: emulator, driver, ports, then the printer records
    // that name them. The wizard's seams and settings come last, ready for Start to build a frame
    // on them.
    void SetUp() override {
        App();
        ASSERT_TRUE(emulator_.Start()) << emulator_.LastError();
        ASSERT_TRUE(control_.Connect(emulator_.ControlPath()));
        namespace spl = platform::spooler;
        spl::DriverRecord driver;
        driver.name = kDriver;
        ASSERT_EQ(spl::AddDriverRecord(driver), 0u);
        spl::PortRecord port;
        port.name = "IP_127.0.0.1";
        port.monitor = "TCPMON.DLL";
        // This ties the port to the emulator, so what the wizard sends to "Duvo" arrives there and
        // shows up in its journal.
        port.address = emulator_.Address();
        ASSERT_EQ(spl::AddPortRecord(port), 0u);
        spl::PortRecord filePort;
        filePort.name = "FILE:";
        filePort.monitor = "Local Port";
        ASSERT_EQ(spl::AddPortRecord(filePort), 0u);
        // The two printers share a driver and differ in their port, so the port alone explains why
        // one is listed by the wizard and the other is not.
        for (const auto& entry : {std::make_pair("Duvo", "IP_127.0.0.1"), std::make_pair("OnFile", "FILE:")}) {
            spl::PrinterRecord printer;
            printer.name = entry.first;
            printer.driver = kDriver;
            printer.port = entry.second;
            ASSERT_EQ(spl::AddPrinterRecord(printer), 0u);
        }
        // The installed firmware in the tests below: an offer of F1400 counts as up to date, and
        // F1500 leads to the firmware pages.
        ASSERT_TRUE(control_.SetReply("Rfv", "F1400"));
        // The stand-in ping answers while its folder holds no "down" file.
        bin_ = root_.Path() + "/fakebin";
        QDir().mkpath(QString::fromStdString(bin_));
        // The script looks for "down" each time it runs, so a test can cut the connection in the
        // middle of a transfer just by creating that file.
        WriteFile(bin_ + "/ping", "#!/bin/sh\nif [ -e " + bin_ +
                                      "/down ]; then echo unreachable; exit 1; fi\n"
                                      "echo '64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.1 ms'\n");
        ::chmod((bin_ + "/ping").c_str(), 0755);
        // Put in front of the old PATH, so this "ping" wins while the shell's other commands are
        // still found.
        path_ = std::make_unique<kyvtest::ScopedEnv>("PATH", bin_ + ":" + std::getenv("PATH"));
        folder_ = root_.Path() + "/downloads";
        QDir().mkpath(QString::fromStdString(folder_));
        wizard::SetDialogRunner(&dialogs_);
        wizard::SetMessageBoxes(&dialogs_);
        // The wizard works on the fixture's own object. Tests can read the outcome from data_, and
        // its content outlives a frame that is closed and started again.
        wizard::SoftUpdateData::Install(&data_);
        appPath_ = QString::fromStdString(kyvtest::BinDir()) + "/";
        ASSERT_TRUE(wizard::LoadDataFile(appPath_ + "wizsoftupdate.dat", settings_));
        // Sends the check to the loopback fixture; the list is then asked for as /KAS/check.xml,
        // the path that Offer sets.
        settings_.insert("CheckURL", QString::fromStdString(http_.BaseUrl() + "/KAS"));
        SetInstalled("2.1.0.5");
    }
    void TearDown() override {
        // The frame is destroyed while its dialogs and data are still installed; the pointers are
        // cleared after that, before the members they refer to go away.
        frame_.reset();
        wizard::SoftUpdateData::Install(nullptr);
        wizard::SetDialogRunner(nullptr);
        wizard::SetMessageBoxes(nullptr);
    }
    // Replaces what the file held. Empty text still creates the file, which is how the tests make
    // "down". The folder must exist already.
    static void WriteFile(const std::string& path, const std::string& text) {
        QFile file(QString::fromStdString(path));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text.data(), static_cast<qint64>(text.size()));
    }
    // A missing file reads as an empty string, so comparing with text that is not empty also
    // proves that the file is there.
    static std::string ReadFile(const std::string& path) {
        QFile file(QString::fromStdString(path));
        file.open(QIODevice::ReadOnly);
        return file.readAll().toStdString();
    }
    // ASSERT needs a function returning void and leaves just that function: after a failure here
    // the caller goes on, though the test is marked as failed.
    void SetInstalled(const std::string& version) {
        namespace reg = platform::registry;
        ASSERT_EQ(reg::SetString(reg::Root::LocalMachine, kSetupPath, "DisplayVersion", version), 0u);
    }
    // The list the server offers: the suite entry and, when firmware is not empty, the printer's firmware.
    void Offer(const std::string& suiteVersion, const std::string& suiteFile, const std::string& suiteSha1,
               const std::string& firmware = "", const std::string& firmwareFile = "",
               const std::string& firmwareSha1 = "") {
        std::string items = Item("1", "KAS", suiteVersion, http_.BaseUrl() + suiteFile, suiteSha1);
        if (!firmware.empty()) {
            items += Item("2", kDriver, firmware, http_.BaseUrl() + firmwareFile, firmwareSha1);
        }
        wzupdatetest::Route list;
        list.body = "<?xml version=\"1.0\"?><CmpItemList type=\"List\" version=\"1.0\">" + items + "</CmpItemList>";
        // Setting a path again replaces the route, so a test can offer a new list while the wizard
        // is open.
        http_.Set("/KAS/check.xml", list);
    }
    // Replaces an earlier route for the same path but keeps its request count: the cancel test
    // swaps the route in mid-test and still counts two requests.
    void Serve(const std::string& path, const std::string& body) {
        wzupdatetest::Route route;
        route.body = body;
        http_.Set(path, route);
    }
    void Start() {
        // The frame gets a pointer to settings_, not a copy, so a value inserted after Start is
        // seen too; the command line test depends on that.
        frame_ =
            std::make_unique<wizard::MainWizardFrameUI>(nullptr, QStringList{"WizSoftUpdate"}, appPath_, &settings_);
        WizardShellOptions options;
        options.pagesWithSelection = 7;
        options.pagesWithoutSelection = 7;
        options.withoutPrinter = true;
        options.checkRights = true;
        frame_->SetShellOptions(options);
        ASSERT_TRUE(frame_->Initialize());
        frame_->show();
    }
    // Starts and picks the download folder on the first page.
    void StartInFolder() {
        Start();
        // Next waits for a folder unless one was kept from an earlier run.
        ASSERT_EQ(frame_->NextButton()->isEnabled(), !data_.downloadFolder.isEmpty());
        auto* view = dynamic_cast<wizard::Page1UI*>(frame_->Pages()[0].view->getWidget());
        ASSERT_NE(view, nullptr);
        // Gives the page its folder directly, without a folder dialog that would need an answer.
        view->ChooseFolder(QString::fromStdString(folder_));
        ASSERT_TRUE(frame_->NextButton()->isEnabled());
    }
    // The click is handled before this returns, including the checks, downloads and dialogs behind
    // the button. Answers and timers must therefore be set up beforehand, and Index can be checked
    // straight after. A disabled button ignores the click.
    void Next() { QTest::mouseClick(frame_->NextButton(), Qt::LeftButton); }
    int Index() const { return frame_->CurrentIndex(); }
    // Gives the file name of the page's HTML document, such as "doc10.html", or an empty string
    // when the page has no web view. The index counts from 0.
    QString Document(int index) const {
        auto* view = frame_->Pages()[index].view->getWidget()->findChild<QWebView*>();
        return view ? QFileInfo(view->url().toLocalFile()).fileName() : QString();
    }
    void ChoosePrinter(const QString& name) {
        auto* view = dynamic_cast<wizard::Page4UI*>(frame_->Pages()[3].view->getWidget());
        ASSERT_NE(view, nullptr);
        const int at = view->Printers()->findText(name);
        // Neither a missing name (-1) nor entry 0 is taken as a printer.
        ASSERT_GT(at, 0);
        view->Printers()->setCurrentIndex(at);
        // Qt's activated signal is for a user's choice and stays silent when code sets the index,
        // so the handler is called here as well.
        view->PrinterComboBoxIndexChanged(at);
    }
    // The fix runs before the dialog is accepted, so its changes are in place when the wizard
    // tries again. It is held by copy and may be left out.
    static std::function<bool()> Yes(std::function<void()> fix = {}) {
        return [fix] {
            if (fix) {
                fix();
            }
            return true;
        };
    }
    static std::function<bool()> No() {
        return [] { return false; };
    }

    // Members are destroyed in reverse order, so the root folder outlasts the emulator, the HTTP
    // fixture and the PATH entry that points into it.
    kyvtest::TempMachineRoot root_;
    kyvemu::EmulatorProcess emulator_;
    kyvemu::EmulatorControl control_;
    wzupdatetest::HttpFixture http_;
    std::string bin_;
    std::string folder_;
    std::unique_ptr<kyvtest::ScopedEnv> path_;
    Dialogs dialogs_;
    wizard::SoftUpdateData data_;
    QString appPath_;
    wizard::SettingsMap settings_;
    std::unique_ptr<wizard::MainWizardFrameUI> frame_;
};

// The whole software path: page 0 fetches the list, page 1 names both versions, page 2 has the
// download, and the next step starts the package and shows the last page.
TEST_F(WizSoftUpdateTest, DownloadsChecksAndStartsANewerSuite) {
    const std::string argvFile = root_.Path() + "/argv.txt";
    // The package is a script that writes down how many arguments it got, which proves both that
    // it ran and how it was called.
    const std::string package = "#!/bin/sh\necho \"started $#\" > " + argvFile + "\n";
    std::string upper = Sha1(package);
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    Offer("2.1.1.0", "/pkg/Setup.sh", upper); // the digest in capitals still matches
    // The package address redirects relatively; the redirect's own body must not stay in the file.
    wzupdatetest::Route moved;
    moved.status = 302;
    // Resolved against the address asked for: "files/Setup.sh" seen from /pkg/Setup.sh is
    // /pkg/files/Setup.sh.
    moved.location = "files/Setup.sh";
    moved.body = "moved elsewhere";
    http_.Set("/pkg/Setup.sh", moved);
    Serve("/pkg/files/Setup.sh", package);
    StartInFolder();
    Next();
    ASSERT_EQ(Index(), 1) << "events " << dialogs_.events.size();
    auto* view = dynamic_cast<wizard::PackageView*>(frame_->Pages()[1].view->getWidget());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->Message()->text().contains("2.1.1.0"));
    EXPECT_TRUE(view->Message()->text().contains("2.1.0.5"));
    EXPECT_TRUE(view->Message()->text().contains("href=\"http://127.0.0.1/changes.html\""));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(folder_ + "/check.xml"))); // the list is deleted after reading
    Next();
    ASSERT_EQ(Index(), 2);
    // An exact match also shows that "moved elsewhere" was not left in front of the package.
    EXPECT_EQ(ReadFile(folder_ + "/Setup.sh"), package);
    Next();
    ASSERT_EQ(Index(), 6);
    EXPECT_EQ(data_.updateCase, 0);
    EXPECT_EQ(Document(6), "doc10.html");
    // The package runs as a process of its own, so its file may appear after the page does. The
    // loop allows 100 times 50 ms, about 5 s.
    for (int i = 0; i < 100 && !QFile::exists(QString::fromStdString(argvFile)); ++i) {
        QTest::qWait(50);
    }
    EXPECT_EQ(ReadFile(argvFile), "started 0\n"); // run as a program, without arguments
    EXPECT_TRUE(dialogs_.events.empty());
}

TEST_F(WizSoftUpdateTest, CancelAsksToRetryAndTheRetryUsesAFreshFile) {
    const std::string package(256 * 1024, 'p');
    Offer("2.1.1.0", "/pkg/Setup.bin", Sha1(package));
    wzupdatetest::Route slow;
    slow.body = package;
    // 256 KiB in pieces of 4096 bytes makes 64 pieces; at 40 ms each the transfer takes about 2.5
    // s, long enough for the timer below to press the button.
    slow.pieceSize = 4096;
    slow.pauseMs = 40;
    http_.Set("/pkg/Setup.bin", slow);
    StartInFolder();
    Next();
    ASSERT_EQ(Index(), 1);
    // The user presses the wait box's button while the package arrives (the slow route takes seconds once the
    // request is in), then retries on warning 5.
    auto* press = new QTimer(frame_.get());
    // Next does not return until the download ends, so the press has to come from a timer in the
    // event loop that runs meanwhile. Waiting for both the request and the wait box makes sure
    // that a running transfer is cancelled, and stopping the timer first keeps the retry from
    // being cancelled too.
    QObject::connect(press, &QTimer::timeout, frame_.get(), [this, press] {
        if (http_.Requests("/pkg/Setup.bin") >= 1 && frame_->WaitManager()->IsShown()) {
            press->stop();
            frame_->WaitManager()->onButtonClicked();
        }
    });
    press->start(20);
    // The whole package is served at once from here on, so the retry ends quickly.
    dialogs_.answers.push_back(Yes([this, package] { Serve("/pkg/Setup.bin", package); }));
    Next();
    EXPECT_EQ(dialogs_.events, std::vector<int>{5});
    ASSERT_EQ(Index(), 2);
    // One request for the cancelled transfer and one for the retry.
    EXPECT_EQ(http_.Requests("/pkg/Setup.bin"), 2);
    // Left-over bytes from the cancelled transfer would make the file differ. Comparing inside
    // EXPECT_TRUE keeps a failure from printing 256 KiB.
    EXPECT_TRUE(ReadFile(folder_ + "/Setup.bin") == package);
}

// The question comes before the transfer: after a no, nothing has been requested, the old file is
// untouched and the wizard stays on its page. Pressing Next again asks again, hence two events
// numbered 4.
TEST_F(WizSoftUpdateTest, AnExistingFileIsReplacedOnlyWhenTheUserAgrees) {
    const std::string package = "new package";
    Offer("2.1.1.0", "/pkg/Setup.bin", Sha1(package));
    Serve("/pkg/Setup.bin", package);
    WriteFile(folder_ + "/Setup.bin", "old");
    StartInFolder();
    Next();
    ASSERT_EQ(Index(), 1);
    dialogs_.answers.push_back(No());
    Next();
    EXPECT_EQ(Index(), 1);
    EXPECT_EQ(http_.Requests("/pkg/Setup.bin"), 0);
    EXPECT_EQ(ReadFile(folder_ + "/Setup.bin"), "old");
    dialogs_.answers.push_back(Yes());
    Next();
    EXPECT_EQ(dialogs_.events, (std::vector<int>{4, 4}));
    EXPECT_EQ(Index(), 2);
    EXPECT_EQ(ReadFile(folder_ + "/Setup.bin"), package);
}

TEST_F(WizSoftUpdateTest, AFileThatFailsItsCheckIsDeleted) {
    // The digest belongs to other bytes than those served, so the transfer itself succeeds and the
    // check afterwards is what fails.
    Offer("2.1.1.0", "/pkg/Setup.bin", Sha1("what the list promised"));
    Serve("/pkg/Setup.bin", "something else");
    StartInFolder();
    Next();
    ASSERT_EQ(Index(), 1);
    // Refusing the retry leaves the wizard on page 1, with the failed file already gone.
    dialogs_.answers.push_back(No());
    Next();
    EXPECT_EQ(dialogs_.events, std::vector<int>{5});
    EXPECT_EQ(Index(), 1);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(folder_ + "/Setup.bin")));
}

// Redirects: a loop and a "file:" target fail the transfer (warning 5); an absolute one is followed.
TEST_F(WizSoftUpdateTest, RedirectsAreBoundedAndStayOnTheWeb) {
    const std::string package = "package";
    Offer("2.1.1.0", "/pkg/Setup.bin", Sha1(package));
    wzupdatetest::Route loop;
    loop.status = 302;
    // The route points back at itself, so without a limit the transfer would never end.
    loop.location = "/pkg/Setup.bin";
    http_.Set("/pkg/Setup.bin", loop);
    StartInFolder();
    Next();
    ASSERT_EQ(Index(), 1);
    wzupdatetest::Route toFile;
    toFile.status = 301;
    toFile.location = "file://" + root_.Path() + "/secret";
    wzupdatetest::Route absolute;
    absolute.status = 302;
    absolute.location = http_.BaseUrl() + "/elsewhere/Setup.bin";
    // Each yes swaps in the next redirect before the retry, so one press of Next goes through all
    // three cases: the loop, the "file:" target and the absolute address. The lambdas may capture
    // by reference because they run inside that call.
    dialogs_.answers.push_back(Yes([&] { http_.Set("/pkg/Setup.bin", toFile); }));
    dialogs_.answers.push_back(Yes([&] {
        http_.Set("/pkg/Setup.bin", absolute);
        Serve("/elsewhere/Setup.bin", package);
    }));
    Next();
    EXPECT_EQ(dialogs_.events, (std::vector<int>{5, 5}));
    // The loop costs the first request plus 10 redirects, 11 in all. The "file:" attempt and the
    // absolute one add one request each to this path, which makes 13.
    EXPECT_EQ(http_.Requests("/pkg/Setup.bin"), 11 + 1 + 1); // the loop stops after 10 redirects
    ASSERT_EQ(Index(), 2);
    EXPECT_EQ(ReadFile(folder_ + "/Setup.bin"), package);
}

// The list arrives far too slowly to finish, so the way out has to come from the repeated
// connectivity test noticing that "ping" now fails.
TEST_F(WizSoftUpdateTest, LosingTheInternetDuringTheListDownloadEndsWithErrorThree) {
    wzupdatetest::Route slow;
    slow.body = std::string(40 * 1024, ' ');
    slow.pieceSize = 1024;
    slow.pauseMs = 500; // about 20 s
    http_.Set("/KAS/check.xml", slow);
    // Inserted before the frame is built, so the value is there whenever the download page looks
    // for it.
    settings_.insert(wizard::DownloadPage::kWatchdogKey, "100"); // the connectivity test every 100 ms, not 15 s
    StartInFolder();
    // The connection goes once the list's transfer has begun.
    QTimer lose;
    lose.setInterval(20);
    // Waiting for the first request lets the connectivity test before the download pass; an
    // earlier cut would lead to warning 1 instead, as in the next test.
    QObject::connect(&lose, &QTimer::timeout, [&] {
        if (http_.Requests("/KAS/check.xml") > 0) {
            lose.stop();
            WriteFile(bin_ + "/down", "");
        }
    });
    lose.start();
    Next();
    EXPECT_EQ(dialogs_.events, std::vector<int>{3});
    // Unlike the warnings, error 3 closes the wizard, and the part of the list received so far is
    // removed.
    EXPECT_FALSE(frame_->isVisible());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(folder_ + "/check.xml")));
}

// Yes repeats the connectivity test, which fails again and asks a second time; no gives up. The
// list is not requested while the test fails.
TEST_F(WizSoftUpdateTest, NoInternetAsksAndStaysOnTheFirstPage) {
    WriteFile(bin_ + "/down", "");
    StartInFolder();
    dialogs_.answers.push_back(Yes());
    dialogs_.answers.push_back(No());
    Next();
    EXPECT_EQ(dialogs_.events, (std::vector<int>{1, 1}));
    EXPECT_EQ(Index(), 0);
    EXPECT_EQ(http_.Requests("/KAS/check.xml"), 0);
}

TEST_F(WizSoftUpdateTest, AnUpToDatePrinterEndsOnTheUpToDatePage) {
    // The version field decides, not the file's name: the entry says F1400, as the printer does,
    // although its file is called F1500.firm.
    Offer("2.1.0.5", "/pkg/Setup.bin", Sha1("x"), "F1400", "/fw/F1500.firm", Sha1("y"));
    StartInFolder();
    Next();
    ASSERT_EQ(Index(), 3);
    auto* view = dynamic_cast<wizard::Page4UI*>(frame_->Pages()[3].view->getWidget());
    ASSERT_NE(view, nullptr);
    EXPECT_GT(view->Printers()->findText("Duvo"), 0);
    EXPECT_EQ(view->Printers()->findText("OnFile"), -1); // a file port is not a printer port
    // Next stays disabled until a printer is chosen.
    EXPECT_FALSE(frame_->NextButton()->isEnabled());
    ChoosePrinter("Duvo");
    Next();
    ASSERT_EQ(Index(), 6);
    EXPECT_EQ(data_.updateCase, 2);
    EXPECT_EQ(Document(6), "doc12.html");
}

// The suite is up to date, so the wizard goes from page 0 to the printers on page 3. The printer's
// F1400 differs from the offered F1500, which leads to the offer on page 4 and the download on
// page 5.
TEST_F(WizSoftUpdateTest, NewerFirmwareGoesThroughTheFirmwareCommandLine) {
    const std::string firmware = "target=printer version=F1500\nfirmware bytes";
    Offer("2.1.0.5", "/pkg/Setup.bin", Sha1("x"), "F1500", "/fw/F1500.firm", Sha1(firmware));
    Serve("/fw/F1500.firm", firmware);
    StartInFolder();
    Next();
    ASSERT_EQ(Index(), 3);
    ChoosePrinter("Duvo");
    Next();
    ASSERT_EQ(Index(), 4);
    auto* view = dynamic_cast<wizard::PackageView*>(frame_->Pages()[4].view->getWidget());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->Message()->text().contains("F1500"));
    EXPECT_TRUE(view->Message()->text().contains("F1400"));
    Next();
    ASSERT_EQ(Index(), 5);
    auto* page6 = qobject_cast<wizard::Page6K*>(frame_->Pages()[5].page);
    ASSERT_NE(page6, nullptr);
    // Read before Next starts the command. The printer's name and the downloaded file each arrive
    // as one argument of their own.
    EXPECT_EQ(page6->FirmwareCommand(),
              (QStringList{appPath_ + "KyvCom", "-p", "Duvo", "-f", QString::fromStdString(folder_ + "/F1500.firm")}));
    Next();
    ASSERT_EQ(Index(), 6);
    EXPECT_EQ(Document(6), "doc11.html");
    // KyvCom hands the file to the printer in one "Df" block.
    std::vector<kyvemu::EmulatorJournalEntry> entries;
    // The last page can show before the data has reached the printer, so the journal is watched
    // for up to 15 s. The complete firmware must lie within a single entry; one split over two
    // would not count.
    const bool sent = control_.WaitForJournal(
        [&](const std::vector<kyvemu::EmulatorJournalEntry>& all) {
            for (const auto& e : all) {
                if (e.bytes.find(firmware) != std::string::npos) {
                    return true;
                }
            }
            return false;
        },
        15000, &entries);
    EXPECT_TRUE(sent);
}

// Going back has to drop the components that were read, or the first list would still steer the
// second pass. That pass is offered an equal suite version and so goes to page 3 instead of page
// 1.
TEST_F(WizSoftUpdateTest, PreviousReadsTheListAgainAndListTextsStayText) {
    Offer("2.1.1.0", "/pkg/Setup.bin", Sha1("x"));
    StartInFolder();
    Next();
    ASSERT_EQ(Index(), 1);
    EXPECT_EQ(http_.Requests("/KAS/check.xml"), 1);
    QTest::mouseClick(frame_->PreviousButton(), Qt::LeftButton);
    ASSERT_EQ(Index(), 0);
    EXPECT_TRUE(data_.components.empty());
    // The list now offers firmware whose version and change log hold markup.
    wzupdatetest::Route list;
    // Written by hand because Offer cannot vary the change log. The XML reader turns F&lt;b&gt;1
    // into F<b>1, and that text must reach the message as text again.
    list.body = "<?xml version=\"1.0\"?><CmpItemList type=\"List\" version=\"1.0\">" +
                Item("1", "KAS", "2.1.0.5", http_.BaseUrl() + "/pkg/Setup.bin", Sha1("x")) +
                "<item type=\"CmpItem\" version=\"1.0\">" + Field("type", "2") + Field("target", kDriver) +
                Field("criticity", "1") + Field("sha1", Sha1("y")) + Field("version", "F&lt;b&gt;1") +
                Field("file", http_.BaseUrl() + "/fw/F.firm") +
                Field("changelog", "javascript:alert(1)&quot; onclick=&quot;x") + "</item></CmpItemList>";
    http_.Set("/KAS/check.xml", list);
    Next();
    ASSERT_EQ(Index(), 3);
    EXPECT_EQ(http_.Requests("/KAS/check.xml"), 2);
    ChoosePrinter("Duvo");
    Next();
    // The version differs from the printer's F1400, and that is enough for an offer, even though
    // it does not look like a version number.
    ASSERT_EQ(Index(), 4);
    auto* view = dynamic_cast<wizard::PackageView*>(frame_->Pages()[4].view->getWidget());
    ASSERT_NE(view, nullptr);
    const QString text = view->Message()->text();
    EXPECT_TRUE(text.contains("F&lt;b&gt;1")) << text.toStdString();
    EXPECT_FALSE(text.contains("<b>"));
    // The quotes stay &quot; inside the attribute, so the whole text remains the link's address
    // and "onclick" does not become an attribute.
    EXPECT_TRUE(text.contains("href=\"javascript:alert(1)&quot; onclick=&quot;x\"")) << text.toStdString();
}

// The command line is split into arguments before the names are put in. Spaces, quotes and shell
// characters in a printer or file name therefore cannot start a new argument, while the quotes in
// the template itself group its words and are removed.
TEST_F(WizSoftUpdateTest, NamesWithShellCharactersStayOneArgument) {
    settings_.insert("WzFWCmdLine", "\"%REP_APP%Kyv Com\" -p %NOM_IMPR% -f %FW_FILE%");
    Start();
    // The values are set directly and the page is asked for its command, so this test neither
    // walks through the pages nor starts a program.
    frame_->Context().printerName = "Duvo & del *";
    data_.downloadedFile = "/tmp/a b|c\".firm";
    auto* page6 = qobject_cast<wizard::Page6K*>(frame_->Pages()[5].page);
    ASSERT_NE(page6, nullptr);
    EXPECT_EQ(page6->FirmwareCommand(),
              (QStringList{appPath_ + "Kyv Com", "-p", "Duvo & del *", "-f", "/tmp/a b|c\".firm"}));
    // An empty command line starts nothing: error 7.
    settings_.insert("WzFWCmdLine", "");
    EXPECT_TRUE(page6->FirmwareCommand().isEmpty());
}

// Every page in both directions: the software path (pages 1 to 3) and the firmware path (pages 4 to 7).
TEST_F(WizSoftUpdateTest, ScreenshotsOfEveryPageBothDirections) {
    const std::string package = "package";
    const std::string firmware = "firmware";
    for (const QString language : {"en", "ar"}) {
        QSettings store(wizard::MainWizardFrameUI::UserSettingsFile("Kyvern"), QSettings::IniFormat);
        store.setValue("User/LanguageID", language);
        // The language has to be in the file before Start, since the frame takes it from there
        // when it is built.
        store.sync();
        for (const bool software : {true, false}) {
            // A file kept from the previous run would bring up the overwrite question, and this
            // test expects no dialogs at all.
            QDir(QString::fromStdString(folder_)).removeRecursively();
            QDir().mkpath(QString::fromStdString(folder_));
            Offer(software ? "2.1.1.0" : "2.1.0.5", "/pkg/Setup.bin", Sha1(package), "F1500", "/fw/F1500.firm",
                  Sha1(firmware));
            Serve("/pkg/Setup.bin", package);
            Serve("/fw/F1500.firm", firmware);
            // data_ is kept between the runs, so the list read by the last frame is cleared here.
            // The folder it remembers may stay; StartInFolder allows for that.
            data_.components.clear();
            StartInFolder();
            EXPECT_EQ(QApplication::layoutDirection(), language == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
            // The software path stops at page 2, because one more Next would start the package,
            // which is no program here.
            const std::vector<int> path = software ? std::vector<int>{0, 1, 2} : std::vector<int>{0, 3, 4, 5, 6};
            for (size_t step = 0; step < path.size(); ++step) {
                ASSERT_EQ(Index(), path[step]);
                if (path[step] == 3) {
                    ChoosePrinter("Duvo");
                }
                if (auto* view = frame_->PageStack()->currentWidget()->findChild<QWebView*>()) {
                    // A web view loads its document while the event loop runs, so a picture taken
                    // at once could show an empty page. Pages without a web view need no wait.
                    EXPECT_TRUE(
                        QTest::qWaitFor([&] { return !view->page()->mainFrame()->toPlainText().isEmpty(); }, 5000));
                }
                const QImage shot = frame_->grab().toImage();
                shot.save(TestOutputDir() + QString("/page%1-%2.png").arg(path[step] + 1).arg(language));
                EXPECT_EQ(shot.size(), QSize(640, 480));
                // A page that was not painted would have just a few colours and fail here,
                // although its size is right.
                EXPECT_GT(ColourCount(shot), 20u);
                ExpectReadableTexts(frame_.get(), frame_->PageStack()->currentWidget(), language,
                                    QString("page %1 (%2)").arg(path[step] + 1).arg(language));
                if (step + 1 < path.size()) {
                    Next();
                }
            }
            frame_.reset();
            // The layout direction belongs to the application, not to the frame, so it is put back
            // for the next run and for the tests that follow in this process.
            QApplication::setLayoutDirection(Qt::LeftToRight);
        }
    }
    EXPECT_TRUE(dialogs_.events.empty());
}

} // namespace
