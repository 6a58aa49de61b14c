// The printer selector against printers made in a private spooler.
#include "ChildProcess.h"
#include "HostTestSupport.h"
#include "IPrinterItemManager.h"
#include "PrinterSelectorUIManager.h"
#include "../../Host/TransversalServicesProvider.h"
#include "UiTestSupport.h"
#include "../../Host/WaitDialogFactory.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// Lets a QVariant carry the pointer, which value<IPrinterItemManager*>() needs to read a spied
// signal's argument. The macro specialises a template of the global namespace, so it has to stand
// outside the anonymous one.
Q_DECLARE_METATYPE(IPrinterItemManager*)

namespace {

const QString kDriver = QStringLiteral("Kyvern Duvo Card Printer");

// A failing ASSERT leaves only this helper and not the SetUp that called it. The failure is still
// recorded, with the tool's output as its message.
void Spool(const std::vector<std::string>& args) {
    std::string out;
    ASSERT_EQ(0, kyvtest::RunProgram(kyvtest::BinDir() + "/kyvspool", args, 20000, &out)) << out;
}

// Every test starts from the same spooler: five printers, four ports and three drivers, chosen so
// that each listing rule has a printer that meets it and one that does not. root_ is a member and
// thus exists before SetUp runs the spooler tool, and context_ goes before the tables and the
// logger it points to.
class PrinterSelectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        qRegisterMetaType<IPrinterItemManager*>();
        ASSERT_TRUE(folder_.isValid());
        config_.appDir = folder_.path() + QLatin1Char('/');
        // The model folder really exists, so an empty full model path in a test comes from the
        // driver entry and not from a missing folder.
        QDir().mkpath(folder_.path() + QStringLiteral("/Models/KyvernDuvo"));
        // Entries 1 and 3 name the same driver with different type ids, to show which one wins.
        // Entry 2 has no settings file. Entry 4 should match no printer, because driver names are
        // compared with their case.
        config_.config = {{"NbDriver", "4"},
                          {"Driver_Type_1", kDriver},
                          {"Driver_ModelPath_1", "Models/"},
                          {"Driver_ModelFileName_1", "KyvernDuvo"},
                          {"Driver_SettingsFileName_1", "Settings.xml"},
                          {"Driver_RibbonFileName_1", "Ribbons.xml"},
                          {"Driver_TypeID_1", "7"},
                          {"Driver_Type_2", "Kyvern Other"},
                          {"Driver_ModelPath_2", "Models/"},
                          {"Driver_ModelFileName_2", "KyvernDuvo"},
                          {"Driver_TypeID_2", "8"},
                          {"Driver_Type_3", kDriver},
                          {"Driver_TypeID_3", "9"},
                          // Differs from a spooler driver only by case.
                          {"Driver_Type_4", "Kyvern THIRD"}};
        resources_.images["40"] = folder_.path() + QStringLiteral("/refresh.png");
        // The icon is one plain green, which a later test counts in a screenshot to see that the
        // button was drawn.
        uitest::WriteShapeImage(resources_.images["40"], 16, 16, QColor(0, 140, 0));
        resources_.texts["41"] = QStringLiteral("Select a printer");
        resources_.texts["42"] = QStringLiteral("Refresh the list");
        context_ = std::make_unique<TransversalServicesProvider>(&logger_, &config_, &resources_);
        ASSERT_TRUE(context_->Initialize());

        // Drivers and ports are added before the printers, which refer to both by name.
        for (const char* driver : {"Kyvern Duvo Card Printer", "Kyvern Other", "Kyvern Third"}) {
            Spool({"driver", "add", driver});
        }
        Spool({"port", "add", "FILE:", "--monitor", "Local Port", "--address", "file"});
        Spool({"port", "add", "USB001", "--monitor", "USB Monitor", "--address", "usb1"});
        // It has the same monitor as "USB001" but a lower-case name. The restricted list leaves
        // its printer out, so the monitor alone does not admit a port.
        Spool({"port", "add", "usb002", "--monitor", "USB Monitor", "--address", "usb2"});
        Spool({"port", "add", "IP_10.0.0.9", "--monitor", "TCPMON.DLL", "--address", "10.0.0.9"});
        // Added out of name order: the selector sorts.
        Spool({"printer", "add", "card A", "--driver", "Kyvern Duvo Card Printer", "--port", "FILE:"});
        Spool({"printer", "add", "Duvo USB", "--driver", "Kyvern Duvo Card Printer", "--port", "USB001"});
        Spool({"printer", "add", "Duvo lower usb", "--driver", "Kyvern Duvo Card Printer", "--port", "usb002"});
        Spool({"printer", "add", "Duvo Net", "--driver", "Kyvern Other", "--port", "IP_10.0.0.9"});
        Spool({"printer", "add", "Duvo case", "--driver", "Kyvern Third", "--port", "USB001"});
    }

    std::unique_ptr<PrinterSelectorUIManager> MakeSelector(const QStringList& names, const QStringList& values) {
        return std::unique_ptr<PrinterSelectorUIManager>(static_cast<PrinterSelectorUIManager*>(
            BuildPrinterSelectorUIManager(context_.get(), names, values).release()));
    }
    std::unique_ptr<PrinterSelectorUIManager> MakeReadySelector() {
        auto selector = MakeSelector({"PrnSelBtnImageID", "PrnSelTextID1", "PrnSelTextID2", "PrnSelMinWidth"},
                                     {"40", "41", "42", "150"});
        // EXPECT is used because ASSERT cannot return from a function that has a result. The
        // values "40" to "42" are the keys under which SetUp stored the image and the texts.
        EXPECT_TRUE(selector->Initialize());
        return selector;
    }
    static QStringList Entries(QComboBox* box) {
        QStringList entries;
        for (int i = 0; i < box->count(); ++i) {
            entries.append(box->itemText(i));
        }
        return entries;
    }

    kyvtest::TempMachineRoot root_;
    QTemporaryDir folder_;
    uitest::TableConfig config_;
    uitest::TableResources resources_;
    hosttest::RecordingLogger logger_;
    std::unique_ptr<TransversalServicesProvider> context_;
};

TEST_F(PrinterSelectorTest, ListsTheConfiguredDriversPrintersByPortRule) {
    struct Case {
        const char* what;
        bool hasKey;
        QString value;
        QStringList expected;
    };
    // The order in the lists is by character code: upper case sorts before lower case, so "Duvo
    // USB" precedes "Duvo lower usb" and "card A" comes last. "Duvo case" is in none of them,
    // since "Kyvern Third" is not "Kyvern THIRD". With "0", the printers on "FILE:" and "usb002"
    // drop out.
    const Case cases[] = {
        {"no key: every port", false, "", {"", "Duvo Net", "Duvo USB", "Duvo lower usb", "card A"}},
        {"\"1\": every port", true, "1", {"", "Duvo Net", "Duvo USB", "Duvo lower usb", "card A"}},
        {"\"0\": USB and TCP monitor ports", true, "0", {"", "Duvo Net", "Duvo USB"}},
    };
    for (const Case& c : cases) {
        // The table outlives the loop's rounds, so the key left by the previous case is removed
        // first.
        config_.config.remove("EnableAllPrnPort");
        if (c.hasKey) {
            config_.config["EnableAllPrnPort"] = c.value;
        }
        auto selector = MakeReadySelector();
        // The spy is attached before LoadUI, because loading itself announces the choice. With an
        // empty name that is one signal carrying a null printer.
        QSignalSpy spy(selector.get(), &IPrinterSelectorUIManager::SignalChangePrinter);
        ASSERT_TRUE(selector->LoadUI(QString()));
        EXPECT_EQ(c.expected, Entries(selector->ComboBox())) << c.what;
        EXPECT_EQ(0, selector->ComboBox()->currentIndex()) << c.what;
        ASSERT_EQ(1, spy.count()) << c.what;
        EXPECT_EQ(nullptr, spy.at(0).at(0).value<IPrinterItemManager*>());
    }
}

TEST_F(PrinterSelectorTest, TheNamedPrinterIsChosenWithItsDriverEntry) {
    auto selector = MakeReadySelector();
    IPrinterItemManager* announced = nullptr;
    int announcements = 0;
    QObject::connect(selector.get(), &IPrinterSelectorUIManager::SignalChangePrinter, [&](IPrinterItemManager* item) {
        announced = item;
        ++announcements;
    });
    ASSERT_TRUE(selector->LoadUI(QStringLiteral("Duvo USB")));
    // Index 0 is the placeholder and 1 is "Duvo Net", so "Duvo USB" stands at 2.
    EXPECT_EQ(2, selector->ComboBox()->currentIndex());
    ASSERT_NE(nullptr, announced);
    EXPECT_EQ("Duvo USB", announced->GetPrinterName());
    // Entry 1 and entry 3 share the driver name: the lower index gives the files.
    EXPECT_EQ("Models/", announced->GetModelPath());
    EXPECT_EQ("KyvernDuvo", announced->GetModelFileName());
    EXPECT_EQ("Settings.xml", announced->GetSettingsFileName());
    EXPECT_EQ("Ribbons.xml", announced->GetRibbonFileName());
    EXPECT_EQ("7", announced->GetDriverTypeID());
    // The path is made of three parts: the application folder with its closing '/', "Models/" and
    // "KyvernDuvo".
    EXPECT_EQ(config_.appDir + "Models/KyvernDuvo", announced->GetFullModelPath());

    // The user picks "Duvo Net": entry 2 has no settings file, so no full model path though the folder exists.
    QTest::qWait(0);
    // Emitting the signal stands for the user's pick, as the selector reacts to activated. The
    // box's own current index does not move by this.
    emit selector->ComboBox()->activated(1);
    ASSERT_NE(nullptr, announced);
    EXPECT_EQ("Duvo Net", announced->GetPrinterName());
    EXPECT_EQ("8", announced->GetDriverTypeID());
    EXPECT_EQ("", announced->GetFullModelPath());
    emit selector->ComboBox()->activated(0);
    EXPECT_EQ(nullptr, announced);

    selector->OnTranslateUI();
    EXPECT_EQ("Select a printer", selector->ComboBox()->itemText(0));
    // The current index is still 2, since the two emitted signals above did not change it, so the
    // tooltip names "Duvo USB" although no printer was announced last.
    EXPECT_EQ("Duvo USB", selector->ComboBox()->toolTip());
    EXPECT_EQ("Refresh the list", selector->RefreshButton()->toolTip());
    EXPECT_EQ("Refresh the list", selector->RefreshButton()->accessibleName());
    selector->GetWidget()->resize(200, 24);
    selector->GetWidget()->show();
    const QImage shot = uitest::Screenshot(selector->GetWidget(), QStringLiteral("printer_selector"));
    EXPECT_EQ(QSize(200, 24), shot.size());
    // Pixels within a tolerance of 30 are counted, and a low bound of 20 allows for scaling and
    // smoothing of the icon.
    EXPECT_GT(uitest::CountColour(shot, QColor(0, 140, 0), 30), 20); // the refresh icon

    // Refresh: the placeholder, and two announcements of no printer.
    announcements = 0;
    QTest::mouseClick(selector->RefreshButton(), Qt::LeftButton);
    EXPECT_EQ(2, announcements);
    EXPECT_EQ(nullptr, announced);
    EXPECT_EQ(0, selector->ComboBox()->currentIndex());
    // The placeholder and the four printers of the configured drivers, read again from the
    // spooler.
    EXPECT_EQ(5, selector->ComboBox()->count());

    // Reset: only an empty placeholder, nothing announced.
    announcements = 0;
    selector->ResetUI();
    // The placeholder loses its translated text too: one entry remains, and it is empty.
    EXPECT_EQ(QStringList{""}, Entries(selector->ComboBox()));
    EXPECT_EQ(0, announcements);
    emit selector->ComboBox()->activated(0);
    EXPECT_EQ(0, announcements); // the list's connection went with its entries

    selector->OnChangeMainUIState(false);
    EXPECT_FALSE(selector->ComboBox()->isEnabled());
    EXPECT_FALSE(selector->RefreshButton()->isEnabled());
    selector->OnChangeMainUIState(true);
    EXPECT_TRUE(selector->ComboBox()->isEnabled());
}

TEST_F(PrinterSelectorTest, NothingChangesWhileAnOperationRunsBehindTheWaitDialog) {
    std::unique_ptr<IWaitDialogHelperManager> wait =
        FactoryWaitDialogHelperManager::Build(&logger_, &resources_, {}, {}, nullptr);
    ASSERT_TRUE(wait->Initialize());
    // Registered under this name, the dialog can be reached through the context. The context
    // outlives the local dialog, so the test unregisters it before it returns.
    ASSERT_TRUE(context_->RegisterHelper("WaitDialogHelper", wait.get()));
    auto selector = MakeReadySelector();
    ASSERT_TRUE(selector->LoadUI(QStringLiteral("Duvo USB")));
    // The pointers are kept to compare them later: equal ones show that the items were left in
    // place and not rebuilt as identical copies.
    const QList<IPrinterItemManager*> items = selector->Items();
    QSignalSpy spy(selector.get(), &IPrinterSelectorUIManager::SignalChangePrinter);

    // Programmatic paths, which no input filter stops: each is refused and the items stay.
    wait->Show();
    EXPECT_FALSE(selector->LoadUI(QString()));
    selector->ResetUI();
    selector->OnRefreshPrintersPushButtonClicked();
    // This really moves the box to "Duvo Net", unlike the emitted signal after it. The refusal
    // therefore has to set the index back to 2, or the box would show a printer that was never
    // announced.
    selector->ComboBox()->setCurrentIndex(1);
    emit selector->ComboBox()->activated(1);
    EXPECT_EQ(0, spy.count());
    EXPECT_EQ(items, selector->Items());
    EXPECT_EQ(2, selector->ComboBox()->currentIndex()); // back to the printer announced
    EXPECT_EQ(5, selector->ComboBox()->count());
    EXPECT_TRUE(logger_.Has("[WARNING] [PrinterSelectorUIManager] [LoadUI] [busy] {PrinterSelectorUIManager::LoadUI}"));

    wait->Hide();
    emit selector->ComboBox()->activated(1);
    ASSERT_EQ(1, spy.count());
    // Box index 1 is item 0, because the placeholder has no item of its own.
    EXPECT_EQ(items.at(0), spy.at(0).at(0).value<IPrinterItemManager*>());
    selector->OnRefreshPrintersPushButtonClicked();
    // One signal from the pick and two from the refresh, which announces no printer twice.
    EXPECT_EQ(3, spy.count());
    context_->UnregisterHelper("WaitDialogHelper");
}

TEST_F(PrinterSelectorTest, ParametersAndTwoPhaseRules) {
    struct Case {
        const char* what;
        QStringList names;
        QStringList values;
    };
    // Each case breaks one requirement: an image id of 0, a missing second text, or a name whose
    // first letter has the wrong case. The minimum width is missing from all of them without being
    // the reason, as it is optional.
    const Case failing[] = {
        {"no parameters", {}, {}},
        {"image 0", {"PrnSelBtnImageID", "PrnSelTextID1", "PrnSelTextID2"}, {"0", "41", "42"}},
        {"no text 2", {"PrnSelBtnImageID", "PrnSelTextID1"}, {"40", "41"}},
        {"names are exact", {"prnSelBtnImageID", "PrnSelTextID1", "PrnSelTextID2"}, {"40", "41", "42"}},
    };
    for (const Case& c : failing) {
        auto selector = MakeSelector(c.names, c.values);
        EXPECT_FALSE(selector->Initialize()) << c.what;
        // A failed Initialize leaves no widget behind, and LoadUI then refuses instead of working
        // on a half-built selector.
        EXPECT_EQ(nullptr, selector->GetWidget()) << c.what;
        EXPECT_FALSE(selector->LoadUI(QString())) << c.what;
    }
    EXPECT_TRUE(logger_.Has("[ERROR  ] [PrinterSelectorUIManager] [LoadUI] [fail] {PrinterSelectorUIManager::LoadUI}"));

    auto selector =
        MakeSelector({"PrnSelBtnImageID", "PrnSelTextID1", "PrnSelTextID2", "PrnSelMinWidth", "PrnSelMinWidth"},
                     {"40", "41", "42", "abc", "300"});
    ASSERT_TRUE(selector->Initialize());
    QWidget* widget = selector->GetWidget();
    // A second Initialize succeeds without building anything: the widget pointer stays the same,
    // so a parent that already holds it is not left with a stale one.
    EXPECT_TRUE(selector->Initialize());
    EXPECT_EQ(widget, selector->GetWidget());
    // "abc" is not a number and gives a width of 0; the later "300" is not used in its place.
    EXPECT_EQ(QSize(0, 22), selector->ComboBox()->minimumSize()); // the first "PrnSelMinWidth" counts
    EXPECT_EQ(QSize(24, 24), selector->RefreshButton()->maximumSize());

    // No driver entries: only the placeholder, and no printer announced.
    config_.config.remove("NbDriver");
    QSignalSpy spy(selector.get(), &IPrinterSelectorUIManager::SignalChangePrinter);
    // The printer exists in the spooler, but without driver entries none is listed. An unknown
    // name is no failure: LoadUI succeeds and announces a null printer.
    EXPECT_TRUE(selector->LoadUI(QStringLiteral("Duvo USB")));
    EXPECT_EQ(1, selector->ComboBox()->count());
    ASSERT_EQ(1, spy.count());
    EXPECT_EQ(nullptr, spy.at(0).at(0).value<IPrinterItemManager*>());
}

} // namespace
