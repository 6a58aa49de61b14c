// The log wizard in the test process: its start rule, the switches written with their levels or with 0 (read
// back with the registry tool), the failures of the configuration file and of the writes, and the program's
// exit codes.
#include "WizardDriver.h"

#include "LogsPages.h"
#include "PageShots.h"
#include "WizardContext.h"

#include "ChildProcess.h"
#include "ScopedEnv.h"

#include <platform/Registry.h>

#include <QProcess>
#include <QRadioButton>
#include <QStackedWidget>

#include <csignal>
#include <fstream>

namespace {

namespace reg = platform::registry;
constexpr const char* kSwitchKey = "Software\\Kyvern Duvo Printer";

class WzLogs : public WizardDriver {
protected:
    void SetUp() override {
        WizardDriver::SetUp();
        settings_.clear();
        ASSERT_TRUE(wizard::LoadDataFile(appPath_ + "wizlogs.dat", settings_));
        configDir_ = QString::fromStdString(kyvtest::MakeTempFolder("wzlogs"));
        // The configuration file of each test sits in a folder of its own, named relative to the program's.
        settings_.insert("DebugConfig", QDir(appPath_).relativeFilePath(configDir_) + "\\");
    }
    void TearDown() override {
        WizardDriver::TearDown();
        kyvtest::RemoveTree(configDir_.toStdString());
    }
    void WriteConfig(const std::vector<std::pair<std::string, std::string>>& entries) {
        std::ofstream out(configDir_.toStdString() + "/Config1.xml");
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings>\n";
        for (const auto& e : entries) {
            out << "  <Data name=\"" << e.first << "\"><Value>" << e.second << "</Value></Data>\n";
        }
        out << "</Settings>\n";
    }
    bool StartLogs(const QStringList& arguments = {}) {
        frame_ = std::make_unique<wizard::MainWizardFrameUI>(nullptr, QStringList{"WizLogs"} + arguments, appPath_,
                                                             &settings_);
        frame_->SetPageCounts(5, 4);
        frame_->SetWithoutPrinter(true);
        if (!frame_->Initialize()) {
            return false;
        }
        frame_->show();
        return true;
    }
    // Runs the wizard to its log choice, chooses, and presses Next there.
    void RunTo(bool levels) {
        ASSERT_TRUE(StartLogs());
        NextUntil(2);
        auto* view = qobject_cast<wizard::Page3UI*>(frame_->PageStack()->currentWidget());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(frame_->Context().logChoice, 1); // the first choice is preselected
        if (!levels) {
            view->ZerosButton()->click();
        }
        EXPECT_EQ(frame_->Context().logChoice, levels ? 1 : 0);
        Next();
    }
    static uint32_t Dword(const char* name) {
        uint32_t value = 0xFFFFFFFF;
        reg::GetDword(reg::Root::LocalMachine, kSwitchKey, name, &value);
        return value;
    }
    // The value as the registry tool prints it.
    static QString ToolGet(const char* name) {
        QProcess tool;
        tool.start(QString::fromStdString(kyvtest::BinDir()) + "/kyvreg",
                   {"get", QString("HKLM\\") + kSwitchKey, name});
        tool.waitForFinished(10000);
        return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
    }

    QString configDir_;
};

TEST_F(WzLogs, StartsOnlyWithoutAPrinter) {
    ASSERT_TRUE(StartLogs());
    EXPECT_EQ(frame_->PageCount(), 4);
    EXPECT_EQ(frame_->Pages()[0].page->getTitleID(), "70");
    ASSERT_TRUE(StartLogs({"prnname=Duvo"})); // "NoSelectPrn" empties the name
    settings_.insert("NoSelectPrn", "0");
    EXPECT_FALSE(StartLogs());
    EXPECT_FALSE(StartLogs({"prnname=Duvo"}));
    EXPECT_TRUE(Commands().empty());
}

TEST_F(WzLogs, WritesTheLevelsOrZeros) {
    WriteConfig(
        {{"2", "3"}, {"3", "KASWIZCLEAN"}, {"4", "1"}, {"5", "KASWIZLAMINATOR"}, {"6", "7"}, {"7", "KASWIZFLIPPER"}});
    RunTo(true);
    EXPECT_TRUE(dialogs_.shown.empty());
    EXPECT_EQ(Index(), 3);
    EXPECT_EQ(Dword("KASWIZCLEAN"), 1u);
    EXPECT_EQ(Dword("KASWIZLAMINATOR"), 7u);
    EXPECT_EQ(Dword("KASWIZFLIPPER"), 0u); // no level entry: 0
    EXPECT_EQ(ToolGet("KASWIZLAMINATOR"), "dword 7");
    EXPECT_FALSE(frame_->PreviousButton()->isVisible());
    Next();
    EXPECT_TRUE(Closed());

    RunTo(false);
    EXPECT_EQ(Index(), 3);
    EXPECT_EQ(Dword("KASWIZCLEAN"), 0u);
    EXPECT_EQ(Dword("KASWIZLAMINATOR"), 0u);
    EXPECT_EQ(ToolGet("KASWIZLAMINATOR"), "dword 0");
}

TEST_F(WzLogs, FailuresOfTheConfigurationAndTheWrites) {
    // No file: error 4, nothing written.
    RunTo(true);
    EXPECT_EQ(Events("ERROR"), std::vector<int>{4});
    EXPECT_TRUE(Closed());
    // No count: nothing to write, success.
    dialogs_.shown.clear();
    WriteConfig({{"3", "KASWIZCLEAN"}, {"4", "1"}});
    RunTo(true);
    EXPECT_TRUE(dialogs_.shown.empty());
    EXPECT_EQ(Index(), 3);
    EXPECT_EQ(Dword("KASWIZCLEAN"), 0xFFFFFFFFu);
    // A missing name is skipped and counts as a failed write, after the others are written.
    dialogs_.shown.clear();
    WriteConfig({{"2", "3"}, {"3", "KASWIZCLEAN"}, {"4", "1"}, {"6", "5"}, {"7", "KASWIZFLIPPER"}, {"8", "2"}});
    RunTo(true);
    EXPECT_EQ(Events("ERROR"), std::vector<int>{4});
    EXPECT_EQ(Dword("KASWIZCLEAN"), 1u);
    EXPECT_EQ(Dword("KASWIZFLIPPER"), 2u);
    std::vector<std::string> names;
    reg::EnumValues(reg::Root::LocalMachine, kSwitchKey, &names);
    EXPECT_EQ(std::count(names.begin(), names.end(), std::string()), 0); // no default value
    // A user may not write the machine's switches: error 4.
    dialogs_.shown.clear();
    WriteConfig({{"2", "1"}, {"3", "KASWIZLAMCLEAN"}, {"4", "1"}});
    {
        kyvtest::ScopedEnv user("KYVERN_AS_USER", "1");
        RunTo(true);
    }
    EXPECT_EQ(Events("ERROR"), std::vector<int>{4});
    EXPECT_EQ(Dword("KASWIZLAMCLEAN"), 0xFFFFFFFFu);
}

TEST(WzLogsProgram, ExitCodesAndAStart) {
    kyvtest::TempMachineRoot root;
    const auto run = [](const std::vector<std::string>& args) {
        kyvtest::ChildProcess child(kyvtest::BinDir() + "/WizLogs", args, {{"QT_QPA_PLATFORM", "offscreen"}});
        int code = -1;
        if (!child.Wait(20000, &code)) {
            child.Kill(SIGKILL);
        }
        return code;
    };
    EXPECT_EQ(run({"prnname=Duvo", "more"}), 0);
    ASSERT_EQ(reg::SetDword(reg::Root::LocalMachine, kSwitchKey, "KASWIZLOGS", 1), 0u);
    kyvtest::ChildProcess child(kyvtest::BinDir() + "/WizLogs", {}, {{"QT_QPA_PLATFORM", "offscreen"}});
    const std::string logPath = root.Path() + "/log/debug.log";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            std::ifstream in(logPath);
            std::stringstream text;
            text << in.rdbuf();
            return text.str().find("[WIZARD MEM] ALLOCATOR MEM - NEW Page4") != std::string::npos;
        },
        20000));
    EXPECT_TRUE(child.Running());
    child.Kill(SIGTERM);
    int code = 0;
    EXPECT_TRUE(child.Wait(5000, &code));
    uint32_t value = 0;
    EXPECT_NE(reg::GetDword(reg::Root::LocalMachine, kSwitchKey, "KASWIZCLEAN", &value), 0u); // nothing written
}

TEST_F(WzLogs, ScreenshotsOfEveryPageBothDirections) {
    WriteConfig({{"2", "1"}, {"3", "KASWIZCLEAN"}, {"4", "1"}});
    ShootEveryPage(
        4, [&] { return StartLogs(); }, [&] { return frame_.get(); }, [&] { Next(); });
}

} // namespace
