// The LCD firmware wizard with the centre service running ("QuillonSvc -csl"): the printer check and the
// firmware block go through the broker layer, and the block reaches the printer unchanged.
#include "FirmwareWizardDriver.h"
#include "UpdateChoicePage.h"

#include "CentreTiming.h"
#include "QLComGlobal.h"
#include "RecordingLogger.h"
#include "QLSCommLayer.h"
#include "process_support/CentreProcess.h"

#include <QComboBox>

#include <chrono>
#include <iostream>

namespace {

// Runs the wizard's frame against an emulated printer that the centre service supervises. SetUp
// goes on to the wizard only when the service answers for the printer and a session can be opened;
// the dialogs and waits are replaced, so nothing blocks on a person or on the long settling time.
class WizFirmwareCentreTest : public ::testing::Test {
protected:
    void SetUp() override {
        FirmwareTestApp();
        printer_ = std::make_unique<centretest::EmulatedPrinter>("Duvo Centre");
        ASSERT_TRUE(printer_->Ok()) << printer_->Error();
        // Sets the panel flag; the wizard's printer check stops with an error on a printer without
        // it.
        ASSERT_TRUE(printer_->Control().SetFlag("lcd", true));
        centre_ = std::make_unique<centretest::CentreService>();
        ASSERT_TRUE(TuneCentre());
        centre_->LinkShippedData();
        ASSERT_TRUE(centre_->Start());
        ASSERT_NE(centre_->WaitForSupervision(printer_->Name(), 15000), "");
        // One deadline covers both loops below, so availability and the first session together get
        // 30 seconds.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        const QString name = QString::fromStdString(printer_->Name());
        while (wizard::QLComGlobal(nullptr).IsServiceAvailable(name) != 1) {
            ASSERT_LT(std::chrono::steady_clock::now(), until);
            QTest::qWait(100);
        }
        // Being available does not prove that a session can be opened, so one is tried for real.
        // It is closed at once to leave the printer free, and a failed try starts over with a new
        // layer.
        for (;;) {
            wizard::QLSCommLayer layer(nullptr, "", 1, 0, 0, 0, 0);
            if (layer.Open(name)) {
                layer.Close();
                break;
            }
            ASSERT_LT(std::chrono::steady_clock::now(), until);
            QTest::qWait(100);
        }
        // The centre's first reading of the printer's information holds the session for a while.
        WaitPrinterFree(printer_->Control(), 1000, 30000);
        wizard::SetDialogRunner(&dialogs_);
        wizard::SetMessageBoxes(&dialogs_);
        wizard::SetSleeper([this](int ms) { sleeps_.push_back(ms); });
        wizard::FirmwareWizardData::Install(&data_);
        appPath_ = QString::fromStdString(kyvtest::BinDir()) + "/";
        ASSERT_TRUE(wizard::LoadDataFile(appPath_ + "wizfirmware.dat", settings_));
    }
    // The centre reads the printer after every client session.
    void WaitUntilFree() { WaitPrinterFree(printer_->Control(), 400, 4000); }
    // The frame goes first, while the data, dialogs and service it works with still exist. The
    // global hooks hold pointers into this fixture and must be cleared before it is destroyed. The
    // centre pointer is still null when SetUp stopped at the printer, and TearDown runs even then.
    void TearDown() override {
        frame_.reset();
        wizard::FirmwareWizardData::Install(nullptr);
        wizard::SetSleeper({});
        wizard::SetDialogRunner(nullptr);
        wizard::SetMessageBoxes(nullptr);
        if (centre_) {
            centre_->Stop();
        }
    }

    kyvtest::TempMachineRoot root_; // first: everything below lives in it
    std::unique_ptr<centretest::EmulatedPrinter> printer_;
    std::unique_ptr<centretest::CentreService> centre_;
    RecordingDialogs dialogs_;
    wizard::FirmwareWizardData data_;
    std::vector<int> sleeps_;
    QString appPath_;
    wizard::SettingsMap settings_;
    RecordingLogger logger_;
    std::unique_ptr<wizard::MainWizardFrameUI> frame_;
};

TEST_F(WizFirmwareCentreTest, TheBlockGoesThroughTheBroker) {
    QByteArray bytes(300 * 1024, '\0');
    for (int i = 0; i < bytes.size(); ++i) {
        // The factor 7 is odd, so the pattern runs through all 256 byte values, the block's own
        // delimiters included: index 0 gives 3, index 1 gives 10, and index 37 gives 262, which
        // wraps to 6.
        bytes[i] = static_cast<char>(i * 7 + 3);
    }
    const QString file = QString::fromStdString(root_.Path()) + "/panel.lcdfirm";
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    // The centre holds the printer's session for its own reads now and then; a page that asks for it at that
    // moment is refused and the wizard ends with its error. Such a run is started again.
    bool passed = false;
    for (int attempt = 0; attempt < 4 && !passed; ++attempt) {
        // A new run must not inherit anything from a refused one: the checks after the loop count
        // dialogs, waits and blocks of the last run alone. The data is overwritten in place, so
        // the pointer installed in SetUp stays valid.
        frame_.reset();
        dialogs_.pages.clear();
        sleeps_.clear();
        data_ = wizard::FirmwareWizardData();
        printer_->Control().ClearJournal();
        frame_ = std::make_unique<wizard::MainWizardFrameUI>(
            &logger_, QStringList{"WizFirmware", "prnname=" + QString::fromStdString(printer_->Name())}, appPath_,
            &settings_);
        WizardShellOptions options;
        options.pagesWithSelection = 5;
        options.pagesWithoutSelection = 4;
        options.checkRights = true;
        frame_->SetShellOptions(options);
        ASSERT_TRUE(frame_->Initialize());
        frame_->show();
        EXPECT_EQ(frame_->Context().commLayerType, 1);
        WaitUntilFree();
        QTest::mouseClick(frame_->NextButton(), Qt::LeftButton);
        // The check page did not get through, so the next attempt begins with a new frame.
        if (frame_->CurrentIndex() != 1) {
            continue;
        }
        auto* choice = dynamic_cast<wizard::UpdateChoiceView*>(frame_->Pages()[1].view->getWidget());
        ASSERT_NE(choice, nullptr);
        choice->Choice()->setCurrentIndex(1);
        // The slot is called directly, so the test does not depend on which combo box signal the
        // view listens to.
        choice->UpdateComboBoxIndexChanged(1);
        QTest::mouseClick(frame_->NextButton(), Qt::LeftButton);
        ASSERT_EQ(frame_->CurrentIndex(), 2);
        // Choosing a kind clears the path, so it is set after that step, and the page is
        // initialised again to take it up.
        data_.firmwarePath = file;
        qobject_cast<wizard::FirmwareFilePage*>(frame_->Pages()[2].page)->initActionPage();
        WaitUntilFree();
        QTest::mouseClick(frame_->NextButton(), Qt::LeftButton);
        passed = frame_->CurrentIndex() == 3;
        if (!passed) {
            std::cout << "[ note ] the centre held the session; run " << attempt + 1 << " started again" << std::endl;
        }
    }
    ASSERT_TRUE(passed);
    EXPECT_TRUE(dialogs_.pages.empty());
    std::vector<kyvemu::EmulatorJournalEntry> entries;
    ASSERT_TRUE(printer_->Control().Journal(&entries));
    const std::vector<char> expected = wizard::BuildFirmwareBlock(bytes.constData(), bytes.size());
    int found = 0;
    for (const auto& e : entries) {
        if (e.bytes.compare(0, 4,
                            "\x1b"
                            "Df;") == 0) {
            ++found;
            // The journal leaves out the closing full stop, which is added back here. Comparing
            // inside EXPECT_TRUE keeps a failure from printing 300 KiB; the size is shown instead.
            EXPECT_TRUE(e.bytes + "." == std::string(expected.begin(), expected.end())) << e.bytes.size();
        }
    }
    EXPECT_EQ(found, 1);
    // The busy bit is already clear at the first poll: one 3000 ms wait, then the 25000 ms
    // settling time for firmware.
    EXPECT_EQ(sleeps_, (std::vector<int>{3000, 25000}));
}

} // namespace
