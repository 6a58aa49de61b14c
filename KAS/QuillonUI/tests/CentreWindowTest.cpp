// The main window against the real centre service ("QuillonSvc -csl") supervising the emulator's spooler
// printer: its row with status, ribbon text and bar; a cover opened changes the status; the centre stopped,
// the list empties, and a new start fills it again.
#include "TestPaths.h"
#include "../AppConfigManager.h"
#include "../CentreMenus.h"
#include "../MainUIManager.h"
#include "PrinterItem.h"
#include "PrinterItemModel.h"
#include "QluiTestSupport.h"
#include "../ResourceManager.h"
#include "TempMachineRoot.h"
#include "../../properties/Host/TransversalServicesProvider.h"
#include "platform/MachineRoot.h"
#include "process_support/CentreProcess.h"

#include <QDir>
#include <QPixmap>
#include <QTreeView>
#include <gtest/gtest.h>

#include <filesystem>

using namespace quillonUI1;
namespace fs = std::filesystem;

namespace {

// Level and message number of a printer's status, kept together so that a test can compare two
// moments. The tests take a level of -1 as "nothing received from the centre yet".
struct Status {
    int level = 0;
    int message = 0;
};

// Both numbers come from one call, so they belong to the same status.
Status StatusOf(PrinterItem* item) {
    Status status;
    item->GetStatus(&status.level, &status.message);
    return status;
}

} // namespace

TEST(QluiCentreWindow, FollowsTheCentreAndItsPrinter) {
    // Declared first and so destroyed last: the folders used by the centre and the window lie
    // below this root.
    kyvtest::TempMachineRoot root;
    centretest::EmulatedPrinter printer("Quillon UI Duvo");
    ASSERT_TRUE(printer.Ok()) << printer.Error();
    centretest::CentreService::EnableDebugLog();
    // Held by pointer because the test destroys this centre halfway and puts another in its place.
    auto centre = std::make_unique<centretest::CentreService>();
    centre->LinkShippedData();
    ASSERT_TRUE(centre->Start());
    // The window is opened only after the centre supervises the printer, so a row that fails to
    // appear is the fault of the window's side. The ID returned here is compared with the one in
    // the row.
    const std::string printerId = centre->WaitForSupervision(printer.Name(), 30000);
    ASSERT_FALSE(printerId.empty()) << centre->DebugLog();

    // The window gets a program folder of its own, filled with the files it reads, so the build
    // output stays as it is.
    const std::string program = root.Path() + "/quillonui";
    const fs::path bin = kyvtest::BinDir();
    fs::create_directories(program + "/Ressource");
    for (const char* file : {"QuillonUI.dat", "QluiLng.xml"}) {
        fs::copy(bin / file, program + "/" + file);
    }
    fs::copy(bin / "Ressource" / "QuillonUI", program + "/Ressource/QuillonUI", fs::copy_options::recursive);
    fs::create_directories(program + "/Models/KyvernDuvo");
    fs::copy(bin / "Models" / "KyvernDuvo" / "ribbon_list.xml", program + "/Models/KyvernDuvo/ribbon_list.xml");
    ::setenv(platform::kProgramDirVariable, program.c_str(), 1);
    AppConfigManager config(nullptr, "QuillonUI.dat", "en", "1");
    ASSERT_TRUE(config.Initialize());
    // The window finds its centre by this ID, and each test centre has its own. It must be set
    // before the window is made, in place of the value in the copied settings file.
    config.SetConfigValue("AppUniqueID", QString::fromStdString(centre->UniqueId()));
    const QString dir = config.GetAppDirPath();
    // The order is fixed by what each object is given: the folders come from the configuration,
    // the provider takes both, and the window takes the provider.
    ResourceManager resources(nullptr, dir, dir + config.GetConfigValue("UIImagePath"),
                              dir + config.GetConfigValue("IcoPath"), dir + config.GetConfigValue("ImagePath"),
                              dir + config.GetConfigValue("MessagePath"), dir + config.GetConfigValue("AppPath"),
                              config.GetConfigValue("IDDefEveImg"), "en", "en", {"ar"});
    ASSERT_TRUE(resources.Initialize());
    TransversalServicesProvider provider(nullptr, &config, &resources);
    ASSERT_TRUE(provider.Initialize());
    {
        // The block ends the window's life before the variable for the program folder is removed.
        MainUIManager window(&provider);
        ASSERT_TRUE(window.Initialize(true));
        window.Show();
        PrinterItemModel& model = *window.GetPrinterModel();
        // An assertion, not an expectation, because the next line takes the item of row 0 and uses
        // it.
        ASSERT_TRUE(qluitest::WaitUntil([&] { return model.rowCount() == 1; }, 30000)) << centre->DebugLog();
        PrinterItem* item = model.GetItem(model.index(0, 0));
        EXPECT_EQ(item->GetPrinterName().toStdString(), printer.Name());
        EXPECT_EQ(item->GetPrinterID().toStdString(), printerId);
        // A status from the centre, and the ribbon it publishes in the printer data.
        EXPECT_TRUE(qluitest::WaitUntil([&] { return StatusOf(item).level != -1; }, 30000)) << centre->DebugLog();
        // The ribbon comes separately from the status and may arrive later, so it has its own,
        // longer wait. Brand 0 means that no ribbon data has come in.
        EXPECT_TRUE(qluitest::WaitUntil([&] { return item->GetRibbonInfo().brand != 0; }, 60000)) << centre->DebugLog();
        // Read only after both waits, since it is the state with which the open cover is compared
        // below.
        const Status ready = StatusOf(item);
        const QString ribbonText = model.data(model.index(0, 2), Qt::DisplayRole).toString();
        // The ribbon text is checked only if the level is not critical; the screenshots and the
        // cover steps do not depend on it.
        if (!window.IsCriticalLevel(ready.level)) {
            EXPECT_TRUE(ribbonText.startsWith("Ribbon installed")) << ribbonText.toStdString();
        }
        const QString folder =
            QString::fromLocal8Bit(qgetenv("KYV_TEST_BIN_DIR")) + "/../test-output/QuillonUICentreWindow";
        QDir().mkpath(folder);
        window.PrinterView()->setCurrentIndex(model.index(0, 1));
        // The condition is never true, so this waits the full 100 ms and gives the window time to
        // settle after the selection before its picture is taken.
        qluitest::WaitUntil([] { return false; }, 100);
        EXPECT_TRUE(window.grab().save(folder + "/with-centre.png"));

        ASSERT_TRUE(printer.Control().SetFlag("cover_open", true));
        EXPECT_TRUE(qluitest::WaitUntil(
            [&] {
                const Status now = StatusOf(item);
                // A change of either number is enough; the test does not fix which status an open
                // cover gives.
                return now.level != ready.level || now.message != ready.message;
            },
            30000))
            << centre->DebugLog();
        window.grab().save(folder + "/cover-open.png");
        // The cover is closed again so that the second centre does not start with a printer in
        // that state.
        ASSERT_TRUE(printer.Control().SetFlag("cover_open", false));

        // The centre stops: the list empties once the pipe cannot be reached, and fills again with a new start.
        const std::string uniqueId = centre->UniqueId();
        // The ID was copied above because the reset destroys the object that holds it. The new
        // centre must start under the same ID, as the window goes on looking for that one. From
        // here on item is not used, because its row disappears with the list.
        EXPECT_EQ(centre->Stop(), 0);
        centre.reset();
        EXPECT_TRUE(qluitest::WaitUntil([&] { return model.rowCount() == 0; }, 30000));
        auto again =
            std::make_unique<centretest::CentreService>(std::map<std::string, std::string>{{"AppUniqueID", uniqueId}});
        again->LinkShippedData();
        ASSERT_TRUE(again->Start());
        // The row must return without any call on the window, which shows that it keeps looking
        // for the centre by itself.
        EXPECT_TRUE(qluitest::WaitUntil([&] { return model.rowCount() == 1; }, 40000)) << again->DebugLog();
        EXPECT_EQ(again->Stop(), 0);
    }
    ::unsetenv(platform::kProgramDirVariable);
}

#include "ChildProcess.h"
#include "CentreProgram.h"
#include "platform/Security.h"
#include "platform/Spooler.h"

#include <QAction>
#include <QLabel>

TEST(QluiCentreWindow, StartsAndStopsTheInstalledCentreService) {
    // Installing and controlling a service needs rights that an ordinary test run lacks, so the
    // test is skipped then and not counted as failed.
    if (!platform::IsAdministrator()) {
        GTEST_SKIP() << "the service control needs an administrator";
    }
    kyvtest::TempMachineRoot root;
    quillontest::ProgramFolder program; // the centre's program folder, this process's program folder too
    program.WriteSampleSettings();
    program.LinkShippedData();
    const fs::path bin = kyvtest::BinDir();
    for (const char* file : {"QuillonUI.dat", "QluiLng.xml"}) {
        // Overwriting is allowed because the sample settings and shipped data written above may
        // already have put files of these names there; without the option the copy would throw.
        fs::copy(bin / file, program.Path() + "/" + file, fs::copy_options::overwrite_existing);
    }
    if (!fs::exists(program.Path() + "/Ressource/QuillonUI")) { // the shipped data may bring it along
        fs::copy(bin / "Ressource" / "QuillonUI", program.Path() + "/Ressource/QuillonUI", fs::copy_options::recursive);
    }
    // The service must be installed before the window is made, since the first status expected is
    // that of a service present but stopped. The "-u" at the end removes it again.
    ASSERT_EQ(kyvtest::RunProgram(program.Program(), {"-i"}, 60000), 0);

    AppConfigManager config(nullptr, "QuillonUI.dat", "en", "1");
    ASSERT_TRUE(config.Initialize());
    const QString dir = config.GetAppDirPath();
    ResourceManager resources(nullptr, dir, dir + config.GetConfigValue("UIImagePath"),
                              dir + config.GetConfigValue("IcoPath"), dir + config.GetConfigValue("ImagePath"),
                              dir + config.GetConfigValue("MessagePath"), dir + config.GetConfigValue("AppPath"),
                              config.GetConfigValue("IDDefEveImg"), "en", "en", {"ar"});
    ASSERT_TRUE(resources.Initialize());
    TransversalServicesProvider provider(nullptr, &config, &resources);
    ASSERT_TRUE(provider.Initialize());
    {
        MainUIManager window(&provider);
        ASSERT_TRUE(window.Initialize(true));
        // The test ties text "120" to the stopped service and "119" to the running one; the
        // visible menu entry must change along with the text.
        EXPECT_EQ(window.GetStatusTextId(), "120");
        EXPECT_FALSE(window.Menus()->StopServiceAction()->isVisible());
        EXPECT_TRUE(window.Menus()->RunServiceCommand(true)); // "QuillonSvc.exe" -start, waited for
        // The refresh is invoked by name, and directly, as window and test share a thread. The
        // lines below therefore see its result without waiting for the window's own rhythm.
        QMetaObject::invokeMethod(&window, "CheckChangesForUI");
        EXPECT_EQ(window.GetStatusTextId(), "119");
        EXPECT_EQ(window.StatusLabel()->text(), "The centre service is running.");
        EXPECT_TRUE(window.Menus()->StopServiceAction()->isVisible());
        EXPECT_FALSE(window.Menus()->StartServiceAction()->isVisible());
        EXPECT_TRUE(window.Menus()->EnableUpdateCheckAction()->isEnabled()); // the service runs
        EXPECT_TRUE(window.Menus()->RunServiceCommand(false));
        // The same refresh after the stop must bring back the first state, so the change is proved
        // in both directions.
        QMetaObject::invokeMethod(&window, "CheckChangesForUI");
        EXPECT_EQ(window.GetStatusTextId(), "120");
        EXPECT_TRUE(window.Menus()->StartServiceAction()->isVisible());
    }
    EXPECT_EQ(kyvtest::RunProgram(program.Program(), {"-u"}, 60000), 0);
}

TEST(QluiCentreWindow, SupervisionAndUpdateCheckThroughTheCentresTools) {
    kyvtest::TempMachineRoot root;
    // The folder serves as the address of the update check, so the test needs no network.
    const std::string offline = kyvtest::MakeTempFolder("qlui-update");
    centretest::EmulatedPrinter printer("Quillon UI Watched");
    ASSERT_TRUE(printer.Ok()) << printer.Error();
    // The update check is available but off at first, which is why the entry that enables it is
    // expected before the one that disables it.
    centretest::CentreService centre(
        {{"CheckForSWUpdateSvc", "1"}, {"CheckForSWUpdateSvcDefState", "0"}, {"SWCheckURL", "file://" + offline}});
    centre.LinkShippedData();
    centretest::CentreService::EnableDebugLog(); // shown when the window misses the printer
    ASSERT_TRUE(centre.Start());
    ASSERT_FALSE(centre.WaitForSupervision(printer.Name(), 30000).empty());

    const std::string program = root.Path() + "/quillonui";
    const fs::path bin = kyvtest::BinDir();
    fs::create_directories(program + "/Ressource");
    for (const char* file : {"QuillonUI.dat", "QluiLng.xml"}) {
        fs::copy(bin / file, program + "/" + file);
    }
    fs::copy(bin / "Ressource" / "QuillonUI", program + "/Ressource/QuillonUI", fs::copy_options::recursive);
    fs::create_directories(program + "/Models/KyvernDuvo");
    fs::copy(bin / "Models" / "KyvernDuvo" / "ribbon_list.xml", program + "/Models/KyvernDuvo/ribbon_list.xml");
    // The menu commands start these tools from the window's program folder. Links are enough, as
    // the tools are run and not changed.
    for (const char* tool : {"SetPrinterWatch", "SetUpdateCheck"}) {
        fs::create_symlink(bin / tool, program + "/" + tool);
    }
    ::setenv(platform::kProgramDirVariable, program.c_str(), 1);
    AppConfigManager config(nullptr, "QuillonUI.dat", "en", "1");
    ASSERT_TRUE(config.Initialize());
    config.SetConfigValue("AppUniqueID", QString::fromStdString(centre.UniqueId()));
    const QString dir = config.GetAppDirPath();
    ResourceManager resources(nullptr, dir, dir + config.GetConfigValue("UIImagePath"),
                              dir + config.GetConfigValue("IcoPath"), dir + config.GetConfigValue("ImagePath"),
                              dir + config.GetConfigValue("MessagePath"), dir + config.GetConfigValue("AppPath"),
                              config.GetConfigValue("IDDefEveImg"), "en", "en", {"ar"});
    ASSERT_TRUE(resources.Initialize());
    TransversalServicesProvider provider(nullptr, &config, &resources);
    ASSERT_TRUE(provider.Initialize());
    {
        // The window is not shown here: the model and the menu actions are tested directly, and
        // the scope ends its life before the centre is stopped.
        MainUIManager window(&provider);
        ASSERT_TRUE(window.Initialize(true));
        PrinterItemModel& model = *window.GetPrinterModel();
        ASSERT_TRUE(qluitest::WaitUntil([&] { return model.rowCount() == 1; }, 30000)) << centre.DebugLog();
        // Supervision off and on through "SetPrinterWatch": the printer's bidi attribute in the spooler.
        const auto bidi = [&] {
            platform::spooler::PrinterRecord record;
            platform::spooler::GetPrinterRecord(printer.Name(), &record);
            return (record.attributes & platform::spooler::kAttributeEnableBidi) != 0;
        };
        // The attribute must be set at the start, or the wait for it to vanish would pass without
        // the command having done anything.
        ASSERT_TRUE(bidi());
        window.Menus()->ExecuteSupervision(QString::fromStdString(printer.Name()), false);
        // The command does not report when the tool has finished, so the test polls the spooler
        // for the effect before it sends the opposite command.
        EXPECT_TRUE(qluitest::WaitUntil([&] { return !bidi(); }, 10000));
        window.Menus()->ExecuteSupervision(QString::fromStdString(printer.Name()), true);
        EXPECT_TRUE(qluitest::WaitUntil([&] { return bidi(); }, 10000));
        EXPECT_EQ(model.rowCount(), 1); // the centre keeps the printer's supervisor

        // The update check through "SetUpdateCheck", seen in "runStatus" by the refresh.
        QMetaObject::invokeMethod(&window, "CheckChangesForUI");
        EXPECT_TRUE(window.Menus()->EnableUpdateCheckAction()->isVisible());
        EXPECT_TRUE(window.Menus()->SwitchUpdateCheck(true));
        EXPECT_TRUE(qluitest::WaitUntil(
            [&] {
                // The refresh belongs inside the condition: the menu entry changes only when the
                // window reads the state anew, and the tool and the centre may need several rounds
                // to get there.
                QMetaObject::invokeMethod(&window, "CheckChangesForUI");
                return window.Menus()->DisableUpdateCheckAction()->isVisible();
            },
            30000));
        EXPECT_FALSE(window.Menus()->EnableUpdateCheckAction()->isVisible());
    }
    ::unsetenv(platform::kProgramDirVariable);
    EXPECT_EQ(centre.Stop(), 0);
    kyvtest::RemoveTree(offline);
}

#include "IMenuPopups.h"
#include "centrepipes/NotificationRecords.h"

#include <QFile>
#include <QMenu>

#include <fstream>
#include <sstream>

namespace {

// Picks the button of the printer's event submenu whose tooltip is chosen and keeps what the submenu shows.
class EventButton : public IMenuPopups {
public:
    // Stands in for the real popup, so nothing blocks and no mouse is needed. It searches the
    // submenus of the menu it is given and returns the matching entry as if it had been clicked,
    // or null as if the menu had been dismissed.
    QAction* Exec(QMenu* menu, const QPoint&) override {
        QAction* pick = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->menu() != nullptr) {
                title = action->menu()->title();
                for (QAction* sub : action->menu()->actions()) {
                    // A picture entry's text, its name for a screen reader, ends in a tab.
                    const bool picture = sub->text().endsWith(QLatin1Char('\t'));
                    // Gives each entry one readable form: "-" for a separator, the tooltip in
                    // brackets for a picture, else the text. The list is not cleared, so a second
                    // call would add to it.
                    shown << (sub->isSeparator() ? QStringLiteral("-")
                              : picture          ? "[" + sub->toolTip() + "]"
                                                 : sub->text());
                    // A plain text entry cannot be picked even if its tooltip matches; with
                    // several matching pictures the last one wins.
                    pick = picture && sub->toolTip() == choose ? sub : pick;
                }
            }
        }
        return pick;
    }
    // Has to be set before the menu is opened; the other two fields are filled while it is.
    QString choose;
    QString title;
    QStringList shown;
};

} // namespace

TEST(QluiCentreWindow, ARibbonEndInAJobGivesTheEventSubmenuWhoseButtonStartsItsEntry) {
    namespace spl = platform::spooler;
    kyvtest::TempMachineRoot root;
    const std::string delivery = kyvtest::BinDir() + "/kyvdeliver";
    // Checked up front so that a missing delivery program is reported with its path, not as a job
    // that times out much later.
    ASSERT_EQ(access(delivery.c_str(), X_OK), 0) << delivery;
    // Set before the printer and the centre are created, and withdrawn when the test ends, so
    // other tests do not see it.
    kyvtest::ScopedEnv deliveryProgram(spl::kDeliveryProgramVariable, delivery);
    centretest::EmulatedPrinter printer("Quillon UI Ribbon");
    ASSERT_TRUE(printer.Ok()) << printer.Error();
    centretest::CentreService::EnableDebugLog();
    centretest::CentreService centre;
    centre.LinkShippedData();
    ASSERT_TRUE(centre.Start());
    const std::string printerId = centre.WaitForSupervision(printer.Name(), 30000);
    ASSERT_FALSE(printerId.empty()) << centre.DebugLog();

    const std::string program = root.Path() + "/quillonui";
    const fs::path bin = kyvtest::BinDir();
    fs::create_directories(program + "/Ressource");
    for (const char* file : {"QuillonUI.dat", "QluiLng.xml"}) {
        fs::copy(bin / file, program + "/" + file);
    }
    fs::copy(bin / "Ressource" / "QuillonUI", program + "/Ressource/QuillonUI", fs::copy_options::recursive);
    fs::create_directories(program + "/Models/KyvernDuvo");
    fs::copy(bin / "Models" / "KyvernDuvo" / "ribbon_list.xml", program + "/Models/KyvernDuvo/ribbon_list.xml");
    // The event buttons start the button watcher that ships beside the window.
    fs::create_symlink(bin / "ButtonWatch", program + "/ButtonWatch");
    kyvtest::ScopedEnv programDir(platform::kProgramDirVariable, program);
    AppConfigManager config(nullptr, "QuillonUI.dat", "en", "1");
    ASSERT_TRUE(config.Initialize());
    config.SetConfigValue("AppUniqueID", QString::fromStdString(centre.UniqueId()));
    const QString dir = config.GetAppDirPath();
    ResourceManager resources(nullptr, dir, dir + config.GetConfigValue("UIImagePath"),
                              dir + config.GetConfigValue("IcoPath"), dir + config.GetConfigValue("ImagePath"),
                              dir + config.GetConfigValue("MessagePath"), dir + config.GetConfigValue("AppPath"),
                              config.GetConfigValue("IDDefEveImg"), "en", "en", {"ar"});
    ASSERT_TRUE(resources.Initialize());
    TransversalServicesProvider provider(nullptr, &config, &resources);
    ASSERT_TRUE(provider.Initialize());
    EventButton popups;
    // From here on menus go to the local object. It must outlive the window, and the pointer is
    // set back to null before the object goes out of scope.
    SetMenuPopups(&popups);
    {
        MainUIManager window(&provider);
        ASSERT_TRUE(window.Initialize(true));
        window.Show();
        PrinterItemModel& model = *window.GetPrinterModel();
        ASSERT_TRUE(qluitest::WaitUntil([&] { return model.rowCount() == 1; }, 30000)) << centre.DebugLog();
        PrinterItem* item = model.GetItem(model.index(0, 0));
        ASSERT_TRUE(qluitest::WaitUntil([&] { return StatusOf(item).level != -1; }, 30000)) << centre.DebugLog();

        // The flag is set before the job is sent, so the job is sure to meet the used-up ribbon.
        ASSERT_TRUE(printer.Control().SetFlag("ribbon_ended_error", true));
        // The literal is split after "\x1b" because the E and c of "Echo" are hexadecimal digits
        // and would otherwise be read as part of the escape. Size=4 is the length of "card" and
        // has to change with it.
        const std::string text = "\x1b"
                                 "Echo;job\r<HEADER><DOC Duplex=0><DUVO><BINARY Size=4>card</BINARY></DUVO>"
                                 "</DOC><END>\x1b"
                                 "Echo;done\r";
        uint32_t job = 0;
        ASSERT_EQ(spl::SubmitRawJob(printer.Name(), "ribbon.prn", std::vector<uint8_t>(text.begin(), text.end()), &job),
                  platform::kErrorSuccess);
        // The ribbon end's alert (event 221) reaches the row; a printer-busy alert may come first.
        ASSERT_TRUE(qluitest::WaitUntil(
            [&] { return item->GetEvent().present != 0 && item->GetEvent().eventID == 221; }, 30000))
            << centre.DebugLog();
        // A copy, so the three checks below look at one event even if the row receives another
        // meanwhile.
        const PrinterEventInfo event = item->GetEvent();

        EXPECT_EQ(event.applicationID1, 5);
        EXPECT_EQ(event.applicationID2, 2);
        EXPECT_EQ(event.applicationID3, 3);

        // The ribbon is replaced; the person answers the event with its Retry button, whose entry reaches the
        // centre through the button watcher, and the job goes on.
        ASSERT_TRUE(printer.Control().SetFlag("ribbon_ended_error", false));
        // The row is made current and the menu is opened at its centre, so the event submenu is
        // that of this printer.
        window.PrinterView()->setCurrentIndex(model.index(0, 0));
        const QRect row = window.PrinterView()->visualRect(model.index(0, 0));
        popups.choose = "Retry";
        window.Menus()->ShowTreeContextMenu(row.center());
        EXPECT_EQ(popups.title, "The ribbon is used up. Fit a new ribbon.");
        // The order counts as well: the explanation, a separator, then the three buttons from left
        // to right.
        EXPECT_EQ(popups.shown, (QStringList{"Fit a new ribbon and close the cover, then choose Retry to print the "
                                             "card again. Cancel deletes the job.",
                                             "-", "[Close]", "[Retry]", "[Cancel]"}));
        std::string jobMessage;
        // The printed job is the real proof: it can only finish if the chosen button's answer has
        // travelled through the watcher to the centre and on to the waiting job.
        EXPECT_TRUE(centretest::WaitJobPrinted(job, printer.Name(), 60000, &jobMessage)) << jobMessage;
    }
    SetMenuPopups(nullptr);
    EXPECT_EQ(centre.Stop(20000), 0);
}

#include <regex>

TEST(QluiCentreWindow, ADoubleClickInTheProgramStartsThePropertiesOfThePrinter) {
    kyvtest::TempMachineRoot root;
    centretest::EmulatedPrinter printer("Quillon UI Properties");
    ASSERT_TRUE(printer.Ok()) << printer.Error();
    centretest::CentreService centre;
    centre.LinkShippedData();
    ASSERT_TRUE(centre.Start());
    ASSERT_FALSE(centre.WaitForSupervision(printer.Name(), 30000).empty());

    // The program folder: the sample data for this centre, and the recorder as the driver's "DKyvUIP".
    const std::string program = root.Path() + "/quillonui";
    const fs::path bin = kyvtest::BinDir();
    fs::create_directories(program + "/Ressource");
    fs::copy(bin / "QluiLng.xml", program + "/QluiLng.xml");
    fs::copy(bin / "Ressource" / "QuillonUI", program + "/Ressource/QuillonUI", fs::copy_options::recursive);
    fs::create_directories(program + "/Models/KyvernDuvo");
    fs::copy(bin / "Models" / "KyvernDuvo" / "ribbon_list.xml", program + "/Models/KyvernDuvo/ribbon_list.xml");
    {
        // The window runs as a process of its own here, so SetConfigValue cannot reach it. The
        // centre's ID is therefore written into the copy of the settings file before the start.
        std::ifstream in(bin / "QuillonUI.dat", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::ofstream(program + "/QuillonUI.dat", std::ios::binary)
            << std::regex_replace(text.str(), std::regex("(<Data name=\"AppUniqueID\">\\s*<Value>)[^<]*(</Value>)"),
                                  "$1" + centre.UniqueId() + "$2");
    }
    // The recorder takes the name of the program that a double click starts, so the test sees the
    // command line without opening the real properties.
    fs::copy(kyvtest::TestPath("KYV_RECORDER"), program + "/DKyvUIP");
    const std::string record = root.Path() + "/record";
    const std::string boxes = root.Path() + "/boxes.txt";
    // The window's process gets the program folder, a platform plugin that needs no display, the
    // recorder's output file, and a preloaded library that makes the double click from inside, as
    // the test cannot reach the widgets.
    std::map<std::string, std::string> env{{platform::kProgramDirVariable, program},
                                           {"KYV_SCRIPTED_BOXES", boxes},
                                           {"QT_QPA_PLATFORM", "offscreen"},
                                           {"KYV_RECORD_FILE", record},
                                           {"LD_PRELOAD", kyvtest::TestPath("KYV_DOUBLE_CLICK")}};
#if defined(__SANITIZE_ADDRESS__)
    env["ASAN_OPTIONS"] = "verify_asan_link_order=0"; // the clicking library is preloaded before the runtime
#endif
    const std::string ui = bin / "QuillonUI";
    {
        kyvtest::ChildProcess window(ui, {ui}, env);
        // The existence of the file is enough to wait for: the recorder writes under a temporary
        // name and renames it at the end, so a record that can be seen is complete.
        ASSERT_TRUE(qluitest::WaitUntil([&] { return fs::exists(record); }, 30000)) << centre.DebugLog();
        // Argument zero shows that the program was taken from the window's own folder, and the
        // others that the row's printer was handed over.
        EXPECT_EQ(qluitest::ReadRecord(record),
                  (std::vector<std::string>{program + "/DKyvUIP", "/PRNNAME=" + printer.Name(),
                                            "/SERVICEFILENAME=DKyvUIPServicesSupervised.xml"}));
        // Starting the properties must not end the window; it is still running when the record has
        // been read.
        EXPECT_TRUE(window.Running());
    }
    EXPECT_FALSE(fs::exists(boxes));
    EXPECT_EQ(centre.Stop(20000), 0);
}
