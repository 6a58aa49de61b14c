// The update flow offscreen against emulated printers registered with the spooler: the icons through the
// states, "LCD.lcdfirm" then "Printer.firm" reaching the outdated printer byte for byte, updates in name
// order, queues of the family's driver whose printers tell their model (or are silent, or off), the suite
// value in either registry view, and the installer's endings with their boxes and restart.
#include "../LibKyvern/tests/SilentPrinter.h"
#include "Application.h"
#include "InstallWidget.h"
#include "MainWindow.h"
#include "MessageLog.h"
#include "System.h"
#include "UpdateFlow.h"
#include "UpdateWidget.h"

#include "ChildProcess.h"
#include "TempMachineRoot.h"
#include "emulator/EmulatorControl.h"
#include "emulator/EmulatorProcess.h"

#include "c-api/kyvern.h"
#include "platform/Registry.h"

#include <QApplication>
#include <QDir>
#include <QTranslator>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QApplication* App() {
    static int argc = 1;
    static char name[] = "UpdateFlowTest";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return app;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Printer {
    std::unique_ptr<kyvemu::EmulatorProcess> process;
    kyvemu::EmulatorControl control;
    void Control(const std::string& json) {
        std::string answer;
        ASSERT_TRUE(control.Request(json, &answer)) << json;
    }
    std::vector<kyvemu::EmulatorJournalEntry> Data() {
        std::vector<kyvemu::EmulatorJournalEntry> entries, data;
        control.Journal(&entries, 0);
        for (auto& entry : entries) {
            if (entry.kind == "data") {
                data.push_back(entry);
            }
        }
        return data;
    }
};

// A scripted system: the installer runs for real (the test's "Suite"), boxes answer as the test says, a
// restart is only recorded.
class ScriptedSystem : public updatestation::System {
public:
    bool startProgram(const QString& program, const QStringList& arguments,
                      std::function<void(int)> finished) override {
        started.push_back(program + " " + arguments.join(' '));
        return System::real().startProgram(program, arguments, finished);
    }
    bool restartComputer() override {
        ++restarts;
        return true;
    }
    QMessageBox::StandardButton messageBox(QMessageBox::Icon, const QString& title, const QString& text,
                                           const QList<QPair<QMessageBox::StandardButton, QString>>&,
                                           Qt::WindowFlags) override {
        boxes.push_back(title + " | " + text);
        return answer;
    }
    std::vector<QString> started;
    std::vector<QString> boxes;
    QMessageBox::StandardButton answer = QMessageBox::No;
    int restarts = 0;
};

class UpdateStationFlow : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        // As the program starts: the tool's log, the library's log at debug level.
        updatestation::startUp(&translator_, QLocale("en_US"));
        folder_ = root_.Path() + "/program";
        ::mkdir(folder_.c_str(), 0755);
        setenv("KYVERN_PROGRAM_DIR", folder_.c_str(), 1);
        Write(folder_ + "/LCD.lcdfirm", "target=lcd version=1955 checksum=EAEE\n", 70000);
        Write(folder_ + "/Printer.firm", "target=printer version=1957 checksum=148B\n", 200000);
        Spool({"driver", "add", "Kyvern Oravin", "--manufacturer", "Kyvern"});
        updatestation::System::setInstance(&system_);
    }
    void TearDown() override {
        updatestation::System::setInstance(nullptr);
        qInstallMessageHandler(nullptr);
        kyvern_log_set_path(nullptr);
        kyvern_log_set_level(4);
        unsetenv("KYVERN_PROGRAM_DIR");
    }
    static void Write(const std::string& path, const std::string& head, size_t size) {
        std::ofstream out(path, std::ios::binary);
        out << head;
        for (size_t i = 0; i < size; ++i) {
            out.put(static_cast<char>(i * 29 + 5));
        }
    }
    void Spool(const std::vector<std::string>& args) {
        std::string output;
        ASSERT_EQ(kyvtest::RunProgram(kyvtest::BinDir() + "/kyvspool", args, 20000, &output), 0) << output;
    }
    // A printer of its own on 127.249.<pid>.<n>:9100 with a queue of that name.
    Printer& AddPrinter(const std::string& queue, int n, const std::string& driver = "Kyvern Oravin") {
        printers_.push_back(std::make_unique<Printer>());
        Printer& printer = *printers_.back();
        kyvemu::EmulatorProcessOptions options;
        const unsigned pid = static_cast<unsigned>(::getpid());
        const std::string host = "127.249." + std::to_string(pid % 250) + "." + std::to_string(n + (pid >> 8) % 50 * 4);
        options.listen = host + ":9100";
        printer.process = std::make_unique<kyvemu::EmulatorProcess>(options);
        EXPECT_TRUE(printer.process->Start()) << printer.process->LastError();
        EXPECT_TRUE(printer.control.Connect(printer.process->ControlPath()));
        Spool({"port", "add", "IP_" + queue, "--monitor", "TCPMON.DLL", "--address", host});
        Spool({"printer", "add", queue, "--driver", driver, "--port", "IP_" + queue});
        printer.Control("{\"op\":\"set_restart\",\"download_effect\":true,\"update_ms\":600,\"restart_ms\":600}");
        return printer;
    }
    static void Current(Printer& printer) {
        printer.Control("{\"op\":\"set_reply\",\"command\":\"Rfv\",\"reply\":\"1957\"}");
        printer.Control("{\"op\":\"set_reply\",\"command\":\"Rck\",\"reply\":\"148B\"}");
    }
    QString Log() {
        QFile file(updatestation::logFilePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    kyvtest::TempMachineRoot root_;
    QTranslator translator_;
    std::string folder_;
    std::vector<std::unique_ptr<Printer>> printers_;
    ScriptedSystem system_;
};

TEST_F(UpdateStationFlow, AnOutdatedPrinterGetsItsLcdThenItsFirmware) {
    Printer& outdated = AddPrinter("A Outdated", 1);
    Printer& current = AddPrinter("B Current", 2);
    Current(current);
    // The panel answers with the emulator's own LCD firmware, older than the target.
    outdated.Control("{\"op\":\"set_flag\",\"name\":\"lcd\",\"on\":true}");

    updatestation::UpdateWidget page;
    std::map<QString, std::vector<QString>> icons;
    QObject::connect(&page, &updatestation::UpdateWidget::iconChanged,
                     [&](const QString& name, const QString& icon) { icons[name].push_back(icon); });
    EXPECT_EQ(page.actionButton()->text(), "Next"); // the suite is not installed
    page.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.actionButton()->isEnabled(); }, 90000));
    EXPECT_EQ(page.printerCount(), 2);
    EXPECT_EQ(page.doneCount(), 2);
    EXPECT_EQ(icons["A Outdated"], (std::vector<QString>{"greyPoint", "yellowWarning", "loading", "greenTick"}));
    EXPECT_EQ(icons["B Current"], (std::vector<QString>{"greyPoint", "greenTick"}));
    // What the install page will say was updated: the printer that was, not the one already current.
    EXPECT_EQ(page.updatedPrinters(), QStringList{"A Outdated"});
    EXPECT_EQ(page.failedPrinters(), QStringList());
    const auto data = outdated.Data();
    ASSERT_EQ(data.size(), 2u);
    const std::string lcd = ReadBytes(folder_ + "/LCD.lcdfirm");
    const std::string firmware = ReadBytes(folder_ + "/Printer.firm");
    EXPECT_EQ(data[0].bytes.substr(1 + ("Df;" + std::to_string(lcd.size()) + ";").size(), lcd.size()), lcd);
    EXPECT_EQ(data[1].bytes.substr(1 + ("Df;" + std::to_string(firmware.size()) + ";").size(), firmware.size()),
              firmware);
    EXPECT_TRUE(current.Data().empty());
    const QString log = Log();
    EXPECT_TRUE(log.contains("1950")) << log.toStdString(); // the LCD version read before the update
    EXPECT_TRUE(log.contains("\"A Outdated\" => LCD updated")) << log.toStdString();
    EXPECT_TRUE(log.contains("\"A Outdated\" => Firmware updated")) << log.toStdString();
    EXPECT_TRUE(log.contains("\"B Current\" no LCD")) << log.toStdString();
    QFile library(updatestation::logFolder() + "/LibKyvern.log");
    ASSERT_TRUE(library.open(QIODevice::ReadOnly));
    EXPECT_TRUE(library.readAll().contains("kyvern_open(name=A Outdated, supervised=false)"));
    const QString out = QString::fromStdString(kyvtest::TestsDir()) + "/../test-output/UpdateStationTest";
    QDir().mkpath(out);
    EXPECT_TRUE(page.grab().save(out + "/update-printers.png"));
    // The rows name the printers, and their icons say their states in words.
    for (const QString& name : {QString("A Outdated"), QString("B Current")}) {
        ASSERT_NE(page.statusIcon(name), nullptr);
        EXPECT_TRUE(page.statusIcon(name)->isVisible());
        EXPECT_EQ(page.statusIcon(name)->accessibleDescription(), "Up to date") << name.toStdString();
        bool labelled = false;
        for (auto* label : page.findChildren<QLabel*>()) {
            labelled = labelled || (label->isVisible() && label->text() == name);
        }
        EXPECT_TRUE(labelled) << name.toStdString();
    }
    EXPECT_EQ(page.actionButton()->text(), "Next");
}

TEST_F(UpdateStationFlow, OutdatedPrintersAreUpdatedInNameOrder) {
    AddPrinter("Z Second", 3);
    AddPrinter("M First", 4);
    updatestation::UpdateWidget page;
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.printerCount() == 2; }, 10000));
    // Both checks end while the page's thread is busy: both printers wait when the first update starts.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.actionButton()->isEnabled(); }, 90000));
    EXPECT_EQ(page.iconName("M First"), "greenTick");
    EXPECT_EQ(page.iconName("Z Second"), "greenTick");
    EXPECT_EQ(page.updatedPrinters(), (QStringList{"M First", "Z Second"}));
    const QString log = Log();
    const int first = log.indexOf("\"M First\" ------ Start updating firmware");
    const int second = log.indexOf("\"Z Second\" ------ Start updating firmware");
    ASSERT_GE(first, 0) << log.toStdString();
    EXPECT_GT(second, first);
}

// Queues of the family's driver, which names no model, are on the page at once whatever their printers do:
// one that takes the connection and never answers and one that is off show "Offline" once their own checks
// end, one that tells a model the tool does not update leaves the page, and the one that tells a supported
// model is updated.
TEST_F(UpdateStationFlow, SilentAndSwitchedOffPrintersAreOfflineWhileTheOthersUpdate) {
    const std::string family = "Kyvern Duvo Card Printer";
    Spool({"driver", "add", family, "--manufacturer", "Kyvern"});
    kyvtest::SilentPrinter silent;
    ASSERT_TRUE(silent.Listening());
    Spool({"port", "add", "IP_SILENT", "--monitor", "TCPMON.DLL", "--address", silent.Address()});
    Spool({"printer", "add", "A Silent", "--driver", family, "--port", "IP_SILENT"});
    Spool({"port", "add", "IP_OFF", "--monitor", "TCPMON.DLL", "--address", "127.0.0.0:1"});
    Spool({"printer", "add", "B Off", "--driver", family, "--port", "IP_OFF"});
    Printer& outdated = AddPrinter("C Outdated", 5, family);
    Printer& other = AddPrinter("D Other", 6, family);
    other.Control("{\"op\":\"set_reply\",\"command\":\"Rtp\",\"reply\":\"Kyvern Tessin\"}");

    updatestation::UpdateWidget page;
    std::map<QString, std::vector<QString>> icons;
    QObject::connect(&page, &updatestation::UpdateWidget::iconChanged,
                     [&](const QString& name, const QString& icon) { icons[name].push_back(icon); });
    page.show();
    // The rows come with the listing, which asks no printer: not after a silent printer's time-out (30 s).
    EXPECT_TRUE(QTest::qWaitFor([&] { return icons.count("A Silent") == 1; }, 10000));
    EXPECT_EQ(icons.size(), 4u);
    // The silent printer's check ends with its model query's time-out (30 s); an update may end before it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.doneCount() == 3; }, 180000));
    EXPECT_TRUE(page.actionButton()->isEnabled());
    EXPECT_EQ(icons["A Silent"], (std::vector<QString>{"greyPoint", "offline"}));
    EXPECT_EQ(icons["B Off"], (std::vector<QString>{"greyPoint", "offline"}));
    EXPECT_EQ(icons["C Outdated"], (std::vector<QString>{"greyPoint", "yellowWarning", "loading", "greenTick"}));
    EXPECT_EQ(icons["D Other"], (std::vector<QString>{"greyPoint"}));
    EXPECT_EQ(page.statusIcon("D Other"), nullptr);
    ASSERT_NE(page.statusIcon("A Silent"), nullptr);
    EXPECT_EQ(page.statusIcon("A Silent")->accessibleDescription(), "Offline");
    EXPECT_EQ(page.statusIcon("B Off")->accessibleDescription(), "Offline");
    EXPECT_EQ(page.printerCount(), 3);
    EXPECT_EQ(page.doneCount(), 3);
    const auto data = outdated.Data();
    ASSERT_EQ(data.size(), 1u);
    const std::string firmware = ReadBytes(folder_ + "/Printer.firm");
    EXPECT_EQ(data[0].bytes.substr(1 + ("Df;" + std::to_string(firmware.size()) + ";").size(), firmware.size()),
              firmware);
    EXPECT_TRUE(other.Data().empty());
    const QString log = Log();
    EXPECT_TRUE(log.contains("\"A Silent\" No answer to the model query")) << log.toStdString();
    EXPECT_TRUE(log.contains("\"D Other\" Model 5 not supported")) << log.toStdString();
    EXPECT_TRUE(log.contains("\"C Outdated\" => Firmware updated")) << log.toStdString();
}

// The window closed while the LCD image goes to the printer byte by byte: it stays and says why, closes by
// itself once the image is in, and the firmware image, which would come next, is not sent.
TEST_F(UpdateStationFlow, AClosedWindowWaitsForTheDownloadUnderWayAndStartsNoOther) {
    Printer& outdated = AddPrinter("A Outdated", 7);
    outdated.Control("{\"op\":\"set_flag\",\"name\":\"lcd\",\"on\":true}");
    outdated.Control("{\"op\":\"set_download_pace\",\"byte_ms\":1000}");
    auto pacedBytes = [&] {
        std::string answer;
        outdated.control.Request("{\"op\":\"state\"}", &answer);
        const size_t at = answer.find("\"paced_bytes\":");
        return at == std::string::npos ? 0L : std::stol(answer.substr(at + 14));
    };
    {
        updatestation::MainWindow window;
        window.show();
        window.pages()->setCurrentIndex(1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pacedBytes() > 0; }, 60000));
        EXPECT_FALSE(window.close());
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(window.update()->closeNote()->isVisible());
        EXPECT_EQ(window.update()->closeNote()->text(),
                  "A firmware download to the printer is under way. The window will close when it has ended, so "
                  "that the printer is not left with an incomplete firmware.");
        const QString out = QString::fromStdString(kyvtest::TestsDir()) + "/../test-output/UpdateStationTest";
        QDir().mkpath(out);
        EXPECT_TRUE(window.grab().save(out + "/update-closing.png"));
        EXPECT_TRUE(outdated.Data().empty()); // still arriving
        outdated.Control("{\"op\":\"set_download_pace\",\"byte_ms\":0}");
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 60000));
        // The update goes on to its next step and finds the tool closing (the window waits for it as it goes).
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.update()->tasksRunning(); }, 60000));
    }
    const auto data = outdated.Data();
    ASSERT_EQ(data.size(), 1u);
    const std::string lcd = ReadBytes(folder_ + "/LCD.lcdfirm");
    EXPECT_TRUE(data[0].complete);
    EXPECT_EQ(data[0].bytes.substr(1 + ("Df;" + std::to_string(lcd.size()) + ";").size(), lcd.size()), lcd);
    const QString log = Log();
    EXPECT_TRUE(log.contains("Close asked during a firmware download: the window closes once it has ended"))
        << log.toStdString();
    EXPECT_TRUE(log.contains("\"A Outdated\" Firmware download not started: the tool is closing")) << log.toStdString();
}

TEST_F(UpdateStationFlow, TheSuiteCountsInEitherViewOnlyWhenEqual) {
    namespace reg = platform::registry;
    struct Case {
        const char* view64;
        const char* view32;
        bool current;
    } cases[] = {
        {"6.36.0.1678", nullptr, true}, {"6.0", "6.36.0.1678", true},     {"6.36", nullptr, false},
        {"", nullptr, false},           {" 6.36.0.1678 ", nullptr, true}, {nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        reg::DeleteKey(reg::Root::LocalMachine, updatestation::kSuiteUninstallKey);
        reg::DeleteKey(reg::Root::LocalMachine, updatestation::kSuiteUninstallKey, reg::View::Wow64_32);
        if (c.view64 != nullptr) {
            reg::SetString(reg::Root::LocalMachine, updatestation::kSuiteUninstallKey, "DisplayVersion", c.view64);
        }
        if (c.view32 != nullptr) {
            reg::SetString(reg::Root::LocalMachine, updatestation::kSuiteUninstallKey, "DisplayVersion", c.view32,
                           reg::View::Wow64_32);
        }
        EXPECT_EQ(updatestation::suiteIsCurrent(), c.current) << (c.view64 ? c.view64 : "-");
        updatestation::UpdateWidget page;
        EXPECT_EQ(page.actionButton()->text(), c.current ? "Close" : "Next");
    }
    updatestation::UpdateWidget page;
    page.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.actionButton()->isEnabled(); }, 10000)); // no printer
}

TEST_F(UpdateStationFlow, TheInstallersEndingsDecideTheBoxes) {
    // The test installer ends with the code in the file beside it (500 arrives as its low byte, 244).
    const std::string suite = folder_ + "/Suite";
    std::ofstream(suite)
        << "#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/suite.args\"\nexit $(cat \"$(dirname \"$0\")/suite.code\")\n";
    ::chmod(suite.c_str(), 0755);
    // After the installer the page says what the tool did and can be closed.
    const QString printers = "Firmware updated on: Kyvern A, Kyvern B\nFirmware update failed on: Kyvern C";
    struct Case {
        const char* code;
        int seen;
        const char* text;
        size_t boxes;
        int restarts;
        QString summary;
    } cases[] = {
        {"0", 0, "Completing the Kyvern Setup Wizard", 0, 0, printers + "\nThe Kyvern software suite was installed."},
        {"500", 500, "Completing the Kyvern Setup Wizard", 1, 1,
         printers + "\nThe Kyvern software suite was installed."},
        {"1", 1, "Install procedure already in progress!", 1, 0, printers},
    };
    for (const Case& c : cases) {
        std::ofstream(folder_ + "/suite.code") << c.code << "\n";
        system_ = ScriptedSystem();
        system_.answer = std::string(c.code) == "500" ? QMessageBox::Yes : QMessageBox::Close;
        updatestation::InstallWidget page;
        page.setPrinterUpdates({"Kyvern A", "Kyvern B"}, {"Kyvern C"});
        int ended = -1;
        QObject::connect(&page, &updatestation::InstallWidget::installerEnded, [&](int code) { ended = code; });
        page.show();
        EXPECT_FALSE(page.closeButton()->isVisible()); // not while the installer runs
        EXPECT_TRUE(QTest::qWaitFor([&] { return ended != -1; }, 10000)) << c.code;
        EXPECT_EQ(ended, c.seen);
        EXPECT_EQ(page.textLabel()->text(), c.text);
        EXPECT_EQ(page.summaryLabel()->text(), c.summary) << c.code;
        EXPECT_TRUE(page.summaryLabel()->isVisible()) << c.code;
        EXPECT_TRUE(page.closeButton()->isVisible()) << c.code;
        EXPECT_EQ(page.closeButton()->text(), "Close");
        page.closeButton()->click();
        EXPECT_FALSE(page.isVisible()) << c.code;
        EXPECT_EQ(system_.boxes.size(), c.boxes) << c.code;
        EXPECT_EQ(system_.restarts, c.restarts) << c.code;
        ASSERT_EQ(system_.started.size(), 1u);
        EXPECT_TRUE(system_.started[0].endsWith("/Suite /VERYSILENT /SUPPRESSMSGBOXES /NOCANCEL /NORESTART"));
    }
    EXPECT_TRUE(Log().contains("[INFO]\t\t-\tInstall status 500")) << Log().toStdString();
    EXPECT_TRUE(Log().contains("[INFO]\t\t-\tRestart computer"));
}

} // namespace
