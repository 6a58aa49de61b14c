// The whole properties dialog on the real plug-ins, services, sample data, emulated printer and spooler, with
// the centre service supervising the printer and without: every page drawn, settings changed on their widgets
// and applied to the driver's settings and the printer, the standby, laminator and information pages on the
// printer's own answers, and the device actions' jobs delivered to the printer.
#include "PropertiesDialogRig.h"
#include "UiTestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <set>

namespace {

using dialogrig::PropertiesDialogRig;

// A job file written by hand for the device-action widgets' tests.
std::string JobFile(const char* name) {
    return dialogrig::ReadText(std::string(KYV_SHEET_JOBS_DIR) + "/" + name);
}

// A drawn page: not one flat colour, with dark strokes of text.
bool HasContent(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            colours.insert(image.pixel(x, y));
        }
    }
    return image.width() >= 400 && image.height() >= 300 && colours.size() > 20 &&
           uitest::CountColour(image, QColor(Qt::black), 100) > 200;
}

class PropertiesDialog : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        dialogrig::Options options;
        options.supervised = GetParam();
        options.profile = KYV_EMULATOR_PROFILES "/laminators.json";
        rig_ = std::make_unique<PropertiesDialogRig>(options);
        const std::string failure = rig_->Start();
        ASSERT_EQ(failure, "");
        rig_->Dialog()->Show();
        QApplication::processEvents();
    }
    void TearDown() override {
        EXPECT_EQ(rig_->HostBoxes().shown, QStringList());
        rig_.reset();
    }

    // Shows the page and lets its requests run; the page widget.
    QWidget* ShowPage(int pageId) {
        rig_->Dialog()->OnChangePage(pageId);
        uitest::Spin(300);
        return rig_->Dialog()->PagesHost();
    }
    QString Mode() const { return GetParam() ? QStringLiteral("supervised") : QStringLiteral("direct"); }
    QImage Shoot(int pageId) {
        return uitest::Screenshot(rig_->Dialog(), QStringLiteral("dialog-%1-page%2").arg(Mode()).arg(pageId));
    }
    // The first shown child of the type (and name).
    template <typename T> T* FindNamed(QWidget* page, const QString& name = QString()) {
        for (T* child : page->findChildren<T*>(name)) {
            if (child->isVisible()) {
                return child;
            }
        }
        return nullptr;
    }
    QPushButton* ButtonWithText(QWidget* page, const QString& text) {
        for (QPushButton* button : page->findChildren<QPushButton*>()) {
            if (button->isVisible() && button->text() == text) {
                return button;
            }
        }
        return nullptr;
    }
    QStringList VisibleLabels(QWidget* page) {
        QStringList texts;
        for (QLabel* label : page->findChildren<QLabel*>()) {
            if (label->isVisible()) {
                texts << label->text();
            }
        }
        return texts;
    }
    void Apply() {
        QPushButton* apply = rig_->Dialog()->ApplyButton();
        ASSERT_TRUE(PropertiesDialogRig::WaitWithEvents([&] { return apply->isEnabled(); }, 5000));
        QTest::mouseClick(apply, Qt::LeftButton);
    }
    // True once the printer received a command starting with prefix; with the centre, the centre's broker
    // carried it (the device library's session with the printer is then the centre's).
    // (the centre takes the printer back between its clients for readings of its own: a longer bound).
    bool PrinterReceived(const std::string& prefix) { return rig_->WaitForCommand(prefix, GetParam() ? 90000 : 30000); }

    std::unique_ptr<PropertiesDialogRig> rig_;
};

TEST_P(PropertiesDialog, EveryPageIsDrawn) {
    for (const int page : dialogrig::kPages) {
        ShowPage(page);
        EXPECT_TRUE(HasContent(Shoot(page))) << "page " << page;
    }
}

TEST_P(PropertiesDialog, TheLaminatorPanelFillsAndTheStandbyApplyReachesThePrinter) {
    // The laminator panel read the attached laminator (its name, status and values) when the dialog opened.
    QWidget* laminator = ShowPage(dialogrig::kLaminatorPage);
    QLabel* name = FindNamed<QLabel>(laminator, "ValueLabel1");
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(PropertiesDialogRig::WaitWithEvents([&] { return !name->text().isEmpty(); }, 20000));
    EXPECT_TRUE(PrinterReceived("Clamt;1;5000;")) << ::testing::PrintToString(rig_->Commands());
    EXPECT_TRUE(HasContent(Shoot(dialogrig::kLaminatorPage + 1)));

    // The standby delay goes up a minute on its field; the page's own Apply writes it to the printer.
    QWidget* standby = ShowPage(dialogrig::kStandbyPage);
    QSpinBox* delay = FindNamed<QSpinBox>(standby, "StandbySpinBox");
    ASSERT_NE(delay, nullptr);
    QPushButton* apply = FindNamed<QPushButton>(standby, "Button2");
    ASSERT_NE(apply, nullptr);
    ASSERT_TRUE(PropertiesDialogRig::WaitWithEvents([&] { return delay->isEnabled(); }, 20000));
    delay->setFocus();
    QTest::keyClick(delay, Qt::Key_Up);
    ASSERT_TRUE(PropertiesDialogRig::WaitWithEvents([&] { return apply->isEnabled(); }, 5000));
    rig_->Printer().Control().ClearJournal();
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_TRUE(PrinterReceived("Pst;" + std::to_string(delay->value() * 60)))
        << ::testing::PrintToString(rig_->Commands());
}

TEST_P(PropertiesDialog, TheIdentityShowsAndChangedSettingsReachTheDriverAndThePrinter) {
    // The information page's refresh reads the printer; its labels show the emulator's serial number.
    QWidget* information = ShowPage(dialogrig::kInformationPage);
    QPushButton* refresh = FindNamed<QPushButton>(information);
    ASSERT_NE(refresh, nullptr);
    ASSERT_TRUE(PropertiesDialogRig::WaitWithEvents([&] { return refresh->isEnabled(); }, 10000));
    QTest::mouseClick(refresh, Qt::LeftButton);
    EXPECT_TRUE(
        PropertiesDialogRig::WaitWithEvents([&] { return VisibleLabels(information).contains("K0A1B2C3D4"); }, 20000))
        << VisibleLabels(information).join('|').toStdString();

    // A driver setting: the first drop-down of the settings page moves on by one, then Apply.
    QWidget* settings = ShowPage(dialogrig::kSettingsPage);
    QComboBox* black = FindNamed<QComboBox>(settings);
    ASSERT_NE(black, nullptr);
    const QStringList values{"NOBLACKPOINT", "ALLBLACKPOINT", "TEXTINBLACK"}; // the setting's list
    const int index = black->currentIndex();
    black->setFocus();
    QTest::keyClick(black, index + 1 < black->count() ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_NE(black->currentIndex(), index);
    Apply();
    EXPECT_TRUE(PropertiesDialogRig::WaitWithEvents(
        [&] { return rig_->DriverSetting("FBlackManagement") == values.value(black->currentIndex()); }, 30000))
        << rig_->DriverSettings().join(',').toStdString();

    // A printer setting: the magnetic coercivity goes from high to low, then Apply.
    QWidget* printer = ShowPage(dialogrig::kPrinterPage);
    QComboBox* coercivity = FindNamed<QComboBox>(printer);
    ASSERT_NE(coercivity, nullptr);
    coercivity->setFocus();
    QTest::keyClick(coercivity, Qt::Key_Down);
    rig_->Printer().Control().ClearJournal();
    Apply();
    EXPECT_TRUE(PrinterReceived("Pmcc;l")) << ::testing::PrintToString(rig_->Commands()); // "LOCO" as written
    const std::vector<std::string> commands = rig_->Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "Pmcc;h"), 0);
}

TEST_P(PropertiesDialog, TheTestCardAndThePrintHeadKeyPutJobsOnThePrinter) {
    QWidget* actions = ShowPage(dialogrig::kActionsPage);
    QPushButton* testCard = ButtonWithText(actions, "Send settings and print a test card");
    ASSERT_NE(testCard, nullptr);
    ASSERT_TRUE(PropertiesDialogRig::WaitWithEvents([&] { return testCard->isEnabled(); }, 10000));
    QTest::mouseClick(testCard, Qt::LeftButton);
    EXPECT_TRUE(PropertiesDialogRig::WaitWithEvents(
        [&] { return rig_->Received().find(JobFile("function3.bin")) != std::string::npos; }, 30000))
        << ::testing::PrintToString(rig_->Commands()) << rig_->PluginBoxes().join('\n').toStdString();

    QPushButton* sendKey = ButtonWithText(actions, "Send the key");
    ASSERT_NE(sendKey, nullptr);
    QLineEdit* key = sendKey->parentWidget()->findChild<QLineEdit*>();
    ASSERT_NE(key, nullptr);
    rig_->Printer().Control().ClearJournal();
    QTest::keyClicks(key, "KEY-1");
    QTest::mouseClick(sendKey, Qt::LeftButton);
    EXPECT_TRUE(PrinterReceived("Pkn;KEY-1")) << ::testing::PrintToString(rig_->Commands());
    EXPECT_TRUE(PropertiesDialogRig::WaitWithEvents(
        [&] { return rig_->Received().find(JobFile("emptycard.bin")) != std::string::npos; }, 30000))
        << ::testing::PrintToString(rig_->Commands()) << rig_->PluginBoxes().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(DirectAndSupervised, PropertiesDialog, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Supervised" : "Direct";
                         });

} // namespace
