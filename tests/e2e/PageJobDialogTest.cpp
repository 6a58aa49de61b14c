// A setting chosen on the properties dialog's own control reaches the card: the black panel set to "All black
// points" on the settings page and applied, the sample card printed through the spooler by the suite's driver,
// and the stream the printer received decoded back, before and after.
#include "ChildProcess.h"
#include "PropertiesDialogRig.h"
#include "TempMachineRoot.h"
#include "UiTestSupport.h"

#include "platform/Spooler.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace {

using dialogrig::PropertiesDialogRig;

bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

class PageJobDialog : public ::testing::Test {
protected:
    void SetUp() override {
        dialogrig::Options options;
        options.supervised = false;
        rig_ = std::make_unique<PropertiesDialogRig>(options);
        ASSERT_EQ(rig_->Start(), "");
        rig_->Dialog()->Show();
        QApplication::processEvents();
        // The printer's driver renders page jobs with the suite's filter.
        namespace spl = platform::spooler;
        spl::PrinterRecord printer;
        ASSERT_EQ(spl::GetPrinterRecord(PropertiesDialogRig::kPrinter, &printer), platform::kErrorSuccess);
        spl::DriverRecord driver;
        ASSERT_EQ(spl::GetDriverRecord(printer.driver, &driver), platform::kErrorSuccess);
        driver.filter = kyvtest::BinDir() + "/DriverBench";
        driver.filterArguments = {"-filter"};
        ASSERT_EQ(spl::AddDriverRecord(driver, true), platform::kErrorSuccess);
    }
    void TearDown() override {
        rig_.reset();
        kyvtest::RemoveTree(folder_);
    }

    // Prints the sample card and decodes the job the printer received last; the decoded files' pattern.
    std::string PrintCard(const std::string& name) {
        rig_->Printer().Control().ClearJournal();
        std::string output;
        EXPECT_EQ(kyvtest::RunProgram(kyvtest::BinDir() + "/kyvspool",
                                      {"job", "submit", PropertiesDialogRig::kPrinter, "--page",
                                       kyvtest::BinDir() + "/Samples/card.bmp", "--wait", "120000"},
                                      150000, &output),
                  0)
            << output;
        std::vector<kyvemu::EmulatorJournalEntry> journal;
        EXPECT_TRUE(rig_->Printer().Control().WaitForJournal(
            [](const std::vector<kyvemu::EmulatorJournalEntry>& entries) {
                for (const auto& entry : entries) {
                    if (entry.kind == "job" && entry.complete) {
                        return true;
                    }
                }
                return false;
            },
            30000, &journal));
        std::string stream;
        for (const auto& entry : journal) {
            if (entry.kind == "job" && entry.complete) {
                stream = entry.bytes;
            }
        }
        const std::string pattern = folder_ + "/" + name;
        std::ofstream(pattern + ".prn", std::ios::binary) << stream;
        EXPECT_EQ(kyvtest::RunProgram(kyvtest::BinDir() + "/DriverBench", {"-d", "-f", pattern, pattern + ".prn"},
                                      60000, &output),
                  0)
            << output;
        return pattern;
    }

    std::unique_ptr<PropertiesDialogRig> rig_;
    // The decoded cards, in a folder of the test's own.
    std::string folder_ = kyvtest::MakeTempFolder("pagejobdialog.");
};

// Chooses the value on the settings page's black-panel drop-down and applies it.
void ChooseBlack(PropertiesDialogRig& rig, int index) {
    const QStringList values{"NOBLACKPOINT", "ALLBLACKPOINT", "TEXTINBLACK"}; // the setting's list
    rig.Dialog()->OnChangePage(dialogrig::kSettingsPage);
    uitest::Spin(300);
    QComboBox* black = nullptr;
    for (QComboBox* box : rig.Dialog()->PagesHost()->findChildren<QComboBox*>()) {
        black = black == nullptr && box->isVisible() ? box : black;
    }
    ASSERT_NE(black, nullptr);
    ASSERT_TRUE(PropertiesDialogRig::WaitWithEvents([&] { return black->isEnabled(); }, 10000));
    black->setFocus();
    if (black->currentIndex() == index) { // shown already: moved off and back, so that Apply writes it
        QTest::keyClick(black, index > 0 ? Qt::Key_Up : Qt::Key_Down);
    }
    while (black->currentIndex() != index) {
        const int before = black->currentIndex();
        QTest::keyClick(black, before > index ? Qt::Key_Up : Qt::Key_Down);
        ASSERT_NE(black->currentIndex(), before);
    }
    QPushButton* apply = rig.Dialog()->ApplyButton();
    if (PropertiesDialogRig::WaitWithEvents([&] { return apply->isEnabled(); }, 3000)) {
        QTest::mouseClick(apply, Qt::LeftButton);
    }
    ASSERT_TRUE(PropertiesDialogRig::WaitWithEvents(
        [&] { return rig.DriverSetting("FBlackManagement") == values.value(index); }, 30000))
        << rig.DriverSettings().join(',').toStdString();
}

TEST_F(PageJobDialog, TheBlackPanelChosenOnTheSettingsPageReachesTheCard) {
    ChooseBlack(*rig_, 2); // "Text in black": none of a picture without text
    EXPECT_FALSE(Exists(PrintCard("text") + "_1_black.bmp"));
    ChooseBlack(*rig_, 1); // "All black points"
    EXPECT_TRUE(Exists(PrintCard("all") + "_1_black.bmp"))
        << "no black panel under \"All black points\"; the driver settings: "
        << rig_->DriverSettings().join(',').toStdString();
}

} // namespace
