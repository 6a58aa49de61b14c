// The smart-card test wizard through the real PC/SC stack: pcscd with the vpcd driver (two readers), the
// emulator's printer whose stations put its virtual cards into those readers.
#include "SpoolerPrinter.h"
#include "WizardDriver.h"

#include "PcscStack.h"
#include "SmartDuvoPages.h"
#include "WizardContext.h"
#include "WizardSleep.h"

#include "PageShots.h"

#include <platform/SystemFunctions.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <deque>
#include <mutex>

namespace {

// The fixture joins three parts: pcscd with two virtual readers, an emulated printer that puts its
// cards into them, and the wizard's frame driven by clicks. The sleeper is where they meet: when
// the wizard pauses after a move or an eject, it blocks until the daemon reports the reader state
// that the card list predicts.
class WzSmartDuvoTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string reason = PcscStack::SkipReason();
        if (!reason.empty()) {
            GTEST_SKIP() << reason;
        }
        WizardApp();
        // The daemon starts before the emulator because its Start() picks the ports that the
        // --card-station arguments carry: station 0 goes to P and station 1 to P + 1, the ports of
        // the first and second reader.
        ASSERT_TRUE(pcsc_.Start());
        kyvemu::EmulatorProcessOptions options;
        const std::string host = "127.0.0.1:";
        options.extraArgs = {"--card-station", "0=" + host + std::to_string(pcsc_.Port()), "--card-station",
                             "1=" + host + std::to_string(pcsc_.Port() + 1)};
        emulator_ = std::make_unique<kyvemu::EmulatorProcess>(options);
        ASSERT_TRUE(emulator_->Start()) << emulator_->LastError();
        ASSERT_TRUE(control_.Connect(emulator_->ControlPath()));
        ASSERT_TRUE(control_.SetFlag("card_inside", true)); // a card waits in the printer
        ASSERT_EQ(kyvtest::AddTcpPrinter("Duvo", emulator_->Address()), 0u);
        wizard::SetDialogRunner(&dialogs_);
        wizard::SetMessageBoxes(&dialogs_);
        // The wizard's pauses after a move into a station and after an eject give the PC/SC service the time
        // to see the reader's new state: waited here until it does (in the runs whose reader the test chose),
        // the others not at all.
        wizard::SetSleeper([this](int ms) {
            if (reader_.empty()) {
                return;
            }
            if (ms == kAfterMoveMs) {
                // NextCardAnswers takes one entry per move, so it is called once here and its
                // result kept. A silent card is expected to leave the reader empty as far as the
                // daemon can tell.
                const bool answering = NextCardAnswers();
                EXPECT_TRUE(PcscStack::WaitCard(reader_, answering, 10000)) << answering;
            } else if (ms == kAfterEjectMs) {
                EXPECT_TRUE(PcscStack::WaitCard(reader_, false, 10000));
            }
        });
        appPath_ = QString::fromStdString(kyvtest::BinDir()) + "/";
        ASSERT_TRUE(wizard::LoadDataFile(appPath_ + "wizsmartcardtest.dat", settings_));
    }
    void TearDown() override {
        // The frame goes first, while the dialogs, the sleeper and the settings it was given are
        // still in place. UnhideAll also covers a test that ended between hiding an entry point
        // and restoring it.
        frame_.reset();
        wizard::SetDialogRunner(nullptr);
        wizard::SetMessageBoxes(nullptr);
        wizard::SetSleeper({});
        platform::UnhideAll();
    }
    // With prnname given the wizard has six pages; with an empty list it has seven and begins with
    // the printer selection. A second call replaces the frame, which lets one test make several
    // runs.
    bool Start(const QStringList& arguments = {"prnname=Duvo"}) {
        frame_ = std::make_unique<wizard::MainWizardFrameUI>(nullptr, QStringList{"WizSmartDuvoTest"} + arguments,
                                                             appPath_, &settings_);
        frame_->SetPageCounts(7, 6);
        if (!frame_->Initialize()) {
            return false;
        }
        frame_->show();
        return true;
    }
    void Next() { QTest::mouseClick(frame_->NextButton(), Qt::LeftButton); }
    int Index() const { return frame_->CurrentIndex(); }
    template <typename View> View* CurrentView() const {
        return qobject_cast<View*>(frame_->PageStack()->currentWidget());
    }
    // From the start to the test page with the reader, the station and the mode chosen.
    void ToTest(const QString& reader, int station, int mode) {
        ASSERT_TRUE(Start());
        Next();
        ASSERT_EQ(Index(), 1);
        auto* readers = CurrentView<wizard::Page2UI>();
        ASSERT_NE(readers, nullptr);
        reader_ = reader.toStdString();
        const int index = readers->ReaderComboBox()->findText(reader);
        // Index 0 is the placeholder and findText gives -1 for a missing reader, so an index above
        // 0 means a real entry.
        ASSERT_GT(index, 0);
        readers->ReaderComboBox()->setCurrentIndex(index);
        // Setting the index from code does not emit the combo's activated signal, so the handler
        // is called directly.
        readers->PrinterComboBoxIndexChanged(index);
        Next();
        ASSERT_EQ(Index(), 2);
        CurrentView<wizard::Page3UI>()->Group()->button(station)->click();
        Next();
        ASSERT_EQ(Index(), 3);
        CurrentView<wizard::Page4UI>()->Group()->button(mode)->click();
        {
            std::lock_guard<std::mutex> lock(cardsMutex_);
            // A new run begins with no card held in the station. Mode 1 tests one card repeatedly,
            // and for it NextCardAnswers repeats its first answer.
            kept_ = false;
            sameCard_ = mode == 1;
        }
        // Emptied last, so that Commands() holds the run's commands and nothing from the pages
        // before it.
        control_.ClearJournal();
    }
    // The journal's command entries without "Pem;2" and "Pem;0", so that a test can compare the
    // exact list of card moves.
    std::vector<std::string> Commands() {
        std::vector<kyvemu::EmulatorJournalEntry> entries;
        control_.Journal(&entries);
        std::vector<std::string> texts;
        for (const auto& e : entries) {
            if (e.kind == "command" && e.text != "Pem;2" && e.text != "Pem;0") {
                texts.push_back(e.text);
            }
        }
        return texts;
    }
    int Count(const std::string& text) {
        const auto texts = Commands();
        return static_cast<int>(std::count(texts.begin(), texts.end(), text));
    }
    // The same list goes to cards_, which predicts, and to the emulator's feeder, which acts; if
    // the two differ, the sleeper waits for the wrong state. {true, false} becomes
    // "cards":[true,false].
    bool SetCards(const std::vector<bool>& cards) {
        {
            std::lock_guard<std::mutex> lock(cardsMutex_);
            cards_.assign(cards.begin(), cards.end());
        }
        std::string list;
        for (bool c : cards) {
            list += std::string(list.empty() ? "" : ",") + (c ? "true" : "false");
        }
        std::string answer;
        return control_.Request("{\"op\":\"set_cards\",\"cards\":[" + list + "]}", &answer);
    }
    std::vector<int> Events(const QString& kind) const {
        std::vector<int> ids;
        for (const auto& e : dialogs_.shown) {
            if (e.kind == kind) {
                ids.push_back(e.eventId);
            }
        }
        return ids;
    }

    // Whether the card that goes into the station next answers, as the printer's feeder gives them (an
    // empty list: every card answers). A card kept in the station by "Sib" comes back as it was.
    bool NextCardAnswers() {
        // Trace for {true, false} with a new card each time: the first call pops true, the second
        // pops false, and after that the empty list means true. With sameCard_ the first call sets
        // kept_, and later calls return keptAnswers_ without taking from the list.
        std::lock_guard<std::mutex> lock(cardsMutex_);
        if (kept_) {
            return keptAnswers_;
        }
        keptAnswers_ = cards_.empty() || cards_.front();
        if (!cards_.empty()) {
            cards_.pop_front();
        }
        kept_ = sameCard_;
        return keptAnswers_;
    }

    static constexpr int kAfterMoveMs = 500;
    static constexpr int kAfterEjectMs = 1500;

    // Members are destroyed in reverse order: the frame before settings_ and dialogs_, the
    // emulator before the pcscd its cards connect to, and the temporary root last.
    kyvtest::TempMachineRoot root_;
    PcscStack pcsc_;
    std::mutex cardsMutex_;
    std::deque<bool> cards_;
    bool sameCard_ = false; // the run tests one card again and again
    bool kept_ = false;
    bool keptAnswers_ = true;
    std::string reader_;
    std::unique_ptr<kyvemu::EmulatorProcess> emulator_;
    kyvemu::EmulatorControl control_;
    ScriptedDialogs dialogs_;
    QString appPath_;
    wizard::SettingsMap settings_;
    std::unique_ptr<wizard::MainWizardFrameUI> frame_;
};

TEST_F(WzSmartDuvoTest, ReadersInOrderAndTheChoice) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(frame_->PageCount(), 6);
    Next();
    ASSERT_EQ(Index(), 1);
    auto* view = CurrentView<wizard::Page2UI>();
    QComboBox* combo = view->ReaderComboBox();
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), "<Select a reader>");
    EXPECT_EQ(combo->itemText(1), "Virtual PCD 00 00");
    EXPECT_EQ(combo->itemText(2), "Virtual PCD 00 01");
    EXPECT_FALSE(frame_->NextButton()->isEnabled());
    view->PrinterComboBoxIndexChanged(2);
    EXPECT_EQ(frame_->Context().readerName, "Virtual PCD 00 01");
    EXPECT_TRUE(frame_->NextButton()->isEnabled());
    view->PrinterComboBoxIndexChanged(0);
    EXPECT_TRUE(frame_->Context().readerName.isEmpty());
    EXPECT_FALSE(frame_->NextButton()->isEnabled());
    // Without the service: the placeholder only.
    pcsc_.Stop();
    view->ManageRefreshPushButton();
    EXPECT_EQ(combo->count(), 1);
    EXPECT_FALSE(frame_->NextButton()->isEnabled());
}

// Station 0 and mode 0, for a card that answers and one that does not. Both runs reach the result
// page at index 4 with the same two commands; the difference shows at the next click, which goes
// on to index 5 or reports error 6 and hides the window.
TEST_F(WzSmartDuvoTest, OneCardAnsweringAndSilent) {
    for (const bool answering : {true, false}) {
        dialogs_.shown.clear();
        ASSERT_TRUE(SetCards({answering}));
        ToTest("Virtual PCD 00 00", 0, 0);
        Next();
        ASSERT_EQ(Index(), 4) << answering;
        EXPECT_EQ(frame_->Context().passCount, answering ? 1 : 0);
        EXPECT_EQ(frame_->Context().failCount, answering ? 0 : 1);
        EXPECT_EQ(CurrentView<wizard::Page5UI>()->PassField()->text(), answering ? "1" : "0");
        EXPECT_EQ(Commands(), (std::vector<std::string>{"Sis", "Sce"}));
        Next();
        if (answering) {
            EXPECT_EQ(Index(), 5);
            EXPECT_TRUE(dialogs_.shown.empty());
        } else {
            EXPECT_EQ(Events("ERROR"), std::vector<int>{6});
            EXPECT_FALSE(frame_->isVisible());
        }
    }
}

// Ten different cards, the fourth silent: 9 pass and 1 fails, yet the run goes on to the end, with
// one move and one eject for each of the ten.
TEST_F(WzSmartDuvoTest, TenCardsOneSilent) {
    ASSERT_TRUE(SetCards({true, true, true, false, true, true, true, true, true, true}));
    ToTest("Virtual PCD 00 00", 0, 2);
    Next();
    ASSERT_EQ(Index(), 4);
    EXPECT_EQ(frame_->Context().passCount, 9);
    EXPECT_EQ(frame_->Context().failCount, 1);
    EXPECT_EQ(Count("Sis"), 10);
    EXPECT_EQ(Count("Sce"), 10);
    Next();
    EXPECT_EQ(Events("ERROR"), std::vector<int>{6});
}

// One card in station 1 ten times: ten "Sic" moves, nine "Sib" between them and a single "Se"
// after the last, since 10 tests have 9 gaps. No card list is set, so the card answers each time.
TEST_F(WzSmartDuvoTest, SameCardTenTimesInTheSecondStation) {
    ToTest("Virtual PCD 00 01", 1, 1);
    Next();
    ASSERT_EQ(Index(), 4);
    EXPECT_EQ(frame_->Context().passCount, 10);
    EXPECT_EQ(Count("Sic"), 10);
    EXPECT_EQ(Count("Sis"), 0);
    EXPECT_EQ(Count("Sib"), 9);
    EXPECT_EQ(Count("Se"), 1);
    EXPECT_EQ(Commands().back(), "Se");
}

TEST_F(WzSmartDuvoTest, RefusalsAndAMissingEntry) {
    // "ERROR CDE" to the move: one recovery eject, error 5.
    ASSERT_TRUE(control_.SetReply("Sis", "ERROR CDE"));
    ToTest("Virtual PCD 00 00", 0, 0);
    Next();
    EXPECT_EQ(Events("ERROR"), std::vector<int>{5});
    EXPECT_EQ(Commands(), (std::vector<std::string>{"Sis", "Sce"}));
    ASSERT_TRUE(control_.ClearReply("Sis"));
    // A PC/SC entry point missing when the run needs it: error 5 after the recovery eject.
    dialogs_.shown.clear();
    ToTest("Virtual PCD 00 00", 0, 0);
    // Hidden after ToTest, so that the reader list is filled with the library complete and the gap
    // appears in the run itself.
    platform::HideSystemFunction("winscard.dll", "SCardEndTransaction");
    Next();
    EXPECT_EQ(Events("ERROR"), std::vector<int>{5});
    EXPECT_EQ(Commands(), (std::vector<std::string>{"Sis", "Sce"}));
    platform::UnhideAll();
    // No card in the printer: the warning before the run, declined: no error, the page stays.
    dialogs_.shown.clear();
    ASSERT_TRUE(control_.SetFlag("card_inside", false));
    ToTest("Virtual PCD 00 00", 0, 0);
    Next();
    EXPECT_EQ(Events("WARNING"), std::vector<int>{8});
    EXPECT_TRUE(Events("ERROR").empty());
    EXPECT_EQ(Index(), 3);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(WzSmartDuvoTest, ScreenshotsOfEveryPageBothDirections) {
    ShootEveryPage(
        7,
        [&] {
            if (!Start({})) {
                return false;
            }
            auto* page = static_cast<wizard::Page0K*>(frame_->Pages()[0].page);
            QComboBox* printers = page->View()->PrinterComboBox();
            printers->setCurrentIndex(printers->findText("Duvo"));
            page->View()->PrinterComboBoxIndexChanged(printers->findText("Duvo"));
            return true;
        },
        [&] { return frame_.get(); },
        [&] {
            // Index 1 is the first real reader; while the placeholder is chosen, Next stays
            // disabled on this page.
            if (auto* readers = CurrentView<wizard::Page2UI>()) {
                readers->ReaderComboBox()->setCurrentIndex(1);
                readers->PrinterComboBoxIndexChanged(1);
            }
            Next();
        });
}

} // namespace
