// The standby and laminator editors loaded from the plug-in file by a real sheet frame, their requests
// carried through the frame's behaviour (the scripted one) and answered before the request returns.
#include "DeviceSheetTestSupport.h"
#include "SheetUIFrameManager.h"
#include "TempMachineRoot.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

using devicesheettest::Encode;
using pagestest::kBehaviorPlugin;
using pagestest::kCoreSheetUIPlugin;

// Loads a sheet from the plug-in file as the program would and keeps what the frame is built on.
// The helpers are fixture members registered by address, and the item is handed to the frame as a
// raw pointer, so both have to outlive the frame.
class DeviceSheetFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The behaviour's records are kept outside the fixture. Left over from an earlier test,
        // they would be counted by Requests() here.
        pagestest::ClearRecords();
        host.RegisterHelper("PrinterItemHelper", &printer);
        host.RegisterHelper("PrinterUserRightHelper", &rights);
        host.RegisterHelper("WaitDialogHelper", &wait);
        // The replacement captures this fixture, so the previous function is kept and put back in
        // TearDown before the fixture goes.
        previousWarning = sheetui::SetWarningBox(
            [this](const QString&, const QString& text, const QString&, bool) { boxes << text; });
    }
    void TearDown() override {
        // The frame goes first because it was created from item.get() and does not own the item.
        frame.reset();
        item.reset();
        sheetui::SetWarningBox(previousWarning);
    }
    // Builds the sheet item with the behaviour's parameters, where Answer3 is the one reply
    // scripted for the whole test. The && chain stops at the first failure, so Initialize and
    // GetWidget are not called on a null frame, and a false result means that Find must not be
    // used.
    bool Open(const QString& type, const QStringList& sheetParams, const QString& answer) {
        item.reset(pagestest::MakeSheet("sheetui02", type, sheetParams, {"Answer3", answer, "ServiceType", "Standby01"},
                                        kCoreSheetUIPlugin));
        frame = CreateSheetUIManager(&host, item.get());
        return frame != nullptr && frame->Initialize() && frame->GetWidget() != nullptr;
    }
    // The function requests that reached the behaviour, in order.
    QStringList Requests() const {
        QStringList found;
        for (const QString& each : pagestest::Matching(pagestest::Records(kBehaviorPlugin), "post 3 ")) {
            // "post 3 " is seven characters long, so mid(7) leaves the bare request: "post 3
            // ;#FCT#;4000..." becomes ";#FCT#;4000...".
            found << each.mid(7);
        }
        return found;
    }
    // Gives null when the widget has no child of that type and name, and the tests use the result
    // unchecked.
    template <typename T> T* Find(const QString& name) { return frame->GetWidget()->findChild<T*>(name); }

    pagestest::TestHost host;
    devicesheettest::FakePrinterItem printer;
    devicesheettest::FakeRights rights;
    devicesheettest::RecordingWait wait;
    std::unique_ptr<SheetUIItemManager> item;
    std::unique_ptr<ISheetUIManager> frame;
    QStringList boxes;
    sheetui::WarningBoxFunction previousWarning;
};

TEST_F(DeviceSheetFrameTest, StandbyReadsEditsAndApplies) {
    QStringList parameters = {"minWidth",
                              "404",
                              "minStandby",
                              "1",
                              "maxStandby",
                              "60",
                              "minSleepMode",
                              "1",
                              "maxSleepMode",
                              "120",
                              "sleepModeDefaultValue",
                              "600",
                              "standbyDefaultValue",
                              "300"};
    for (int i = 1; i <= 16; ++i) {
        parameters << "textID" + QString::number(i) << "T" + QString::number(i);
    }
    ASSERT_TRUE(
        Open("standby01", parameters,
             Encode("1;#SEP2#;1;#SEP1#;2;#SEP2#;1800;#SEP1#;3;#SEP2#;1;#SEP1#;4;#SEP2#;600;#SEP1#;5;#SEP2#;0")));
    // The refresh sends the read. Its answer has been applied when the call returns, so the spin
    // box can be checked on the next line.
    frame->OnRefreshSheet(true, "Standby01", 1, {});
    // The answer holds seconds and the box shows minutes: pair 4 is 600, and 600 / 60 = 10.
    ASSERT_EQ(Find<QSpinBox>("StandbySpinBox")->value(), 10);
    Find<QSpinBox>("StandbySpinBox")->setValue(7);
    Find<QCheckBox>("CheckBox3")->setChecked(false);
    Find<QPushButton>("Button2")->click();
    const QStringList requests = Requests();
    // An ASSERT, since at(0) and at(1) below need both entries. The joined requests are printed
    // when the count is wrong.
    ASSERT_EQ(requests.size(), 2) << requests.join("\n").toStdString();
    // Compared by its start only, so pairs after isAtStart do not matter here.
    EXPECT_TRUE(requests.at(0).startsWith(";#FCT#;4000;#SEP1#;printerName;#SEP2#;Card P1;#SEP1#;isAtStart;#SEP2#;1"));
    // The write numbers its pairs differently from the read. The edited 7 minutes go out as 7 * 60
    // = 420 under pair 2, while the untouched 1800, which was pair 2 of the read, goes out under
    // pair 4.
    EXPECT_EQ(requests.at(1), ";#FCT#;4001;#SEP1#;printerName;#SEP2#;Card P1;#SEP1#;1;#SEP2#;1;#SEP1#;2;#SEP2#;420;"
                              "#SEP1#;3;#SEP2#;0;#SEP1#;4;#SEP2#;1800;#SEP1#;5;#SEP2#;0");
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_FALSE(Find<QPushButton>("Button2")->isEnabled());
}

TEST_F(DeviceSheetFrameTest, LaminatorReadsEditsAndApplies) {
    QStringList parameters = {"minWidth", "404", "customDuvoTypeFilename", "DuvoTypes.txt", "dialogValidator", ".+"};
    for (int i = 1; i <= 40; ++i) {
        parameters << "textID" + QString::number(i) << "L" + QString::number(i);
    }
    // Declared before Open so that the temporary root is in place when the editor is created.
    kyvtest::TempMachineRoot root;
    // One answer for every request: the read's twelve pairs, status 2.
    ASSERT_TRUE(Open("lamination01", parameters,
                     Encode("1;#SEP2#;2;#SEP1#;2;#SEP2#;R;#SEP1#;3;#SEP2#;A;#SEP1#;4;#SEP2#;0;#SEP1#;5;#SEP2#;F;"
                            "#SEP1#;6;#SEP2#;Film;#SEP1#;7;#SEP2#;3;#SEP1#;8;#SEP2#;4;#SEP1#;9;#SEP2#;5;#SEP1#;"
                            "10;#SEP2#;6;#SEP1#;11;#SEP2#;10;#SEP1#;12;#SEP2#;D")));
    frame->OnRefreshSheet(true, "Lamination01", 1, {});
    // Slider5 takes pair 11 of the answer, which is 10.
    ASSERT_EQ(Find<QSlider>("Slider5")->value(), 10);
    // Filling the sliders from the answer must not count as an edit. The button stays disabled
    // until the value moves from 10 to 12 below.
    EXPECT_FALSE(Find<QPushButton>("Button2")->isEnabled());
    Find<QSlider>("Slider5")->setValue(12);
    EXPECT_TRUE(Find<QPushButton>("Button2")->isEnabled());
    // The write is not clicked here: its answer (the read's twelve pairs) would be a failure, whose box the
    // plug-in file shows for real. The write's pairs are checked against the widget itself.
    EXPECT_EQ(Requests(), QStringList{";#FCT#;5000;#SEP1#;printerName;#SEP2#;Card P1;#SEP1#;laminatorID;#SEP2#;1;"
                                      "#SEP1#;standAlone;#SEP2#;0"});
}

} // namespace
