// The window's commands over the sample data: the menus built from the settings, application entries split
// and quoted into the argv of a recording program, the refresh that follows the service, the user's rights
// and the update check, and the context menu of a printer with the buttons of its pending event.
#include "TestPaths.h"
#include "../AppConfigManager.h"
#include "IMenuPopups.h"
#include "IMessageBoxes.h"
#include "../CentreMenus.h"
#include "../MainUIManager.h"
#include "centrepipes/NotificationRecords.h"
#include "PrinterItem.h"
#include "PrinterItemModel.h"
#include "QluiTestSupport.h"
#include "../ResourceManager.h"
#include "TempMachineRoot.h"
#include "../../properties/Host/TransversalServicesProvider.h"
#include "platform/MachineRoot.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/WinError.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTreeView>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

using namespace quillonUI1;
namespace fs = std::filesystem;
using platform::registry::Root;

namespace {

// What an action shows: its text, "-" for a separator, its tooltip in brackets for a picture entry (whose text,
// its name for a screen reader, ends in a tab).
QString Shown(QAction* action) {
    if (action->isSeparator()) {
        return QStringLiteral("-");
    }
    if (action->text().endsWith(QLatin1Char('\t')) && !action->icon().isNull()) {
        return QStringLiteral("[") + action->toolTip() + QStringLiteral("]");
    }
    return action->text();
}

// Records the menu's entries and picks the action whose text is chosen.
class ScriptedPopups : public IMenuPopups {
public:
    QAction* Exec(QMenu* menu, const QPoint&) override {
        shown.clear();
        QAction* pick = nullptr;
        for (QAction* action : menu->actions()) {
            shown << (action->isSeparator() ? QStringLiteral("-") : action->text());
            if (action->menu() != nullptr) {
                for (QAction* sub : action->menu()->actions()) {
                    shown << QStringLiteral(">") + Shown(sub);
                    pick = Shown(sub) == choose ? sub : pick;
                }
            }
            pick = action->text() == choose && pick == nullptr ? action : pick;
        }
        if (whileOpen) {
            whileOpen();
        }
        return pick;
    }
    QStringList shown;
    QString choose;
    // Runs while the menu is open, as notifications do in its loop.
    std::function<void()> whileOpen;
};

class QluiCommandsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("KYVERN_AS_USER");
        program_ = root_.Path() + "/program";
        const fs::path bin = kyvtest::BinDir();
        fs::create_directories(program_ + "/Ressource");
        for (const char* file : {"QuillonUI.dat", "QluiLng.xml"}) {
            fs::copy(bin / file, program_ + "/" + file);
        }
        fs::copy(bin / "Ressource" / "QuillonUI", program_ + "/Ressource/QuillonUI", fs::copy_options::recursive);
        for (const char* name : {"QuillonSvc", "SetUpdateCheck", "SetPrinterWatch", "DKyvUIP", "ButtonWatch"}) {
            fs::copy(kyvtest::TestPath("KYV_RECORDER"), program_ + "/" + name);
        }
        record_ = root_.Path() + "/record";
        ::setenv("KYV_RECORD_FILE", record_.c_str(), 1);
        ::setenv(platform::kProgramDirVariable, program_.c_str(), 1);
        ASSERT_TRUE(config_.Initialize());
        const QString dir = config_.GetAppDirPath();
        resources_ = std::make_unique<ResourceManager>(
            nullptr, dir, dir + config_.GetConfigValue("UIImagePath"), dir + config_.GetConfigValue("IcoPath"),
            dir + config_.GetConfigValue("ImagePath"), dir + config_.GetConfigValue("MessagePath"),
            dir + config_.GetConfigValue("AppPath"), config_.GetConfigValue("IDDefEveImg"), "en",
            config_.GetParamValue("LanguageID"), config_.GetConfigValue("RighToLeftIDLangList").split(';'));
        ASSERT_TRUE(resources_->Initialize());
        provider_ = std::make_unique<TransversalServicesProvider>(nullptr, &config_, resources_.get());
        ASSERT_TRUE(provider_->Initialize());
        SetMenuPopups(&popups_);
    }
    void TearDown() override {
        SetMenuPopups(nullptr);
        window_.reset();
        ::unsetenv(platform::kProgramDirVariable);
        ::unsetenv("KYV_RECORD_FILE");
        ::unsetenv("KYVERN_AS_USER");
    }

    MainUIManager& Window() {
        window_ = std::make_unique<MainUIManager>(provider_.get());
        EXPECT_TRUE(window_->Initialize(true));
        return *window_;
    }

    // The argv the recording program got (waiting for it a few seconds), then forgets it.
    std::vector<std::string> Recorded() {
        qluitest::WaitUntil([&] { return QFile::exists(QString::fromStdString(record_)); }, 10000);
        std::vector<std::string> argv = qluitest::ReadRecord(record_);
        std::remove(record_.c_str());
        return argv;
    }

    // Adds a printer row (no notification client) with a status and maybe an event.
    PrinterItem* AddPrinter(MainUIManager& window, const QString& name, const QString& id, int message, bool event) {
        auto* item = new PrinterItem(provider_.get(), PrinterItem::kNoPipe, name, id, 1, "Duvo", 1, "", nullptr);
        EXPECT_TRUE(window.GetPrinterModel()->AddItem(item));
        centrepipes::PMNotification status;
        status.actionId = 1;
        status.criticityLevel = 5;
        status.messageID = message;
        status.printerID = id.toStdU16String();
        std::vector<uint8_t> bytes = status.Encode();
        item->OnNotification(bytes.data(), bytes.size());
        if (event) {
            centrepipes::PMNotification record;
            record.actionId = 2;
            record.printerID = id.toStdU16String();
            // The centre's ribbon end in a job, without its second button: Close and Cancel.
            const int values[12] = {221, 22, -1, 16, 5, 2, 3, -1, 0, 0, 0, 1};
            std::copy(std::begin(values), std::end(values), record.values);
            bytes = record.Encode();
            item->OnNotification(bytes.data(), bytes.size());
        }
        return item;
    }

    kyvtest::TempMachineRoot root_;
    std::string program_;
    std::string record_;
    AppConfigManager config_{nullptr, "QuillonUI.dat", "en", "1"};
    std::unique_ptr<ResourceManager> resources_;
    std::unique_ptr<TransversalServicesProvider> provider_;
    std::unique_ptr<MainUIManager> window_;
    ScriptedPopups popups_;
};

QStringList Texts(QMenu* menu) {
    QStringList texts;
    for (QAction* action : menu->actions()) {
        texts << Shown(action);
    }
    return texts;
}

} // namespace

TEST_F(QluiCommandsFixture, MenusFollowTheSettings) {
    MainUIManager& window = Window();
    EXPECT_EQ(Texts(window.Menus()->MainMenu()), (QStringList{"Language", "-", "Service", "-", "Quit"}));
    // Each language under its own name, whatever the window's language.
    const QStringList ownNames{"English", QString::fromUtf8("Français"), QString::fromUtf8("العربية")};
    EXPECT_EQ(Texts(window.Menus()->LanguageMenu()), ownNames);
    EXPECT_TRUE(window.Menus()->LanguageMenu()->actions().at(0)->isChecked());
    EXPECT_FALSE(window.Menus()->LanguageMenu()->actions().at(1)->isChecked());
    EXPECT_EQ(Texts(window.Menus()->ServiceMenu()), (QStringList{"Start the centre service", "Stop the centre service",
                                                                 "Check for updates", "Do not check for updates"}));
    ASSERT_NE(window.Menus()->EntriesMenu(), nullptr);
    EXPECT_EQ(Texts(window.Menus()->EntriesMenu()),
              (QStringList{"Cleaning", "Advanced cleaning", "-", "Software and firmware update"}));
    // Application, text and administrator flag ride with each entry.
    EXPECT_EQ(window.Menus()->EntriesMenu()->actions().at(0)->data().toStringList(), (QStringList{"20", "1010", "0"}));
    EXPECT_EQ(window.Menus()->EntriesMenu()->actions().at(3)->data().toStringList(), (QStringList{"21", "1011", "1"}));
    // Every entry names a program that ships beside the window.
    for (QAction* action : window.Menus()->EntriesMenu()->actions()) {
        if (!action->isSeparator()) {
            const CentreMenus::CommandLine command =
                window.Menus()->ExpandApplication(action->data().toStringList().at(0));
            QString program = command.program;
            program.remove('"');
            EXPECT_TRUE(QFile::exists(QString::fromStdString(kyvtest::BinDir()) + "/" + program.chopped(4)))
                << program.toStdString();
        }
    }
    EXPECT_EQ(window.menuBar()->actions().last()->text(), "About");

    config_.SetConfigValue("NbMenu1Entries", "x");
    config_.SetConfigValue("CheckForSWUpdateSvc", "0");
    MainUIManager& plain = Window();
    EXPECT_EQ(plain.Menus()->EntriesMenu(), nullptr);
    EXPECT_EQ(Texts(plain.Menus()->ServiceMenu()),
              (QStringList{"Start the centre service", "Stop the centre service"}));
}

TEST_F(QluiCommandsFixture, ApplicationEntriesReachTheirProgramAsSeparateArguments) {
    MainUIManager& window = Window();
    const struct {
        const char* name;
        std::function<void()> run;
        std::vector<std::string> argv; // after the program name
    } cases[] = {
        {"start", [&] { EXPECT_TRUE(window.Menus()->RunServiceCommand(true)); }, {"-start"}},
        {"stop", [&] { EXPECT_TRUE(window.Menus()->RunServiceCommand(false)); }, {"-stop"}},
        {"update check on", [&] { EXPECT_TRUE(window.Menus()->SwitchUpdateCheck(true)); }, {"1", ""}},
        {"supervision of a name with blanks and quotes",
         [&] { window.Menus()->ExecuteSupervision(QString::fromUtf8("Duvo \"front\" desk\\"), false); },
         {"0", "Duvo \"front\" desk\\"}},
        {"properties",
         [&] { window.Menus()->ExecuteProperties("ID1", 1, "Duvo 1"); },
         {"/PRNNAME=Duvo 1", "/SERVICEFILENAME=DKyvUIPServicesSupervised.xml"}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        each.run();
        const std::vector<std::string> argv = Recorded();
        ASSERT_FALSE(argv.empty());
        EXPECT_EQ(std::vector<std::string>(argv.begin() + 1, argv.end()), each.argv);
    }
    config_.SetConfigValue("AppUniqueID", "7");
    EXPECT_TRUE(window.Menus()->SwitchUpdateCheck(false));
    const std::vector<std::string> argv = Recorded();
    EXPECT_EQ(std::vector<std::string>(argv.begin() + 1, argv.end()), (std::vector<std::string>{"0", "7"}));

    // The split: after the quoted program path; an entry without quotes is the program alone.
    const CentreMenus::CommandLine split = window.Menus()->ExpandApplication("1", "ID1", "A \"B\"");
    EXPECT_EQ(split.program, "\"DKyvUIP.exe\"");
    EXPECT_EQ(split.parameters, " \"/PRNNAME=A \\\"B\\\"\" /SERVICEFILENAME=DKyvUIPServicesSupervised.xml");

    // The window lists the printers the centre supervises: in every language the properties dialog opens
    // with the services that reach the printer through the centre.
    for (const char* language : {"fr", "ar"}) {
        SCOPED_TRACE(language);
        config_.SetParamValue("LanguageID", language);
        window.Menus()->ExecuteProperties("ID1", 1, "Duvo 1");
        const std::vector<std::string> properties = Recorded();
        ASSERT_FALSE(properties.empty());
        EXPECT_EQ(std::vector<std::string>(properties.begin() + 1, properties.end()),
                  (std::vector<std::string>{"/PRNNAME=Duvo 1", "/SERVICEFILENAME=DKyvUIPServicesSupervised.xml"}));
    }
}

TEST_F(QluiCommandsFixture, RefreshFollowsServiceRightsAndUpdateCheck) {
    const std::string policies = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
    const std::string chk = "Software\\Kyvern Duvo Printer\\KyvQLS\\ChkSwUpd";
    // The centre service is installed and stopped.
    platform::services::ServiceConfig service;
    service.name = "QuillonSvc";
    service.program = program_ + "/QuillonSvc";
    ASSERT_EQ(platform::services::InstallService(service), platform::kErrorSuccess);
    const struct {
        const char* name;
        int enableLua; // -1: absent
        bool asUser;
        int runStatus; // -1: absent
        bool adminCommands;
        bool updateOnShown;
    } cases[] = {
        {"administrator, no account control", -1, false, -1, true, true},
        {"user, no account control", 0, true, 1, false, false},
        {"user under account control", 1, true, 2, true, true},
        {"administrator under account control", 1, false, 1, true, false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        ::unsetenv("KYVERN_AS_USER");
        platform::registry::DeleteValue(Root::LocalMachine, policies, "EnableLUA");
        platform::registry::DeleteValue(Root::LocalMachine, chk, "runStatus");
        if (each.enableLua >= 0) {
            platform::registry::SetDword(Root::LocalMachine, policies, "EnableLUA", each.enableLua);
        }
        if (each.runStatus >= 0) {
            platform::registry::SetDword(Root::LocalMachine, chk, "runStatus", each.runStatus);
        }
        if (each.asUser) {
            ::setenv("KYVERN_AS_USER", "1", 1);
        }
        MainUIManager& window = Window();
        EXPECT_EQ(window.GetStatusTextId(), "120");
        EXPECT_EQ(window.StatusLabel()->text(), "The centre service is stopped.");
        EXPECT_TRUE(window.Menus()->StartServiceAction()->isVisible());
        EXPECT_FALSE(window.Menus()->StopServiceAction()->isVisible());
        EXPECT_EQ(window.Menus()->StartServiceAction()->isEnabled(), each.adminCommands);
        EXPECT_EQ(window.Menus()->SuperviseOnAction()->isEnabled(), each.adminCommands);
        EXPECT_EQ(window.Menus()->EntriesMenu()->actions().at(3)->isEnabled(), each.adminCommands);
        EXPECT_TRUE(window.Menus()->EntriesMenu()->actions().at(0)->isEnabled());
        EXPECT_EQ(window.Menus()->EnableUpdateCheckAction()->isVisible(), each.updateOnShown);
        EXPECT_EQ(window.Menus()->DisableUpdateCheckAction()->isVisible(), !each.updateOnShown);
        EXPECT_FALSE(window.Menus()->EnableUpdateCheckAction()->isEnabled()); // the service is stopped
    }
    // A centre run in its console lists its printers, but it is no service: once none is installed, nothing
    // offers to start or stop one, and the update check, which the service runs, stays off.
    ASSERT_EQ(platform::services::RemoveService("QuillonSvc"), platform::kErrorSuccess);
    MainUIManager& window = *window_;
    AddPrinter(window, "Duvo 1", "ID1", 201, false);
    QMetaObject::invokeMethod(&window, "CheckChangesForUI");
    EXPECT_EQ(window.StatusLabel()->text(), "The centre service is stopped.");
    EXPECT_FALSE(window.Menus()->StartServiceAction()->isVisible());
    EXPECT_FALSE(window.Menus()->StopServiceAction()->isVisible());
    EXPECT_FALSE(window.Menus()->DisableUpdateCheckAction()->isEnabled());
}

TEST_F(QluiCommandsFixture, ALanguageStoredElsewhereIsTakenAtTheNextRefresh) {
    MainUIManager& window = Window();
    QSettings other(AppConfigManager::UserSettingsPath("Kyvern", "KAS"), QSettings::IniFormat);
    other.setValue("User/LanguageID", "fr");
    other.sync();
    QMetaObject::invokeMethod(&window, "CheckChangesForUI");
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("Centre d'imprimantes Quillon"));
    EXPECT_TRUE(window.Menus()->LanguageMenu()->actions().at(1)->isChecked());
    EXPECT_EQ(window.StatusLabel()->text(), QString::fromUtf8("Le service du centre est arrêté."));
}

TEST_F(QluiCommandsFixture, ContextMenuByStatusAndTheEventButtonStartsItsEntry) {
    MainUIManager& window = Window();
    AddPrinter(window, "Unsupervised", "ID200", 200, false);
    AddPrinter(window, "Switched off", "ID284", 284, false);
    AddPrinter(window, "Duvo 1", "ID1", 201, true);
    const auto menuOf = [&](int row) {
        QMenu menu;
        QMenu events;
        window.Menus()->BuildPrinterMenu(window.GetPrinterModel()->index(row, 0), &menu, &events);
        QStringList texts = Texts(&menu);
        for (QAction* action : events.actions()) {
            texts << ">" + Shown(action);
        }
        return texts;
    };
    EXPECT_EQ(menuOf(0), (QStringList{"Supervise this printer"}));
    EXPECT_EQ(menuOf(1), (QStringList{"Stop supervising this printer"}));
    // The event's own text is the title; its explanation with its picture comes first; the buttons are
    // pictures (their names in the tooltips), the missing second one left out.
    EXPECT_EQ(menuOf(2).join('|').toStdString(),
              QStringList({"Properties", "-", "Stop supervising this printer", "-",
                           "The ribbon is used up. Fit a new ribbon.",
                           ">Fit a new ribbon and close the cover, then choose Retry to print the card "
                           "again. Cancel deletes the job.",
                           ">-", ">[Close]", ">[Cancel]"})
                  .join('|')
                  .toStdString());
    {
        QMenu menu;
        QMenu events;
        window.Menus()->BuildPrinterMenu(window.GetPrinterModel()->index(2, 0), &menu, &events);
        EXPECT_FALSE(events.icon().isNull());
        for (int i : {0, 2, 3}) {
            EXPECT_FALSE(events.actions().at(i)->icon().isNull()) << i;
        }
    }

    // Through the popup: the button's application entry gets the event's values.
    window.show();
    window.PrinterView()->setCurrentIndex(window.GetPrinterModel()->index(2, 0));
    popups_.choose = "[Cancel]";
    const QRect row = window.PrinterView()->visualRect(window.GetPrinterModel()->index(2, 0));
    window.Menus()->ShowTreeContextMenu(row.center());
    EXPECT_TRUE(popups_.shown.contains(">[Cancel]"));
    EXPECT_EQ(Recorded(), (std::vector<std::string>{program_ + "/ButtonWatch", "16", "ID1"}));
    popups_.choose = "[Close]";
    window.Menus()->ShowTreeContextMenu(row.center());
    EXPECT_EQ(Recorded(), (std::vector<std::string>{program_ + "/ButtonWatch", "22", "ID1"}));

    popups_.choose = "Stop supervising this printer";
    window.Menus()->ShowTreeContextMenu(row.center());
    const std::vector<std::string> argv = Recorded();
    EXPECT_EQ(std::vector<std::string>(argv.begin() + 1, argv.end()), (std::vector<std::string>{"0", "Duvo 1"}));

    // The printer's properties entry: the dialog of the supervised printer, with the supervised services.
    popups_.choose = "Properties";
    window.Menus()->ShowTreeContextMenu(row.center());
    EXPECT_EQ(Recorded(), (std::vector<std::string>{program_ + "/DKyvUIP", "/PRNNAME=Duvo 1",
                                                    "/SERVICEFILENAME=DKyvUIPServicesSupervised.xml"}));
}

namespace {
class RecordingBoxes : public IMessageBoxes {
public:
    QMessageBox::StandardButton Show(QWidget*, QMessageBox::Icon, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons, QMessageBox::StandardButton) override {
        shown << title + "|" + text;
        return QMessageBox::Ok;
    }
    QStringList shown;
};
} // namespace

TEST_F(QluiCommandsFixture, LanguageChoiceEntriesAboutAndDoubleClick) {
    platform::registry::SetString(Root::LocalMachine,
                                  "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kyvern Ardent Suite_is1",
                                  "DisplayVersion", "4.2.1");
    MainUIManager& window = Window();
    window.Menus()->LanguageMenu()->actions().at(2)->trigger(); // Arabic
    EXPECT_EQ(resources_->GetLanguage(), "ar");
    EXPECT_TRUE(resources_->IsRightToLeft());
    QSettings stored(AppConfigManager::UserSettingsPath("Kyvern", "KAS"), QSettings::IniFormat);
    EXPECT_EQ(stored.value("User/LanguageID").toString(), "ar");
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("مركز طابعات كويلون"));
    EXPECT_EQ(Texts(window.Menus()->LanguageMenu()),
              (QStringList{"English", QString::fromUtf8("Français"), QString::fromUtf8("العربية")}));
    window.Menus()->LanguageMenu()->actions().at(0)->trigger();

    window.Menus()->EntriesMenu()->actions().at(0)->trigger(); // "Cleaning": "WizClean.exe"
    // WizClean is not installed beside the program: nothing starts.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(record_)));
    fs::copy(kyvtest::TestPath("KYV_RECORDER"), program_ + "/WizClean");
    window.Menus()->EntriesMenu()->actions().at(0)->trigger();
    // No printer selected: the wizard asks for one.
    EXPECT_EQ(Recorded(), (std::vector<std::string>{program_ + "/WizClean", "prnname="}));

    RecordingBoxes boxes;
    SetMessageBoxes(&boxes);
    QMetaObject::invokeMethod(window.Menus(), "About");
    SetMessageBoxes(nullptr);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown.at(0).startsWith("About|<h2>Quillon</h2><p><center>4.2.1</center>"));

    AddPrinter(window, "Unsupervised", "ID200", 200, false);
    AddPrinter(window, "Duvo 1", "ID1", 201, false);
    window.ManagePrinterItemDoubleClick(window.GetPrinterModel()->index(0, 0));
    EXPECT_FALSE(qluitest::WaitUntil([&] { return QFile::exists(QString::fromStdString(record_)); }, 300));
    window.ManagePrinterItemDoubleClick(window.GetPrinterModel()->index(1, 0));
    EXPECT_EQ(Recorded(), (std::vector<std::string>{program_ + "/DKyvUIP", "/PRNNAME=Duvo 1",
                                                    "/SERVICEFILENAME=DKyvUIPServicesSupervised.xml"}));
    // The cleaning entry with a printer selected in the list: the wizard starts on that printer.
    window.PrinterView()->setCurrentIndex(window.GetPrinterModel()->index(1, 0));
    window.Menus()->EntriesMenu()->actions().at(0)->trigger();
    EXPECT_EQ(Recorded(), (std::vector<std::string>{program_ + "/WizClean", "prnname=Duvo 1"}));
}

TEST_F(QluiCommandsFixture, AnUpdateCheckSwitchThatIsNotTakenShowsAnError) {
    MainUIManager& window = Window();
    RecordingBoxes boxes;
    SetMessageBoxes(&boxes);
    const QString error = "Quillon Printer Centre|The update check could not be switched: the centre service did "
                          "not take the command.";
    const struct {
        const char* name;
        const char* exitCode; // null: the switch program is missing
        bool done;
    } cases[] = {{"taken", "0", true}, {"not taken by the centre", "2", false}, {"no switch program", nullptr, false}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        boxes.shown.clear();
        if (each.exitCode != nullptr) {
            ::setenv("KYV_RECORD_EXIT", each.exitCode, 1);
        } else {
            fs::remove(program_ + "/SetUpdateCheck");
        }
        EXPECT_EQ(window.Menus()->SwitchUpdateCheck(true), each.done);
        ::unsetenv("KYV_RECORD_EXIT");
        EXPECT_EQ(boxes.shown, each.done ? QStringList() : QStringList{error});
        std::remove(record_.c_str());
    }
    SetMessageBoxes(nullptr);
}

// An event's button goes to the centre through the button watcher: when it says the press did not get there
// (its exit code 2), an error box tells the person, who would otherwise wait for a printer that never moves on.
TEST_F(QluiCommandsFixture, AButtonPressThatDoesNotReachTheCentreShowsAnError) {
    MainUIManager& window = Window();
    window.show();
    AddPrinter(window, "Duvo 1", "ID1", 201, true);
    RecordingBoxes boxes;
    SetMessageBoxes(&boxes);
    const QString error = "Quillon Printer Centre|The printer's button did not reach the centre service: the printer "
                          "is still waiting for it.";
    const struct {
        const char* exitCode;
        bool shown;
    } cases[] = {{"0", false}, {"2", true}, {"1", true}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.exitCode);
        boxes.shown.clear();
        ::setenv("KYV_RECORD_EXIT", each.exitCode, 1);
        popups_.choose = "[Cancel]";
        const QRect row = window.PrinterView()->visualRect(window.GetPrinterModel()->index(0, 0));
        window.Menus()->ShowTreeContextMenu(row.center());
        ::unsetenv("KYV_RECORD_EXIT");
        EXPECT_EQ(Recorded(), (std::vector<std::string>{program_ + "/ButtonWatch", "16", "ID1"}));
        EXPECT_EQ(boxes.shown, each.shown ? QStringList{error} : QStringList());
    }
    SetMessageBoxes(nullptr);
}

// A centre restarted while a person holds the printer's menu empties the list under the open menu: the choice
// then starts nothing, and nothing of the removed row is read.
TEST_F(QluiCommandsFixture, AChoiceMadeAfterTheListEmptiedStartsNothing) {
    MainUIManager& window = Window();
    window.show();
    for (const char* choice : {"Properties", "[Cancel]", "Stop supervising this printer"}) {
        AddPrinter(window, "Duvo 1", "ID1", 201, true);
        popups_.choose = choice;
        popups_.whileOpen = [&] { window.GetPrinterModel()->RemoveAllItems(); };
        const QRect row = window.PrinterView()->visualRect(window.GetPrinterModel()->index(0, 0));
        window.Menus()->ShowTreeContextMenu(row.center());
        EXPECT_TRUE(popups_.shown.contains("Properties")) << choice;
        EXPECT_EQ(window.GetPrinterModel()->rowCount(), 0);
    }
    // A choice on a printer still listed starts its program, and it is the first thing recorded.
    popups_.whileOpen = nullptr;
    AddPrinter(window, "Duvo 2", "ID2", 201, true);
    popups_.choose = "[Close]";
    const QRect row = window.PrinterView()->visualRect(window.GetPrinterModel()->index(0, 0));
    window.Menus()->ShowTreeContextMenu(row.center());
    EXPECT_EQ(Recorded(), (std::vector<std::string>{program_ + "/ButtonWatch", "22", "ID2"}));
}

// Starting or stopping the service through its program: an error box when the program says it failed (the
// service missing, or not reaching its state), none when it did.
TEST_F(QluiCommandsFixture, AServiceStartOrStopThatFailsShowsAnError) {
    MainUIManager& window = Window();
    RecordingBoxes boxes;
    SetMessageBoxes(&boxes);
    const struct {
        const char* name;
        std::function<bool()> run;
        const char* exitCode;
        const char* error; // null: none
    } cases[] = {
        {"started", [&] { return window.Menus()->RunServiceCommand(true); }, "0", nullptr},
        {"not started", [&] { return window.Menus()->RunServiceCommand(true); }, "1",
         "Quillon Printer Centre|The centre service could not be started."},
        {"stopped", [&] { return window.Menus()->RunServiceCommand(false); }, "0", nullptr},
        {"not stopped", [&] { return window.Menus()->RunServiceCommand(false); }, "1",
         "Quillon Printer Centre|The centre service could not be stopped."},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        boxes.shown.clear();
        ::setenv("KYV_RECORD_EXIT", each.exitCode, 1);
        EXPECT_EQ(each.run(), each.error == nullptr);
        ::unsetenv("KYV_RECORD_EXIT");
        EXPECT_EQ(boxes.shown, each.error == nullptr ? QStringList() : QStringList{each.error});
        std::remove(record_.c_str());
    }
    SetMessageBoxes(nullptr);
}
