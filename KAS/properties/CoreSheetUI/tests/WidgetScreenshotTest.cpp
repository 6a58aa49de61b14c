// One of every setting and information widget on a page, drawn in both directions: the screenshots go under
// build/test-output/coresheetui_widgets_tests/.
#include "WidgetTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using widgettest::Encoded;
using widgettest::Make;
using widgettest::ScriptedFrame;
using widgettest::WidgetHost;

// One row per widget on the page: the ID handed to the widget factory, its page parameters as
// alternating names and values, and the setting value pushed once it is built. An empty value
// suits rows that show a fixed title or fetch their content by request.
struct Sheet {
    const char* key;
    QStringList pairs;
    const char* value;
};

// Each direction gets a new host, page and set of widgets, so no texts or state carry over from
// the first pass to the second.
TEST(WidgetScreenshots, EveryWidgetInBothDirections) {
    for (const bool rightToLeft : {false, true}) {
        WidgetHost host;
        host.resources.rightToLeft = rightToLeft;
        const QStringList texts{"Orientation", "Portrait", "Landscape", "Copies",     "Serial number", "Options",
                                "Printer",     "Add",      "Remove",    "Remove all", "Area",          "Field"};
        // In the right-to-left pass each text starts with a Hebrew letter, so "Portrait" and its
        // translated form differ. Checks must therefore compare with the host's table and not with
        // the bare ID.
        for (const QString& text : texts) {
            host.resources.texts.insert(text, rightToLeft ? QString::fromUtf8("\u05d0 ") + text : text);
        }
        // Two lookups lead to a shown value: value "1" of "Orientation" gives the ID "Landscape"
        // under "Orientation/1/0", and that ID then gives the text from the resources.
        host.translations.ids.insert("Orientation/0/0", "Portrait");
        host.translations.ids.insert("Orientation/1/0", "Landscape");
        const QStringList common{"minWidth", "404", "leftSpacing", "20", "rightSpacing", "4"};
        // The order of the rows matters, because the checks below pick widgets by position: 1 is
        // combobox01, 6 is area01, and 9 and 10 are the two that send requests. A new row in the
        // middle shifts them all.
        const std::vector<Sheet> sheets = {
            {"title01", {"textID", "Printer"}, ""},
            {"combobox01",
             {"AllowedValues", "LIST:0,1", "DefaultValue", "0", "SettingKey", "Orientation", "hasTitle", "true",
              "titleTextID", "Orientation", "titleMinWidth", "120"},
             "1"},
            {"radio01", {"AllowedValues", "LIST:0,1", "DefaultValue", "0", "SettingKey", "Orientation"}, "0"},
            {"checkbox01", {"AllowedValues", "LIST:0,1", "DefaultValue", "0", "textID", "Landscape"}, "0"},
            {"slider01",
             {"AllowedValues",     "RANGE:1,10", "DefaultValue", "5",    "hasLineEdit",       "true",
              "lineEditInputMask", "00",         "hasTitle",     "true", "titleTextID",       "Copies",
              "item1HasFixedSize", "true",       "item1Width",   "180",  "item2HasFixedSize", "true",
              "item2Width",        "30"},
             "7"},
            {"int", {"AllowedValues", "RANGE:1,10", "DefaultValue", "5"}, "3"},
            {"area01",
             {"textID1",           "Area",   "textID2",    "Area",       "textID3",       "Add",
              "textID4",           "Remove", "textID5",    "Remove all", "textID6",       "Field",
              "textID7",           "Field",  "textID8",    "Field",      "lineEditWidth", "40",
              "lineEditInputMask", "9999",   "listHeight", "50",         "AllowedValues", "TEXT"},
             "10x20x30x40:50x60x70x80"},
            {"mag01",
             {"textID1", "Field", "textID2", "Field", "lineEditWidth", "20", "lineEditRegExp", "[0-9A-Z]",
              "AllowedValues", "TEXT"},
             "AB"},
            {"label01",
             {"FunctionID", "1", "SettingKey", "Orientation", "AllowedValues", "LIST:0,1", "DefaultValue", "0",
              "hasTitle", "true", "titleTextID", "Orientation", "titleMinWidth", "120"},
             "1"},
            {"label02",
             {"FunctionID", "3002", "groupInfoKeyID", "2", "infoKeyID", "1", "hasTitle", "true", "titleTextID",
              "Serial number", "titleMinWidth", "120", "dataWidth", "120"},
             ""},
            {"list01",
             {"textID1", "Options", "FunctionID", "3002", "groupInfoKeyID", "3", "infoKeyID", "1", "listHeight", "60"},
             ""},
        };
        QWidget page;
        page.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        auto* layout = new QVBoxLayout(&page);
        std::vector<std::unique_ptr<ISheetUIManager>> widgets;
        // Declared after the widgets so that the frames are destroyed first; each frame holds a
        // plain pointer to its widget.
        std::vector<std::unique_ptr<ScriptedFrame>> frames;
        for (const Sheet& sheet : sheets) {
            widgets.push_back(Make(host, sheet.key, sheet.pairs + common));
            ASSERT_TRUE(widgets.back()->Initialize()) << sheet.key;
            frames.push_back(std::make_unique<ScriptedFrame>(widgets.back().get()));
            // The script must be in place before Push, since a frame without one records a request
            // but answers nothing. A request ending in "#;2" gets the single serial number for
            // label02; others get the two-entry list for list01.
            frames.back()->answer = [](const QString& request) {
                return request.endsWith("#;2") ? Encoded("2_1;#SEP2#;SN-0042")
                                               : Encoded("3_1;#SEP2#;Magnetic encoder;#SEP3#;Lamination module");
            };
            layout->addWidget(widgets.back()->GetWidget());
            widgets.back()->OnTranslateUI();
            frames.back()->Push(sheet.value);
        }
        page.show();
        const QImage image = uitest::Screenshot(&page, rightToLeft ? "widgets-rtl" : "widgets-ltr");
        EXPECT_FALSE(image.isNull());
        EXPECT_GT(image.height(), 500);
        for (size_t i = 0; i < widgets.size(); ++i) {
            if (QString(sheets[i].key) == "int") {
                continue; // no margins of its own
            }
            // Left and right spacing follow the reading direction: 20 and 4 become a left margin
            // of 4 and a right margin of 20 when mirrored.
            const QMargins margins = widgets[i]->GetWidget()->layout()->contentsMargins();
            EXPECT_EQ(margins.left(), rightToLeft ? 4 : 20) << sheets[i].key;
            EXPECT_EQ(margins.right(), rightToLeft ? 20 : 4) << sheets[i].key;
        }
        EXPECT_EQ(widgets[1]->GetWidget()->findChild<QComboBox*>()->currentText(),
                  host.resources.texts.value("Landscape"));
        EXPECT_TRUE(widgets[2]->GetWidget()->findChildren<QRadioButton*>().at(0)->isChecked());
        // The pushed value is "0", so for LIST:0,1 it is the first value, not "1", that ticks the
        // box.
        EXPECT_TRUE(widgets[3]->GetWidget()->findChildren<QCheckBox*>().last()->isChecked());
        EXPECT_EQ(widgets[4]->GetWidget()->findChild<QSlider*>()->value(), 7);
        // The colon separates areas, so the pushed text with one colon makes two rows.
        EXPECT_EQ(widgets[6]->GetWidget()->findChild<QListWidget*>()->count(), 2);
        EXPECT_EQ(widgets[9]->GetWidget()->findChild<QLineEdit*>()->text(), "SN-0042");
        EXPECT_EQ(widgets[10]->GetWidget()->findChild<QListWidget*>()->count(), 2);
        // Loading and refreshing a value must not be reported back as a change of the bind state.
        for (const auto& frame : frames) {
            EXPECT_TRUE(frame->bindChanges.isEmpty());
        }
        // Only label02 and list01 may send anything; a setting widget that sent a value here would
        // be echoing what it was just given.
        for (size_t i = 0; i < frames.size(); ++i) {
            const bool requests = i >= 9;
            EXPECT_EQ(frames[i]->sent.isEmpty(), !requests) << sheets[i].key;
        }
    }
}

} // namespace
