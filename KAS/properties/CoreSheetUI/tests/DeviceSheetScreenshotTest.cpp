// Screenshots of the standby editor, the ribbon panel, the laminator editor and the laminator status panel
// in both reading directions, filled from scripted answers and checked for their content.
#include "DeviceSheetTestSupport.h"
#include "TempMachineRoot.h"
#include "UiTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

using devicesheettest::Encode;

// Runs each test once per reading direction, with the bool parameter true for right to left. It
// adds scripted answers, generated texts and the screenshot helper to the shared fixture, whose
// Make delivers the answers to the widget.
class ScreenshotFixture : public devicesheettest::DeviceSheetFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        DeviceSheetFixture::SetUp();
        // Set before a test calls Make, so the widget is created on a host that already reports
        // the direction.
        host.resources.rightToLeft = GetParam();
        // Without this function the shared fixture would record the requests and leave them
        // unanswered, and the panels would have nothing to show.
        answerFor = [](const QString& request) { return Answer(request); };
    }
    static QString Answer(const QString& request) {
        // A request begins with ";#FCT#;", seven characters, followed by a four-digit code. From
        // ";#FCT#;4000;#SEP1#;..." this takes "4000".
        const QString code = request.mid(7, 4);
        // Standby read: pair 2 is the sleep time and pair 4 the standby time, both in seconds, so
        // 1800 and 600 are shown as 30 and 10 minutes.
        if (code == "4000") {
            return Encode("1;#SEP2#;1;#SEP1#;2;#SEP2#;1800;#SEP1#;3;#SEP2#;1;#SEP1#;4;#SEP2#;600;#SEP1#;5;#SEP2#;0");
        }
        // Ribbon read: pair 3 ends up in ValueLabel1 and pair 8 in the progress bar. The pair
        // numbers are not contiguous, as there is no pair 2.
        if (code == "1003") {
            return Encode("1;#SEP2#;1;#SEP1#;3;#SEP2#;YMCKO colour ribbon;#SEP1#;4;#SEP2#;Serial R-1187;#SEP1#;"
                          "5;#SEP2#;140 panels left;#SEP1#;6;#SEP2#;Lot 4417;#SEP1#;7;#SEP2#;1;#SEP1#;8;#SEP2#;40");
        }
        // Laminator read: pairs 7 to 11 carry five different numbers (8, 12, 6, 14, 10), so a
        // slider filled from the wrong one of them shows a wrong value.
        if (code == "5000") {
            return Encode("1;#SEP2#;2;#SEP1#;2;#SEP2#;RV;#SEP1#;3;#SEP2#;A;#SEP1#;4;#SEP2#;0;#SEP1#;5;#SEP2#;H;#SEP1#;"
                          "6;#SEP2#;Holographic film;#SEP1#;7;#SEP2#;8;#SEP1#;8;#SEP2#;12;#SEP1#;9;#SEP2#;6;#SEP1#;"
                          "10;#SEP2#;14;#SEP1#;11;#SEP2#;10;#SEP1#;12;#SEP2#;D");
        }
        // Pair 3 is "T2", one of the text ids that Texts("T", 20) puts into the host's texts.
        if (code == "5003") {
            return Encode("1;#SEP2#;2;#SEP1#;2;#SEP2#;Ready;#SEP1#;3;#SEP2#;T2");
        }
        // Pair 2 is the name expected in ValueLabel1. The lengths in pairs 6 to 8 are bare numbers
        // here, and the same amounts with their unit come under code 5005.
        if (code == "5004") {
            return Encode("1;#SEP2#;2;#SEP1#;2;#SEP2#;Laminator L1;#SEP1#;3;#SEP2#;SN 55012;#SEP1#;4;#SEP2#;FW 3.2;"
                          "#SEP1#;5;#SEP2#;1204;#SEP1#;6;#SEP2#;120;#SEP1#;7;#SEP2#;35;#SEP1#;8;#SEP2#;7");
        }
        if (code == "5005") {
            return Encode("1;#SEP2#;120 m;#SEP1#;2;#SEP2#;35 m;#SEP1#;3;#SEP2#;7 m");
        }
        // A string built from a literal is not null, so the shared fixture still passes it to
        // OnSetValue. A request with a code not listed above is therefore answered rather than
        // left open.
        return QString("");
    }
    // Returns name and value pairs for Make and registers a text for each id on the way. With
    // prefix "S", the third pass adds "textID3", "S3" to the list and stores "Text 3", or its
    // Arabic form, under S3. Because it is called in the argument list of Make, the texts exist
    // before the widget is created.
    QStringList Texts(const char* prefix, int count) {
        QStringList list;
        for (int i = 1; i <= count; ++i) {
            const QString id = QString(prefix) + QString::number(i);
            list << "textID" + QString::number(i) << id;
            host.resources.texts.insert(id, (GetParam() ? QString::fromUtf8("نص ") : QString("Text ")) +
                                                QString::number(i));
        }
        return list;
    }
    // Direction and size are settled before the picture is taken, since mirroring and the longer
    // or shorter texts change the layout. The suffix gives the two runs of a test different
    // picture names, such as "standby01-ltr" and "standby01-rtl".
    QImage Shoot(const char* name) {
        QWidget* top = widget->GetWidget();
        // Set on the top widget, from which Qt passes the direction on to children that have none
        // of their own.
        top->setLayoutDirection(GetParam() ? Qt::RightToLeft : Qt::LeftToRight);
        top->adjustSize();
        return uitest::Screenshot(top, QString(name) + (GetParam() ? "-rtl" : "-ltr"));
    }
    // As a member it exists before SetUp runs and goes only after TearDown has destroyed the
    // widget.
    kyvtest::TempMachineRoot root; // the laminator editor keeps its card-type profiles under the root

    // A coarse check without a reference picture: the image must be larger than 100 by 40 pixels
    // and have more than 50 pixels counted as black. A collapsed layout fails the first part, and
    // a panel drawn without dark text or lines fails the second.
    static bool NotBlank(const QImage& image) {
        return image.width() > 100 && image.height() > 40 && uitest::CountColour(image, QColor(Qt::black), 80) > 50;
    }
};

// The answered times, 600 and 1800, differ from the default values 300 and 600 in the parameters.
// The 10 and 30 expected below can therefore come only from the answer, and both lie within the
// limits 1 to 60 and 1 to 120.
TEST_P(ScreenshotFixture, StandbyEditor) {
    ISheetUIManager* editor = Make("standby01", Texts("S", 16) + QStringList{"minWidth",
                                                                             "404",
                                                                             "itemMinWidth",
                                                                             "390",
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
                                                                             "300",
                                                                             "internalBottomSpacing1",
                                                                             "4",
                                                                             "internalBottomSpacing2",
                                                                             "6",
                                                                             "textMinHeight",
                                                                             "30",
                                                                             "buttonMinWidth",
                                                                             "90"});
    // An ASSERT, because the steps below look up children and use them without a null check.
    ASSERT_TRUE(editor->Initialize());
    editor->OnTranslateUI();
    // Emits the read, which the fixture answers inside the same call, so no event loop has to run
    // before the checks.
    editor->OnRefreshSheet(true, "", 0, {});
    EXPECT_EQ(Find<QSpinBox>("StandbySpinBox")->value(), 10);
    EXPECT_EQ(Find<QSpinBox>("SleepSpinBox")->value(), 30);
    EXPECT_TRUE(Find<QCheckBox>("CheckBox2")->isChecked() && Find<QPushButton>("Button1")->isEnabled());
    // The checks above are EXPECTs, so the picture is still taken when one of them fails and can
    // help to find out why.
    EXPECT_TRUE(NotBlank(Shoot("standby01")));
}

// The panel is given twelve texts, while the values it shows come from the answer to code 1003.
// The two checks cover one text value and one number.
TEST_P(ScreenshotFixture, RibbonPanel) {
    ISheetUIManager* panel =
        Make("supervisedribbon01",
             Texts("R", 12) + QStringList{"minWidth", "404", "label1MinWidth", "130", "label2MinWidth", "220"});
    ASSERT_TRUE(panel->Initialize());
    panel->OnTranslateUI();
    panel->OnRefreshSheet(true, "", 0, {});
    // Pair 8 of the answer is 40, and the bar shows it unconverted.
    EXPECT_EQ(Find<QProgressBar>("ProgressBar")->value(), 40);
    EXPECT_EQ(Find<QLabel>("ValueLabel1")->text(), "YMCKO colour ribbon");
    EXPECT_TRUE(NotBlank(Shoot("supervisedribbon01")));
}

// The widths in the parameters keep the many rows of this editor apart in both directions. The
// card-type file named here belongs to the temporary root of the fixture.
TEST_P(ScreenshotFixture, LaminatorEditor) {
    ISheetUIManager* editor = Make("lamination01", Texts("L", 40) + QStringList{"minWidth",
                                                                                "404",
                                                                                "itemMinWidth4",
                                                                                "394",
                                                                                "itemMinWidth3",
                                                                                "350",
                                                                                "itemWidth1",
                                                                                "150",
                                                                                "textWidth1",
                                                                                "110",
                                                                                "textWidth2",
                                                                                "150",
                                                                                "textWidth3",
                                                                                "90",
                                                                                "textWidth4",
                                                                                "100",
                                                                                "lineEditWidth",
                                                                                "28",
                                                                                "textMinWidth3",
                                                                                "24",
                                                                                "itemMinWidth1",
                                                                                "140",
                                                                                "itemMinWidth2",
                                                                                "140",
                                                                                "buttonMinWidth",
                                                                                "90",
                                                                                "customDuvoTypeFilename",
                                                                                "DuvoTypes.txt",
                                                                                "dialogValidator",
                                                                                ".+"});
    ASSERT_TRUE(editor->Initialize());
    editor->OnRefreshSheet(true, "", 0, {});
    // Slider4 shows pair 10, which is 14. Its neighbours, pairs 9 and 11, are 6 and 10, so a shift
    // by one pair would be noticed.
    EXPECT_EQ(Find<QSlider>("Slider4")->value(), 14);
    // Pair 6 of the answer, shown as it came.
    EXPECT_EQ(Find<QLabel>("InfoValueLabel")->text(), "Holographic film");
    EXPECT_TRUE(Find<QSlider>("Slider3")->isEnabled()); // RV: both sides
    EXPECT_TRUE(NotBlank(Shoot("lamination01")));
}

// This panel is filled from more than one answer. The name checked below occurs only in the reply
// to 5004 and "7 m" only in the reply to 5005, so the test fails if either request is not sent or
// its reply is dropped.
TEST_P(ScreenshotFixture, LaminatorStatusPanel) {
    ISheetUIManager* panel = Make("lamination02", Texts("T", 20) + QStringList{"minWidth",
                                                                               "404",
                                                                               "containerWidth",
                                                                               "394",
                                                                               "containerHeight",
                                                                               "240",
                                                                               "statusImageID",
                                                                               "0",
                                                                               "statusTextID",
                                                                               "T1",
                                                                               "textWidth1",
                                                                               "200",
                                                                               "textWidth2",
                                                                               "150",
                                                                               "textMinWidth4",
                                                                               "180",
                                                                               "containerLeftSpacing",
                                                                               "8",
                                                                               "containerTopSpacing",
                                                                               "6",
                                                                               "containerRightSpacing",
                                                                               "8",
                                                                               "buttonMinWidth",
                                                                               "120"});
    ASSERT_TRUE(panel->Initialize());
    panel->OnTranslateUI();
    panel->OnRefreshSheet(true, "", 0, {});
    EXPECT_EQ(Find<QLabel>("ValueLabel1")->text(), "Laminator L1");
    // The unit shows which answer was used: 5004 has a plain 7 in pair 8, and 5005 has "7 m" in
    // pair 3.
    EXPECT_EQ(Find<QLabel>("ValueLabel7")->text(), "7 m");
    EXPECT_TRUE(Find<QPushButton>("ReportButton")->isEnabled());
    EXPECT_TRUE(NotBlank(Shoot("lamination02")));
}

// Each of the four tests runs twice, with false giving the "-ltr" pictures and true the "-rtl"
// ones.
INSTANTIATE_TEST_SUITE_P(BothDirections, ScreenshotFixture, ::testing::Values(false, true));

} // namespace
