// The laminator sheets on the real services, the sample set's services file, lamination matrix and texts, and an
// emulated printer with two laminators: the profile editor (on the rig's dialog model) shows what laminator 1
// holds, writes it back unchanged and writes what the user sets, the printer taking every write; the status
// panel of the sample model's own laminator page names each value it shows.
#include "TestPaths.h"
#include "PropertiesDialogRig.h"
#include "UiTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dialogrig::PropertiesDialogRig;

constexpr int kLaminatorPage = 7; // the sample model's attached laminators: the editor and the status panel
constexpr int kBound = 30000;

// What the editor shows, in its request's order: mode, notification, the five coefficients, alternate.
struct Shown {
    QString mode;
    bool notification = false;
    QStringList coefficients;
    bool alternate = false;

    bool operator==(const Shown& other) const {
        return mode == other.mode && notification == other.notification && coefficients == other.coefficients &&
               alternate == other.alternate;
    }
};

void PrintTo(const Shown& shown, std::ostream* out) {
    *out << shown.mode.toStdString() << (shown.notification ? " A " : " S ")
         << shown.coefficients.join(',').toStdString() << (shown.alternate ? " D" : " I");
}

class LaminatorPages : public ::testing::Test {
protected:
    // Starts the dialog on the sample model or on the rig's own model and shows the page with the laminator
    // sheets, once the editor holds the laminator's values.
    void Open(bool sampleModel, int page) {
        dialogrig::Options options;
        options.sampleModel = sampleModel;
        options.profile = kyvtest::TestPath("KYV_EMULATOR_PROFILES") + "/laminators.json";
        rig_ = std::make_unique<PropertiesDialogRig>(options);
        ASSERT_EQ(rig_->Start(), "");
        rig_->Dialog()->Show();
        rig_->Dialog()->OnChangePage(page);
        page_ = rig_->Dialog()->PagesHost();
        ASSERT_TRUE(PropertiesDialogRig::WaitWithEvents(
            [&] {
                return Named<QLineEdit>("LineEdit1") != nullptr && !Named<QLineEdit>("LineEdit1")->text().isEmpty();
            },
            kBound))
            << rig_->PluginBoxes().join('\n').toStdString();
    }
    void TearDown() override {
        if (rig_ == nullptr) {
            return;
        }
        EXPECT_EQ(rig_->HostBoxes().shown, QStringList());
        EXPECT_EQ(rig_->PluginBoxes(), QStringList());
        rig_.reset();
    }

    template <typename T> T* Named(const QString& name) {
        for (T* child : page_->findChildren<T*>(name)) {
            if (child->isVisible()) {
                return child;
            }
        }
        return nullptr;
    }
    QString Text(const char* id) {
        return rig_->Context()->GetResourceManager()->GetResource(IResourceManager::kText, id);
    }

    // The editor's controls as they stand; the mode as the sample's text of its code.
    Shown Editor() {
        Shown shown;
        shown.mode = Named<QComboBox>("ComboBox2")->currentText();
        shown.notification = Named<QCheckBox>("CheckBox1")->isChecked();
        shown.alternate = Named<QCheckBox>("CheckBox2")->isChecked();
        for (int row = 1; row <= 5; ++row) {
            const QString field = Named<QLineEdit>(QString("LineEdit%1").arg(row))->text();
            EXPECT_EQ(field.toStdString(), std::to_string(Named<QSlider>(QString("Slider%1").arg(row))->value()))
                << row;
            shown.coefficients << field;
        }
        return shown;
    }
    // The laminator 1 writes of the apply since the journal was cleared, each with the printer's reply.
    std::vector<std::string> Writes() {
        std::vector<kyvemu::EmulatorJournalEntry> entries;
        std::vector<std::string> writes;
        EXPECT_TRUE(rig_->Printer().Control().Journal(&entries));
        for (const auto& entry : entries) {
            const bool laminator = entry.text.compare(0, 14, "Clamt;1;5000;P") == 0;
            if (entry.kind == "command" && (laminator || entry.text.compare(0, 5, "Plpm;") == 0)) {
                writes.push_back(entry.text.substr(laminator ? 13 : 0) + " -> " + entry.reply);
            }
        }
        return writes;
    }
    // Clicks Apply and waits until the editor took the laminator's answer (Apply disabled again).
    void Apply() {
        QPushButton* apply = Named<QPushButton>("Button2");
        ASSERT_TRUE(apply->isEnabled());
        rig_->Printer().Control().ClearJournal();
        QTest::mouseClick(apply, Qt::LeftButton);
        ASSERT_TRUE(PropertiesDialogRig::WaitWithEvents([&] { return !apply->isEnabled(); }, kBound))
            << rig_->PluginBoxes().join('\n').toStdString();
    }
    // Reads the laminator again with the editor's own button; the click returns once the answer is shown.
    void Read() {
        rig_->Printer().Control().ClearJournal();
        QTest::mouseClick(Named<QPushButton>("Button1"), Qt::LeftButton);
        ASSERT_TRUE(rig_->HasCommand("Clamt;1;5000;Repss;slp"));
    }

    std::unique_ptr<PropertiesDialogRig> rig_;
    QWidget* page_ = nullptr;
};

TEST_F(LaminatorPages, TheEditorShowsWhatTheLaminatorHoldsAndWritesItBack) {
    Open(false, dialogrig::kLaminatorPage);
    // The emulated laminator 1 holds mode R, warning on, alternate D and the coefficients 12, 15, 11, 14, 13.
    const Shown held = {Text("LamModeR"), true, {"12", "15", "11", "14", "13"}, true};
    EXPECT_EQ(Editor(), held);
    EXPECT_EQ(Named<QLabel>("InfoValueLabel")->text().toStdString(), "Clear patch");
    EXPECT_FALSE(Named<QPushButton>("Button2")->isEnabled());

    // The position one step up and back down: nothing changed, and Apply writes exactly what was read.
    QSlider* position = Named<QSlider>("Slider5");
    position->setFocus();
    QTest::keyClick(position, Qt::Key_Up);
    QTest::keyClick(position, Qt::Key_Down);
    Apply();
    const std::vector<std::string> unchanged = {"Pslam;R;1 -> OK",    "Plpm;A -> OK",       "Palt;D -> OK",
                                                "Pepss;ss1;12 -> OK", "Pepss;st1;15 -> OK", "Pepss;ss2;11 -> OK",
                                                "Pepss;st2;14 -> OK", "Pepss;slp;13 -> OK"};
    EXPECT_EQ(Writes(), unchanged);
    Read();
    EXPECT_EQ(Editor(), held);

    // The user's choices: the card type PVC (its coefficients from the lamination matrix for mode R and the
    // laminator's film "1"), the position typed, the warning off.
    QComboBox* cardType = Named<QComboBox>("ComboBox3");
    cardType->setFocus();
    QTest::keyClick(cardType, Qt::Key_Home);
    ASSERT_EQ(cardType->currentText().toStdString(), Text("LamDuvoPVC").toStdString());
    QLineEdit* field = Named<QLineEdit>("LineEdit5");
    field->selectAll();
    QTest::keyClicks(field, "7");
    QTest::keyClick(field, Qt::Key_Return);
    QTest::mouseClick(Named<QCheckBox>("CheckBox1"), Qt::LeftButton);
    const Shown set = {Text("LamModeR"), false, {"10", "12", "10", "12", "7"}, true};
    EXPECT_EQ(Editor(), set);
    Apply();
    EXPECT_EQ(Writes(), (std::vector<std::string>{"Pslam;R;1 -> OK", "Plpm;S -> OK", "Palt;D -> OK",
                                                  "Pepss;ss1;10 -> OK", "Pepss;st1;12 -> OK", "Pepss;ss2;10 -> OK",
                                                  "Pepss;st2;12 -> OK", "Pepss;slp;7 -> OK"}));
    Read();
    EXPECT_EQ(Editor(), set);
}

TEST_F(LaminatorPages, EveryStatusLabelNamesItsValue) {
    Open(true, kLaminatorPage);
    // The laminator information answer's fields and the captions the sample's English texts give them; the
    // lengths and the temperature in millimetres and degrees Celsius, the panel's first unit.
    const struct {
        const char* caption;
        QString value;
    } kRows[] = {
        {"Film reference", "LR0001"},                 // "Rrt;ref"
        {"Film", "Clear patch"},                      // "Rrt;label"
        {"Film quantity", "500"},                     // "Rrt;qty"
        {"Film progress", "45 %"},                    // "Rrt;progress"
        {"Length 1", "85.6 mm"},                      // "Rs;T1", 8560 hundredths of a millimetre
        {"Length 2", "54.0 mm"},                      // "Rs;T2", 5398
        {"Temperature", QString::fromUtf8("165 °C")}, // "Rtr;T", 16500 hundredths of a degree
    };
    ASSERT_TRUE(
        PropertiesDialogRig::WaitWithEvents([&] { return !Named<QLabel>("ValueLabel7")->text().isEmpty(); }, kBound));
    for (int n = 1; n <= 7; ++n) {
        SCOPED_TRACE(n);
        QLabel* value = Named<QLabel>(QString("ValueLabel%1").arg(n));
        ASSERT_NE(value, nullptr);
        // The caption is the label on the value's row of the panel's grid.
        auto* grid = qobject_cast<QGridLayout*>(value->parentWidget()->layout());
        ASSERT_NE(grid, nullptr);
        int row = 0;
        int column = 0;
        int rows = 0;
        int columns = 0;
        grid->getItemPosition(grid->indexOf(value), &row, &column, &rows, &columns);
        auto* caption = qobject_cast<QLabel*>(grid->itemAtPosition(row, 0)->widget());
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text().toStdString(), std::string(kRows[n - 1].caption) + " :");
        EXPECT_EQ(value->text().toStdString(), kRows[n - 1].value.toStdString());
    }
    EXPECT_EQ(Named<QLabel>("StatusText")->text().toStdString(), Text("IDS_LAM_1").toStdString());
}

} // namespace
