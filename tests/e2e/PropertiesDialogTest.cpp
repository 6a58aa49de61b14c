// The whole properties dialog on the real plug-ins, services, sample data, emulated printer and spooler, with
// the centre service supervising the printer and without: every page drawn, settings changed on their widgets
// and applied to the driver's settings and the printer, the standby, laminator and information pages on the
// printer's own answers, and the device actions' jobs delivered to the printer.
#include "TestPaths.h"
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
#include <fstream>
#include <set>

namespace {

using dialogrig::PropertiesDialogRig;

// A job file written by hand for the device-action widgets' tests.
std::string JobFile(const char* name) {
    return dialogrig::ReadText(kyvtest::TestPath("KYV_SHEET_JOBS_DIR") + "/" + name);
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

// Waits until the shown page's own widgets, below its title band, hold text.
bool PageDrawn(MainUIManager* dialog) {
    return PropertiesDialogRig::WaitWithEvents(
        [&] {
            const QImage shown = dialog->PagesHost()->grab().toImage();
            return uitest::CountColour(shown.copy(0, 60, shown.width(), shown.height() - 60), QColor(Qt::black), 100) >
                   150;
        },
        10000);
}

class PropertiesDialog : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        dialogrig::Options options;
        options.supervised = GetParam();
        options.profile = kyvtest::TestPath("KYV_EMULATOR_PROFILES") + "/laminators.json";
        rig_ = std::make_unique<PropertiesDialogRig>(options);
        const std::string failure = rig_->Start();
        ASSERT_EQ(failure, "");
        rig_->Dialog()->Show();
        QApplication::processEvents();
    }
    void TearDown() override {
        EXPECT_EQ(rig_->HostBoxes().shown, QStringList());
        if (HasFailure()) { // the host's and the centre's logs beside the screenshots
            const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
            const std::string folder = uitest::OutputFolder().toStdString() + "/" + Mode().toStdString() + "-";
            std::ofstream(folder + name.substr(0, name.find('/')) + "-host.log") << rig_->LogLines("");
            if (rig_->Centre() != nullptr) {
                std::ofstream(folder + name.substr(0, name.find('/')) + "-centre.log") << rig_->Centre()->DebugLog();
            }
        }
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
    // How long a request to the printer may take: the centre serves one client at a time and takes the printer
    // back between them for readings of its own.
    int PrinterBound() const { return GetParam() ? 120000 : 30000; }
    // True once the printer received a command starting with prefix; with the centre, the centre's broker
    // carried it.
    bool PrinterReceived(const std::string& prefix) { return rig_->WaitForCommand(prefix, PrinterBound()); }
    // Clicks the button until done holds, each click given a few seconds: a supervised request that met the
    // centre busy with the printer fails (its box is answered) and is made again, as a person would.
    bool ClickUntil(QPushButton* button, const std::function<bool()>& done) {
        if (button == nullptr) {
            ADD_FAILURE() << "no such button";
            return false;
        }
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > PrinterBound()) {
                return false;
            }
            if (button->isEnabled() && button->isVisible()) {
                QTest::mouseClick(button, Qt::LeftButton);
            }
            PropertiesDialogRig::WaitWithEvents(done, 5000);
        }
        return true;
    }

    std::unique_ptr<PropertiesDialogRig> rig_;
};

TEST_P(PropertiesDialog, EveryPageIsDrawn) {
    for (const int page : dialogrig::kPages) {
        ShowPage(page);
        EXPECT_TRUE(PageDrawn(rig_->Dialog())) << "page " << page;
        EXPECT_TRUE(HasContent(Shoot(page))) << "page " << page;
    }
}

TEST_P(PropertiesDialog, TheLaminatorPanelFillsAndTheStandbyApplyReachesThePrinter) {
    // The laminator panel's information refresh reads the attached laminator 1 (its name among the values).
    QWidget* laminator = ShowPage(dialogrig::kLaminatorPage);
    QLabel* name = FindNamed<QLabel>(laminator, "ValueLabel1");
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(ClickUntil(FindNamed<QPushButton>(laminator, "RefreshInformationButton"), [&] {
        return !name->text().isEmpty();
    })) << rig_->PluginBoxes().join('\n').toStdString();
    EXPECT_TRUE(PrinterReceived("Clamt;1;5000;")) << ::testing::PrintToString(rig_->Commands());
    EXPECT_TRUE(HasContent(Shoot(dialogrig::kLaminatorPage + 1)));

    // The standby delay goes up a minute on its field; the page's own Apply writes it to the printer.
    QWidget* standby = ShowPage(dialogrig::kStandbyPage);
    QSpinBox* delay = FindNamed<QSpinBox>(standby, "StandbySpinBox");
    ASSERT_NE(delay, nullptr);
    QPushButton* apply = FindNamed<QPushButton>(standby, "Button2");
    ASSERT_NE(apply, nullptr);
    ASSERT_TRUE(ClickUntil(FindNamed<QPushButton>(standby, "Button1"), [&] { return delay->isEnabled(); }));
    delay->setFocus();
    QTest::keyClick(delay, Qt::Key_Up);
    ASSERT_TRUE(apply->isEnabled());
    const std::string written = "Pst;" + std::to_string(delay->value() * 60);
    EXPECT_TRUE(ClickUntil(apply, [&] { return rig_->HasCommand(written); }))
        << written << ::testing::PrintToString(rig_->Commands());
}

TEST_P(PropertiesDialog, ADriverSettingReachesTheDriverAndTheIdentityShows) {
    // A driver setting: the drop-down of the settings page moves on by one, then Apply.
    QWidget* settings = ShowPage(dialogrig::kSettingsPage);
    QComboBox* black = FindNamed<QComboBox>(settings);
    ASSERT_NE(black, nullptr);
    const QStringList values{"NOBLACKPOINT", "ALLBLACKPOINT", "TEXTINBLACK"}; // the setting's list
    ASSERT_TRUE(PropertiesDialogRig::WaitWithEvents([&] { return black->isEnabled(); }, 10000));
    const int index = black->currentIndex();
    black->setFocus();
    QTest::keyClick(black, index + 1 < black->count() ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_NE(black->currentIndex(), index);
    const QString chosen = values.value(black->currentIndex());
    QPushButton* apply = rig_->Dialog()->ApplyButton();
    ASSERT_TRUE(PropertiesDialogRig::WaitWithEvents([&] { return apply->isEnabled(); }, 5000));
    EXPECT_TRUE(ClickUntil(apply, [&] { return !apply->isEnabled(); })); // an Apply that went through
    EXPECT_TRUE(PropertiesDialogRig::WaitWithEvents([&] { return rig_->DriverSetting("FBlackManagement") == chosen; },
                                                    PrinterBound()))
        << rig_->DriverSettings().join(',').toStdString();

    // The information page's refresh reads the printer; its labels show the emulator's serial number.
    QWidget* information = ShowPage(dialogrig::kInformationPage);
    EXPECT_TRUE(ClickUntil(FindNamed<QPushButton>(information), [&] {
        return VisibleLabels(information).contains("K0A1B2C3D4");
    })) << VisibleLabels(information).join('|').toStdString();
}

TEST_P(PropertiesDialog, APrinterSettingReachesThePrinter) {
    // A printer setting: the magnetic coercivity goes from high to low, then Apply.
    QWidget* printer = ShowPage(dialogrig::kPrinterPage);
    QComboBox* coercivity = FindNamed<QComboBox>(printer);
    ASSERT_NE(coercivity, nullptr);
    ASSERT_TRUE(PropertiesDialogRig::WaitWithEvents([&] { return coercivity->isEnabled(); }, 10000));
    coercivity->setFocus();
    QTest::keyClick(coercivity, Qt::Key_Down);
    ASSERT_EQ(coercivity->currentIndex(), 1);
    rig_->Printer().Control().ClearJournal();
    QPushButton* apply = rig_->Dialog()->ApplyButton();
    ASSERT_TRUE(PropertiesDialogRig::WaitWithEvents([&] { return apply->isEnabled(); }, 5000));
    EXPECT_TRUE(ClickUntil(apply, [&] { return rig_->HasCommand("Pmcc;l"); })) // "LOCO" as written
        << ::testing::PrintToString(rig_->Commands());
    EXPECT_FALSE(rig_->HasCommand("Pmcc;h"));
}

TEST_P(PropertiesDialog, TheTestCardAndThePrintHeadKeyPutJobsOnThePrinter) {
    QWidget* actions = ShowPage(dialogrig::kActionsPage);
    const std::string testCard = JobFile("function3.bin");
    EXPECT_TRUE(ClickUntil(ButtonWithText(actions, "Send settings and print a test card"),
                           [&] { return rig_->Received().find(testCard) != std::string::npos; }))
        << ::testing::PrintToString(rig_->Commands()) << rig_->PluginBoxes().join('\n').toStdString();

    QPushButton* sendKey = ButtonWithText(actions, "Send the key");
    ASSERT_NE(sendKey, nullptr);
    QLineEdit* key = sendKey->parentWidget()->findChild<QLineEdit*>();
    ASSERT_NE(key, nullptr);
    rig_->Printer().Control().ClearJournal();
    QTest::keyClicks(key, "KEY-1");
    const std::string emptyCard = JobFile("emptycard.bin");
    EXPECT_TRUE(ClickUntil(sendKey, [&] { return rig_->Received().find(emptyCard) != std::string::npos; }))
        << ::testing::PrintToString(rig_->Commands()) << rig_->PluginBoxes().join('\n').toStdString();
    EXPECT_TRUE(rig_->HasCommand("Pkn;KEY-1"));
}

// The sample set's own model as it stands, on the real services and the printer: every page loads and draws.
TEST(SampleModelDialog, EverySamplePageIsDrawn) {
    dialogrig::Options options;
    options.sampleModel = true;
    options.profile = kyvtest::TestPath("KYV_EMULATOR_PROFILES") + "/laminators.json";
    PropertiesDialogRig rig(options);
    ASSERT_EQ(rig.Start(), "");
    rig.Dialog()->Show();
    const std::vector<int> pages = rig.PageIds();
    EXPECT_GE(pages.size(), 9u);
    for (const int page : pages) {
        rig.Dialog()->OnChangePage(page);
        EXPECT_TRUE(PageDrawn(rig.Dialog())) << "page " << page;
        EXPECT_TRUE(HasContent(uitest::Screenshot(rig.Dialog(), QStringLiteral("sample-page%1").arg(page))))
            << "page " << page;
    }
    EXPECT_EQ(rig.HostBoxes().shown, QStringList());
}

INSTANTIATE_TEST_SUITE_P(DirectAndSupervised, PropertiesDialog, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Supervised" : "Direct";
                         });

} // namespace
