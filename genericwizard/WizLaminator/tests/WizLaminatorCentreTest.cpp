// The lamination wizard with the centre service running ("QuillonSvc -csl"): the card loop through the broker.
#include "WizardDriver.h"

#include "DebugLogger.h"
#include "QLComGlobal.h"
#include "QLSCommLayer.h"
#include "WizardSleep.h"
#include "process_support/CentreProcess.h"

#include <chrono>
#include <iostream>

namespace {

class WzLaminatorCentre : public ::testing::Test {
protected:
    void SetUp() override {
        WizardApp();
        printer_ = std::make_unique<centretest::EmulatedPrinter>("Duvo Centre");
        ASSERT_TRUE(printer_->Ok()) << printer_->Error();
        ASSERT_TRUE(printer_->Control().SetFlag("no_ribbon", true));
        // A laminator in controlled mode.
        ASSERT_TRUE(printer_->Control().SetFlag("laminator", true));
        ASSERT_TRUE(printer_->Control().SetFlag("controlled_mode", true));
        centre_ = std::make_unique<centretest::CentreService>();
        centretest::CentreService::EnableDebugLog();
        centre_->LinkShippedData();
        ASSERT_TRUE(centre_->Start());
        id_ = centre_->WaitForSupervision(printer_->Name(), 15000);
        ASSERT_NE(id_, "");
        // The centre offers the printer once its status manager has taken it over.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (wizard::QLComGlobal(nullptr).IsServiceAvailable(QString::fromStdString(printer_->Name())) != 1) {
            ASSERT_LT(std::chrono::steady_clock::now(), until) << centre_->DebugLog();
            QTest::qWait(100);
        }
        // ... and once its own first reads let the printer's session go.
        for (;;) {
            wizard::QLSCommLayer layer(nullptr, "", 1, 0, 0, 0, 0);
            if (layer.Open(QString::fromStdString(printer_->Name()))) {
                layer.Close();
                break;
            }
            ASSERT_LT(std::chrono::steady_clock::now(), until) << centre_->DebugLog();
            QTest::qWait(100);
        }
        wizard::SetSleeper([](int) {});
        wizard::SetDialogRunner(&dialogs_);
        wizard::SetMessageBoxes(&dialogs_);
        appPath_ = QString::fromStdString(kyvtest::BinDir()) + "/";
        ASSERT_TRUE(wizard::LoadDataFile(appPath_ + "wizlaminator.dat", settings_));
    }
    void TearDown() override {
        frame_.reset();
        wizard::SetSleeper({});
        wizard::SetDialogRunner(nullptr);
        wizard::SetMessageBoxes(nullptr);
        if (centre_) {
            centre_->Stop();
        }
    }
    bool Start() {
        logger_.Enable();
        frame_ = std::make_unique<wizard::MainWizardFrameUI>(
            &logger_, QStringList{"WizLaminator", "prnname=" + QString::fromStdString(printer_->Name())}, appPath_,
            &settings_);
        frame_->SetPageCounts(4, 3);
        if (!frame_->Initialize()) {
            return false;
        }
        frame_->show();
        return true;
    }
    std::vector<std::string> Commands() {
        std::vector<kyvemu::EmulatorJournalEntry> entries;
        printer_->Control().Journal(&entries);
        std::vector<std::string> texts;
        for (const auto& e : entries) {
            if (e.kind == "command") {
                texts.push_back(e.text);
            }
        }
        return texts;
    }
    // Waits until the centre has finished its own exchanges with the printer (it reads the status after every
    // client session): nothing new in the printer's journal for 400 ms, as a user who reads the page first.
    void WaitPrinterIdle() {
        uint64_t seen = UINT64_MAX;
        for (int i = 0; i < 10; ++i) {
            std::vector<kyvemu::EmulatorJournalEntry> entries;
            uint64_t next = 0;
            printer_->Control().Journal(&entries, 0, &next);
            if (next == seen) {
                return;
            }
            seen = next;
            QTest::qWait(400);
        }
    }
    void Next() {
        WaitPrinterIdle();
        QTest::mouseClick(frame_->NextButton(), Qt::LeftButton);
    }

    kyvtest::TempMachineRoot root_;
    std::unique_ptr<centretest::EmulatedPrinter> printer_;
    std::unique_ptr<centretest::CentreService> centre_;
    std::string id_;
    ScriptedDialogs dialogs_;
    wizard::DebugLogger logger_;
    QString appPath_;
    wizard::SettingsMap settings_;
    std::unique_ptr<wizard::MainWizardFrameUI> frame_;
};

// The centre holds the printer's session for its own reads now and then; a wizard that asks for it at that
// moment is refused ("session not free") and ends with error 3. Such a run is started again.
TEST_F(WzLaminatorCentre, ThreeCardsInControlledModeThroughTheBroker) {
    bool passed = false;
    for (int attempt = 0; attempt < 10 && !passed; ++attempt) {
        frame_.reset();
        dialogs_.shown.clear();
        ASSERT_TRUE(Start());
        EXPECT_EQ(frame_->Context().commLayerType, 1);
        Next();
        if (frame_->CurrentIndex() != 1) {
            std::cout << "[ note ] the centre held the session; run " << attempt + 1 << " started again" << std::endl;
            continue;
        }
        frame_->Context().duvoCount = 3;
        printer_->Control().ClearJournal();
        Next();
        passed = frame_->CurrentIndex() == 2;
        if (!passed) {
            std::cout << "[ note ] the centre held the session; run " << attempt + 1 << " started again" << std::endl;
        }
    }
    ASSERT_TRUE(passed) << centre_->DebugLog();
    EXPECT_TRUE(dialogs_.shown.empty());
    std::vector<std::string> cards;
    for (const std::string& c : Commands()) {
        if (c == "Si" || c == "Se" || c == "Scs" || c == "Scs;l") {
            cards.push_back(c);
        }
    }
    EXPECT_EQ(cards, (std::vector<std::string>{"Si", "Se", "Si", "Se", "Si", "Se"}));
}

} // namespace
