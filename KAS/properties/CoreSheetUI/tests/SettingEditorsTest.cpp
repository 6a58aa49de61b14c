// The setting editors: which page parameters initialise them, what a refresh shows, and what reaches the
// frame (only the user's edits, in the value texts the setting expects).
#include "WidgetTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using widgettest::Make;
using widgettest::ScriptedFrame;
using widgettest::WidgetHost;

// One row of a parameter table: the parameters a widget is made with and whether Initialize must
// accept them.
struct InitCase {
    // Appears in failure messages, to tell the rows of one table apart.
    const char* name;
    // A flat list of parameter names and values in turn: even positions are names, odd positions
    // their values.
    QStringList pairs;
    bool passes;
};

// Makes a new widget for each row, so no row sees what an earlier one set up; the host is shared.
// The ASSERT leaves this helper only, and the calling test goes on after it.
void ExpectInitialize(const char* key, const std::vector<InitCase>& cases, WidgetHost& host) {
    for (const InitCase& c : cases) {
        auto widget = Make(host, key, c.pairs);
        ASSERT_NE(widget, nullptr) << key;
        EXPECT_EQ(widget->Initialize(), c.passes) << key << ": " << c.name;
        // The inner widget is required only after a successful Initialize; what GetWidget gives
        // after a refusal is left open.
        if (c.passes) {
            EXPECT_NE(widget->GetWidget(), nullptr) << key << ": " << c.name;
        }
    }
}

// A ribbon list with one ribbon "YMCKO" whose presets are keyed 0, 1 and 2.
const char kRibbonList[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Data><RibbonItemList type="List" version="1.0"><item type="RibbonItem" version="1.0">
<ribbonID type="String" version="1.0">1</ribbonID>
<translationRibbonID type="String" version="1.0">R1</translationRibbonID>
<translationRange1RibbonID type="String" version="1.0">R1</translationRange1RibbonID>
<translationRange2RibbonID type="String" version="1.0">R1</translationRange2RibbonID>
<gpdRibbonCode type="String" version="1.0">YMCKO</gpdRibbonCode>
<substituableRibbonID type="String" version="1.0">0</substituableRibbonID>
<ribbonRangeTypeID type="String" version="1.0">1</ribbonRangeTypeID>
<ribbonOverlay type="String" version="1.0">true</ribbonOverlay>
<ribbonK type="String" version="1.0">true</ribbonK>
<ribbonOnlyK type="String" version="1.0">false</ribbonOnlyK>
<ribbonShort type="String" version="1.0">false</ribbonShort>
<defaultUIDuplexPresetID type="String" version="1.0">0</defaultUIDuplexPresetID>
<uiSimplexPresetID type="String" version="1.0">1</uiSimplexPresetID>
<duplexPresetItemManagerMap type="List" version="1.0">%1</duplexPresetItemManagerMap>
</item></RibbonItemList></Data>
)";
// One preset entry of the ribbon list. A single arg() call replaces each %1 in it, so the number 2
// gives key 2, ID 2, DP2, DPD2 and MODE2 together.
const char kPreset[] = R"(<item type="Pair" version="1.0"><key type="String" version="1.0">%1</key>
<value type="DuplexPresetItem" version="1.0">
<duplexPresetID type="String" version="1.0">%1</duplexPresetID>
<translationDuplexPresetID type="String" version="1.0">DP%1</translationDuplexPresetID>
<descriptionDuplexPresetID type="String" version="1.0">DPD%1</descriptionDuplexPresetID>
<gpdDuplexModeCode type="String" version="1.0">MODE%1</gpdDuplexModeCode>
<rectoVirtualPrinterRibbonID type="String" version="1.0">1</rectoVirtualPrinterRibbonID>
<versoVirtualPrinterRibbonID type="String" version="1.0">1</versoVirtualPrinterRibbonID>
<duplexPresetCustom type="String" version="1.0">false</duplexPresetCustom>
</value></item>)";

// Prepares what the three modes of the list box draw on: a ribbon file in a temporary folder,
// translation IDs for the Orientation values and the texts behind those IDs. The tests then push
// values through a ScriptedFrame and read back captions and sent values.
class ComboBox01Test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        host.printer.folder = folder.path();
        QFile file(folder.filePath("Ribbons.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The three presets are joined first and then put in place of the one %1 of kRibbonList.
        // They hold no marker of their own by then, so the second replacement leaves them alone.
        const QString presets = QString(kPreset).arg(0) + QString(kPreset).arg(1) + QString(kPreset).arg(2);
        file.write(QString(kRibbonList).arg(presets).toUtf8());
        // The preset IDs come from the ribbon file, their texts from here: preset 2 is shown as
        // "text DP2" and described by "text DPD2".
        for (const char* id : {"DP0", "DP1", "DP2", "DPD0", "DPD1", "DPD2"}) {
            host.resources.texts.insert(id, QStringLiteral("text ") + id);
        }
        for (const char* value : {"0", "1", "2"}) {
            // The last part of the key picks the kind of text: 0 for the caption, 1 for the
            // description. Value 2 thus leads by Orientation/2/0 to O2 and "Caption 2", and by
            // Orientation/2/1 to OD2 and "About 2".
            host.translations.ids.insert(QStringLiteral("Orientation/%1/0").arg(value),
                                         QStringLiteral("O%1").arg(value));
            host.translations.ids.insert(QStringLiteral("Orientation/%1/1").arg(value),
                                         QStringLiteral("OD%1").arg(value));
            host.resources.texts.insert(QStringLiteral("O%1").arg(value), QStringLiteral("Caption %1").arg(value));
            host.resources.texts.insert(QStringLiteral("OD%1").arg(value), QStringLiteral("About %1").arg(value));
        }
        // customMode names this ID as customListTextID; its text labels the entry that stands for
        // no value.
        host.resources.texts.insert("Empty", "(none)");
    }

    static QComboBox* Box(ISheetUIManager* widget) { return widget->GetWidget()->findChild<QComboBox*>(); }
    static QStringList Captions(QComboBox* box) {
        QStringList captions;
        for (int i = 0; i < box->count(); ++i) {
            captions << box->itemText(i);
        }
        return captions;
    }
    // What a user's choice of the item at index does: the list box focused, Home for the first item, else
    // arrow keys from the current one (each step a choice).
    static void Choose(QComboBox* box, int index) {
        // Home makes one choice, whatever the distance. Going from item 2 to item 0 with the arrow
        // key would choose item 1 on the way, and the frame would record that value too.
        if (index == 0) {
            QTest::keyClick(box, Qt::Key_Home);
        }
        // The index must be below the number of items: at the last item the key no longer moves
        // the selection, and the loop would not end.
        while (box->currentIndex() < index) {
            QTest::keyClick(box, Qt::Key_Down);
        }
        while (box->currentIndex() > index) {
            QTest::keyClick(box, Qt::Key_Up);
        }
    }

    // Removes its directory when destroyed. Members go in reverse order, so the host that points
    // at the folder is gone first.
    QTemporaryDir folder;
    WidgetHost host;
    // Valid parameters of the plain list. Tests append pairs to switch on further features, or to
    // provoke a refusal.
    const QStringList listMode{"AllowedValues", "LIST:0,1,2", "DefaultValue", "1", "SettingKey", "Orientation"};
    // The custom list takes its items from customListItems, with AllowedValues TEXT in place of a
    // LIST.
    const QStringList customMode{"hasCustomList",   "true",      "AllowedValues",    "TEXT",
                                 "customListItems", "A4,Letter", "customListTextID", "Empty"};
    // Here the captions come from the presets in the ribbon file, and ribbonKey names the setting
    // whose current value selects the ribbon.
    const QStringList duplexMode{"hasDuplexPresetFct", "true",        "AllowedValues",  "LIST:0,1,2",
                                 "DefaultValue",       "0",           "ribbonFile",     "Ribbons.xml",
                                 "ribbonKey",          "GRibbonType", "hasDescription", "true"};
};

// The two flags select the custom list or the duplex presets, and without either the plain list
// applies. Each mode has its own demands, and setting both flags is refused.
TEST_F(ComboBox01Test, ParametersChooseOneOfThreeModes) {
    const QStringList both{"hasCustomList", "true", "hasDuplexPresetFct", "true", "AllowedValues", "TEXT"};
    // Flags and prefixes are compared exactly. "True" leaves hasTitle off, so the missing title
    // text does not matter, whereas "true" without a text is refused; in the same way "list:" is
    // not taken for "LIST:".
    ExpectInitialize("combobox01",
                     {
                         {"list mode", listMode, true},
                         {"default outside the list",
                          {"AllowedValues", "LIST:0,1,2", "DefaultValue", "3", "SettingKey", "Orientation"},
                          false},
                         {"list without setting key", {"AllowedValues", "LIST:0,1,2", "DefaultValue", "1"}, false},
                         {"list in lower case",
                          {"AllowedValues", "list:0,1,2", "DefaultValue", "1", "SettingKey", "Orientation"},
                          false},
                         {"custom list", customMode, true},
                         {"custom list with description", customMode + QStringList{"hasDescription", "true"}, false},
                         {"custom list over LIST:", {"hasCustomList", "true", "AllowedValues", "LIST:0,1"}, false},
                         {"both modes", both, false},
                         {"duplex presets", duplexMode, true},
                         {"duplex without ribbon key",
                          {"hasDuplexPresetFct", "true", "AllowedValues", "LIST:0", "DefaultValue", "0", "ribbonFile",
                           "Ribbons.xml"},
                          false},
                         {"duplex ribbon file missing",
                          {"hasDuplexPresetFct", "true", "AllowedValues", "LIST:0", "DefaultValue", "0", "ribbonFile",
                           "None.xml", "ribbonKey", "GRibbonType"},
                          false},
                         {"bind box without tool tip", listMode + QStringList{"showBindState", "true"}, false},
                         {"bind box", listMode + QStringList{"showBindState", "true", "bindTextID", "B"}, true},
                         {"title without text", listMode + QStringList{"hasTitle", "true"}, false},
                         {"title flag not exactly true", listMode + QStringList{"hasTitle", "True"}, true},
                     },
                     host);
}

// Follows one list box through refreshes, a user's choice and the states that disable it, checking
// after each that only what the user did has been reported.
TEST_F(ComboBox01Test, ListModeShowsCaptionsAndSendsOnlyUserChoices) {
    auto widget = Make(host, "combobox01",
                       listMode + QStringList{"hasDescription", "true", "showBindState", "true", "bindTextID", "B"});
    ASSERT_TRUE(widget->Initialize());
    ScriptedFrame frame(widget.get());
    // Counts the widget's own signal, independently of what the frame records.
    QSignalSpy sent(widget.get(), &ISheetUIManager::SignalSetValue);
    QComboBox* box = Box(widget.get());
    // OnSetValue alone changes nothing on screen; the items appear when the frame pushes a
    // refresh.
    widget->OnSetValue("2");
    EXPECT_EQ(box->count(), 0); // stored only
    frame.Push("2");
    EXPECT_EQ(Captions(box), (QStringList{"Caption 0", "Caption 1", "Caption 2"}));
    EXPECT_EQ(box->currentIndex(), 2);
    // The description is the last label in the widget, a position that other tests here rely on
    // too.
    auto* description = widget->GetWidget()->findChildren<QLabel*>().last();
    EXPECT_EQ(description->text(), "About 2");
    EXPECT_TRUE(box->isEnabled());
    frame.Push("7"); // not among the items: the first is shown
    EXPECT_EQ(box->currentIndex(), 0);
    frame.Push("1");
    // Three refreshes have moved the selection to 2, 0 and 1 by now. Had they been sent like
    // choices, a refresh would write back values the user did not pick, such as the first item
    // shown for the unknown 7.
    EXPECT_EQ(sent.count(), 0); // refreshes select without sending
    EXPECT_TRUE(frame.bindChanges.isEmpty());
    box->setFocus();
    // From item 1 to item 2 is a single key step, hence the single value expected.
    Choose(box, 2);
    EXPECT_EQ(frame.sent, (QStringList{"2"}));
    frame.Push("1", true, 1); // shown, not editable
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(box->currentIndex(), 1);
    frame.Push("1", false); // unbound: empty and disabled
    EXPECT_EQ(box->count(), 0);
    EXPECT_FALSE(box->isEnabled());
    // The description belongs to the selected item, so it empties along with the list.
    EXPECT_TRUE(description->text().isEmpty());
    EXPECT_FALSE(description->isEnabled());
    auto* bind = widget->GetWidget()->findChild<QCheckBox*>();
    // Changing the mark from outside a refresh counts as the user's action and is reported once.
    bind->setChecked(true);
    EXPECT_EQ(frame.bindChanges, (QList<bool>{true}));
    // The refresh takes the mark away again. The list of bind changes still holds just the earlier
    // true, so clearing the mark is not reported as a change.
    frame.Push("1", true, 0); // cleared and disabled
    EXPECT_FALSE(bind->isChecked());
    EXPECT_FALSE(bind->isEnabled());
    EXPECT_EQ(frame.bindChanges, (QList<bool>{true}));
}

// The entry for no value stands before the configured items, which moves A4 to index 1 and Letter
// to index 2.
TEST_F(ComboBox01Test, CustomListSendsTheEmptyValueOrTheText) {
    auto widget = Make(host, "combobox01", customMode);
    ASSERT_TRUE(widget->Initialize());
    ScriptedFrame frame(widget.get());
    QComboBox* box = Box(widget.get());
    frame.Push("Letter");
    EXPECT_EQ(Captions(box), (QStringList{"(none)", "A4", "Letter"}));
    EXPECT_EQ(box->currentIndex(), 2);
    // B5 is not among the items, so the entry for no value is shown in its place.
    frame.Push("B5");
    EXPECT_EQ(box->currentIndex(), 0);
    box->setFocus();
    // The box stands at 0 after B5. One step down sends "A4", and Home then sends the empty value,
    // not the caption "(none)".
    Choose(box, 1);
    Choose(box, 0);
    EXPECT_EQ(frame.sent, (QStringList{"A4", ""}));
}

// The setting counts from 1 while the presets count from 0: a stored 3 selects preset 2, and
// choosing preset 0 sends "1".
TEST_F(ComboBox01Test, DuplexPresetsOfTheCurrentRibbonSendThePresetNumberPlusOne) {
    auto widget = Make(host, "combobox01", duplexMode);
    ASSERT_TRUE(widget->Initialize());
    ScriptedFrame frame(widget.get());
    // The frame answers a question for a setting with its allowed values and its current value.
    // The current one, YMCKO, is matched with the ribbon code in the file.
    frame.items.insert("GRibbonType", {"LIST:YMCKO,KO", "YMCKO"});
    QComboBox* box = Box(widget.get());
    frame.Push("3");
    // The widget asks for the ribbon during the refresh, under the name given as ribbonKey.
    EXPECT_EQ(frame.askedItems, (QStringList{"GRibbonType"}));
    EXPECT_EQ(Captions(box), (QStringList{"text DP0", "text DP1", "text DP2"}));
    EXPECT_EQ(box->currentIndex(), 2); // value 3 is the preset 2
    EXPECT_EQ(widget->GetWidget()->findChildren<QLabel*>().last()->text(), "text DPD2");
    box->setFocus();
    Choose(box, 0);
    EXPECT_EQ(frame.sent, (QStringList{"1"}));
    // A ribbon the list lacks: empty captions.
    frame.items.insert("GRibbonType", {"LIST:KO", "KO"});
    // The number of entries follows AllowedValues, not the ribbon, so three entries remain even
    // though no preset supplies their texts.
    frame.Push("1");
    EXPECT_EQ(Captions(box), (QStringList{"", "", ""}));
    frame.Push("1", false); // unbound: the ribbon is not asked for
    // Two bound refreshes asked once each. The user's choice in between did not ask, and neither
    // did the unbound refresh.
    EXPECT_EQ(frame.askedItems.size(), 2);
}

// A list box with nothing to offer says why, below it and as its accessible description, only then.
TEST_F(ComboBox01Test, AnEmptyListSaysWhy) {
    // Covers the reason given by emptyListTextID: first for duplex presets, then for a plain list
    // hidden by its state, and last for a box without the parameter.
    host.resources.texts.insert("Why", "Only with both sides");
    auto widget = Make(host, "combobox01", duplexMode + QStringList{"emptyListTextID", "Why"});
    ASSERT_TRUE(widget->Initialize());
    ScriptedFrame frame(widget.get());
    frame.items.insert("GRibbonType", {"LIST:YMCKO,KO", "YMCKO"});
    QComboBox* box = Box(widget.get());
    QLabel* description = widget->GetWidget()->findChildren<QLabel*>().last();
    // why is the expected reason. An empty string means that the list is filled and the ordinary
    // description must show.
    struct Case {
        bool bind;
        int uiState;
        const char* why;
    };
    // The filled case stands between empty ones on purpose: the reason has to disappear when items
    // come and return when they go.
    for (const Case& c : {Case{false, 2, "Only with both sides"}, Case{true, 0, "Only with both sides"},
                          Case{true, 2, ""}, Case{false, 3, "Only with both sides"}}) {
        frame.Push("3", c.bind, c.uiState);
        EXPECT_EQ(box->accessibleDescription(), c.why) << c.bind << c.uiState;
        // The reason and the preset's description share one label. With the list filled, value 3
        // is preset 2 and the label reads "text DPD2".
        EXPECT_EQ(description->text(), *c.why ? QString(c.why) : QString("text DPD2")) << c.bind << c.uiState;
    }
    // A setting of the list mode that the rules hide (set elsewhere, as the ribbon type from the printer's
    // ribbon) shows its value alone, greyed, beside why; shown again it offers its list. Without the parameter,
    // or with a value outside the list, it stays empty.
    auto hidden = Make(host, "combobox01", listMode + QStringList{"hasDescription", "true", "emptyListTextID", "Why"});
    ASSERT_TRUE(hidden->Initialize());
    ScriptedFrame hiddenFrame(hidden.get());
    QComboBox* hiddenBox = Box(hidden.get());
    // State 0 would normally empty the box. With emptyListTextID set, the caption of the stored
    // value remains as the one item, at index 0 although the value is 2.
    hiddenFrame.Push("2", true, 0);
    EXPECT_EQ(Captions(hiddenBox), QStringList{"Caption 2"});
    EXPECT_EQ(hiddenBox->currentText(), "Caption 2");
    EXPECT_FALSE(hiddenBox->isEnabled());
    EXPECT_EQ(hiddenBox->accessibleDescription(), "Only with both sides");
    EXPECT_EQ(hidden->GetWidget()->findChildren<QLabel*>().last()->text(), "Only with both sides");
    // Coming back from the hidden state has to restore all three items, not add to the single one,
    // and to take the reason away.
    hiddenFrame.Push("1", true, 2);
    EXPECT_EQ(Captions(hiddenBox), (QStringList{"Caption 0", "Caption 1", "Caption 2"}));
    EXPECT_EQ(hiddenBox->currentText(), "Caption 1");
    EXPECT_TRUE(hiddenBox->isEnabled());
    EXPECT_EQ(hiddenBox->accessibleDescription(), "");
    // 7 has no caption in the list, so there is nothing to show alone.
    hiddenFrame.Push("7", true, 0);
    EXPECT_EQ(hiddenBox->count(), 0);
    auto hiddenPlain = Make(host, "combobox01", listMode);
    ASSERT_TRUE(hiddenPlain->Initialize());
    ScriptedFrame hiddenPlainFrame(hiddenPlain.get());
    // The same value and state as for the first hidden box; the difference is the missing
    // emptyListTextID alone.
    hiddenPlainFrame.Push("2", true, 0);
    EXPECT_EQ(Box(hiddenPlain.get())->count(), 0);

    // Without the parameter an empty list says nothing.
    auto plain = Make(host, "combobox01", duplexMode);
    ASSERT_TRUE(plain->Initialize());
    ScriptedFrame plainFrame(plain.get());
    // Unbound, so no ribbon needs to be scripted in this frame.
    plainFrame.Push("3", false);
    EXPECT_TRUE(Box(plain.get())->accessibleDescription().isEmpty());
    EXPECT_TRUE(plain->GetWidget()->findChildren<QLabel*>().last()->text().isEmpty());
}

} // namespace

namespace {

// The list is split at the commas and empty parts count. "LIST:0,,1" therefore has three values
// and is refused, while "LIST:,1" has two and passes, here without a DefaultValue.
TEST(Radio01, ParametersNeedExactlyTwoValues) {
    WidgetHost host;
    const QStringList key{"SettingKey", "Orientation"};
    ExpectInitialize(
        "radio01",
        {
            {"two values", key + QStringList{"AllowedValues", "LIST:0,1", "DefaultValue", "1"}, true},
            {"three", key + QStringList{"AllowedValues", "LIST:0,1,2", "DefaultValue", "1"}, false},
            {"one", key + QStringList{"AllowedValues", "LIST:0", "DefaultValue", "0"}, false},
            {"no prefix", key + QStringList{"AllowedValues", "0,1", "DefaultValue", "1"}, false},
            {"empty middle", key + QStringList{"AllowedValues", "LIST:0,,1", "DefaultValue", "0"}, false},
            {"empty first", key + QStringList{"AllowedValues", "LIST:,1"}, true},
            {"default outside", key + QStringList{"AllowedValues", "LIST:0,1", "DefaultValue", "2"}, false},
            {"no key", {"AllowedValues", "LIST:0,1", "DefaultValue", "1"}, false},
            {"bind box without tool tip",
             key + QStringList{"AllowedValues", "LIST:0,1", "DefaultValue", "1", "showBindState", "true"}, false},
            {"bind flag not exactly true",
             key + QStringList{"AllowedValues", "LIST:0,1", "DefaultValue", "1", "showBindState", "True"}, true},
        },
        host);
}

// Goes through captions, refreshes in six combinations of binding and state, and then real clicks,
// which are the first actions that may send.
TEST(Radio01, RefreshChecksByValueAndOnlyClicksSend) {
    WidgetHost host;
    // Only value 0 gets a translation, so the second button has to show the text for a missing
    // one.
    host.translations.ids.insert("Orientation/0/0", "O0");
    host.resources.texts.insert("O0", "Portrait");
    auto widget = Make(host, "radio01",
                       {"SettingKey", "Orientation", "AllowedValues", "LIST:0,1", "DefaultValue", "1", "showBindState",
                        "true", "bindTextID", "B", "leftSpacing", "6"});
    ASSERT_TRUE(widget->Initialize());
    ScriptedFrame frame(widget.get());
    QList<QRadioButton*> buttons = widget->GetWidget()->findChildren<QRadioButton*>();
    ASSERT_EQ(buttons.size(), 2);
    auto* bind = widget->GetWidget()->findChild<QCheckBox*>();
    // The captions are read after an explicit OnTranslateUI.
    widget->OnTranslateUI();
    EXPECT_EQ(buttons[0]->text(), "Portrait");
    EXPECT_EQ(buttons[1]->text(), "Translation missing");
    struct Case {
        const char* value;
        bool bound;
        int uiState;
        // The expected marks of the two buttons, then whether the buttons and the bind box can be
        // used.
        bool first, second, enabled, bindEnabled;
    };
    // 7 is neither value and marks the second button, which also holds the default 1. States 1 and
    // 3 show the value but lock everything. An unbound setting clears both buttons and leaves the
    // bind box usable; state 0 clears and locks all three.
    const Case cases[] = {
        {"0", true, 2, true, false, true, true},    {"7", true, 2, false, true, true, true},
        {"0", true, 1, true, false, false, false},  {"1", true, 3, false, true, false, false},
        {"0", false, 2, false, false, false, true}, {"0", true, 0, false, false, false, false},
    };
    for (const Case& c : cases) {
        frame.Push(c.value, c.bound, c.uiState);
        EXPECT_EQ(buttons[0]->isChecked(), c.first) << c.value << c.uiState;
        EXPECT_EQ(buttons[1]->isChecked(), c.second) << c.value << c.uiState;
        EXPECT_EQ(buttons[0]->isEnabled(), c.enabled) << c.value << c.uiState;
        EXPECT_EQ(bind->isEnabled(), c.bindEnabled) << c.value << c.uiState;
        // The mark of the bind box follows the binding, except that state 0 removes it.
        EXPECT_EQ(bind->isChecked(), c.bound && c.uiState != 0);
    }
    // The marks changed several times in the loop, yet neither values nor bind changes were
    // reported.
    EXPECT_TRUE(frame.sent.isEmpty());
    EXPECT_TRUE(frame.bindChanges.isEmpty());
    // Puts the mark on the first button, so that the click on the second is a real change.
    frame.Push("0");
    widget->GetWidget()->show();
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    EXPECT_EQ(frame.sent, (QStringList{"1"}));
    // The box is marked after the bound refresh, so one click unbinds and reports false.
    QTest::mouseClick(bind, Qt::LeftButton);
    EXPECT_EQ(frame.bindChanges, (QList<bool>{false}));
    // leftSpacing is 6. In a right-to-left language that margin belongs on the right, and the
    // change takes effect at the next OnTranslateUI.
    host.resources.rightToLeft = true;
    widget->OnTranslateUI();
    EXPECT_EQ(widget->GetWidget()->layout()->contentsMargins().right(), 6);
}

// A check box needs a text, exactly two values and a default among them. Once pictures are
// switched on, the set has to be complete.
TEST(CheckBox01, ParametersTable) {
    WidgetHost host;
    const QStringList base{"textID", "T", "AllowedValues", "LIST:0,1", "DefaultValue", "0"};
    const QStringList pictures{"hasOrientationBitmap", "true", "orientationBitmapID1",  "P1",
                               "orientationBitmapID2", "P2",   "orientationBitmapID3",  "P3",
                               "orientationBitmapID4", "P4",   "orientationSettingKey", "Orientation"};
    QStringList missingPicture = pictures;
    // Position 7 holds the value of orientationBitmapID3; its name at position 6 stays, so the
    // parameter is present but empty.
    missingPicture[7] = "";
    ExpectInitialize("checkbox01",
                     {
                         {"plain", base, true},
                         {"no text", {"AllowedValues", "LIST:0,1", "DefaultValue", "0"}, false},
                         {"pictures", base + pictures, true},
                         {"a picture missing", base + missingPicture, false},
                         {"three values", {"textID", "T", "AllowedValues", "LIST:0,1,2", "DefaultValue", "0"}, false},
                         {"default outside", {"textID", "T", "AllowedValues", "LIST:0,1", "DefaultValue", "5"}, false},
                         {"bind without tool tip", base + QStringList{"showBindState", "true"}, false},
                     },
                     host);
}

// The mark depends on the value and on invertedValues, the picture on the value and on another
// setting, the orientation. Four combinations are refreshed for the plain and for the inverted
// box.
TEST(CheckBox01, MarksFollowTheValueAndPicturesTheOrientation) {
    WidgetHost host;
    for (const char* id : {"P1", "P2", "P3", "P4"}) {
        // Gives each picture ID a path of its own; the loop below checks which ID was asked for.
        host.resources.images.insert(id, QStringLiteral("/none/%1.png").arg(id));
    }
    const QStringList base{"textID",
                           "T",
                           "AllowedValues",
                           "LIST:0,1",
                           "DefaultValue",
                           "0",
                           "hasOrientationBitmap",
                           "true",
                           "orientationBitmapID1",
                           "P1",
                           "orientationBitmapID2",
                           "P2",
                           "orientationBitmapID3",
                           "P3",
                           "orientationBitmapID4",
                           "P4",
                           "orientationSettingKey",
                           "Orientation"};
    for (const bool inverted : {false, true}) {
        auto widget = Make(host, "checkbox01", base + QStringList{"invertedValues", inverted ? "true" : "false"});
        ASSERT_TRUE(widget->Initialize());
        ScriptedFrame frame(widget.get());
        widget->GetWidget()->show();
        // The bind box is the first check box in the widget, so the setting's own box is taken as
        // the last.
        auto* box = widget->GetWidget()->findChildren<QCheckBox*>().last();
        auto* picture = widget->GetWidget()->findChild<QLabel*>();
        struct Case {
            const char* value;
            const char* orientation;
            bool checked;
            QSize size;
        };
        // Value 0 means on in the plain box. Orientation 0 gives a picture 67 wide and 41 high,
        // orientation 1 one of 45 by 67.
        const Case cases[] = {
            {"0", "0", true, {67, 41}},
            {"0", "1", true, {45, 67}},
            {"1", "0", false, {67, 41}},
            {"1", "1", false, {45, 67}},
        };
        for (const Case& c : cases) {
            frame.items.insert("Orientation", {"LIST:0,1", c.orientation});
            // Emptied before each refresh, so that the picture found below was asked for by this
            // refresh and not by an earlier one.
            host.resources.asked.clear();
            frame.Push(c.value);
            // Comparing with != flips the expectation for the inverted box: value 0 is marked when
            // plain and unmarked when inverted.
            EXPECT_EQ(box->isChecked(), c.checked != inverted) << c.value << c.orientation;
            EXPECT_EQ(picture->size(), c.size) << c.value << c.orientation;
            // Value 0 uses pictures 1 and 2, value 1 uses 3 and 4, and orientation 0 takes the
            // higher of the pair. Value 0 with orientation 0 gives 1 + 1 = P2; value 1 with
            // orientation 1 gives 3 + 0 = P3.
            const int index = (QString(c.value) == "0" ? 1 : 3) + (QString(c.orientation) == "0" ? 1 : 0);
            EXPECT_TRUE(host.resources.asked.contains(QStringLiteral("1:P%1").arg(index))) << c.value << c.orientation;
        }
        // One question about the orientation for each of the four refreshes.
        EXPECT_EQ(frame.askedItems.size(), 4);
        EXPECT_TRUE(frame.sent.isEmpty());
        // Value 1 leaves the plain box unmarked and the inverted one marked. The first click flips
        // either to the state of value 0, the second back to that of value 1, so both send the
        // same pair.
        frame.Push("1");
        QTest::mouseClick(box, Qt::LeftButton); // on when plain, off when inverted: entry 0 either way
        EXPECT_EQ(box->isChecked(), !inverted);
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_EQ(frame.sent, (QStringList{"0", "1"}));
        // Value 0 would mark the plain box; being unbound wins over the value.
        frame.Push("0", false);
        EXPECT_FALSE(box->isChecked());
        EXPECT_FALSE(box->isEnabled());
    }
    // With alwaysGrayed the box still shows the value, 0 and therefore marked, but cannot be
    // changed even when bound.
    auto grayed = Make(host, "checkbox01",
                       {"textID", "T", "AllowedValues", "LIST:0,1", "DefaultValue", "0", "alwaysGrayed", "true"});
    ASSERT_TRUE(grayed->Initialize());
    ScriptedFrame frame(grayed.get());
    frame.Push("0");
    // This is the first check box, the bind box, not the setting's own.
    auto* box = grayed->GetWidget()->findChildren<QCheckBox*>().first();
    EXPECT_TRUE(grayed->GetWidget()->findChildren<QCheckBox*>().last()->isChecked());
    EXPECT_FALSE(grayed->GetWidget()->findChildren<QCheckBox*>().last()->isEnabled());
    EXPECT_TRUE(box->isEnabled()); // the bind box
}

} // namespace

namespace {

// Both ends of the range are valid defaults, so 0 and 10 pass and 11 does not. The parts depend on
// one another: a slider or a field must be shown, a field needs a mask, bitmaps need the slider,
// and their descriptions need the bitmaps.
TEST(Slider01, ParametersTable) {
    WidgetHost host;
    const QStringList range{"AllowedValues", "RANGE:0,10"};
    ExpectInitialize("slider01",
                     {
                         {"inside", range + QStringList{"DefaultValue", "5"}, true},
                         {"low end", range + QStringList{"DefaultValue", "0"}, true},
                         {"high end", range + QStringList{"DefaultValue", "10"}, true},
                         {"outside", range + QStringList{"DefaultValue", "11"}, false},
                         {"one bound", {"AllowedValues", "RANGE:0", "DefaultValue", "0"}, false},
                         {"list", {"AllowedValues", "LIST:0,10", "DefaultValue", "0"}, false},
                         {"nothing shown", range + QStringList{"DefaultValue", "5", "hasSlider", "false"}, false},
                         {"field without mask", range + QStringList{"DefaultValue", "5", "hasLineEdit", "true"}, false},
                         {"field only",
                          range + QStringList{"DefaultValue", "5", "hasSlider", "false", "hasLineEdit", "true",
                                              "lineEditInputMask", "00"},
                          true},
                         {"bitmaps without slider",
                          range + QStringList{"DefaultValue", "5", "hasSlider", "false", "hasLineEdit", "true",
                                              "lineEditInputMask", "00", "hasBitmap", "true"},
                          false},
                         {"descriptions without bitmaps",
                          range + QStringList{"DefaultValue", "5", "hasBitmapDescription", "true"}, false},
                         {"title without text", range + QStringList{"DefaultValue", "5", "hasTitle", "true"}, false},
                     },
                     host);
}

// A slider with a field beside it, in a window that is really shown, since the drag test works
// with pixel positions. The tests use slider and field directly and read the results from the
// frame.
class Slider01Test : public ::testing::Test {
protected:
    void SetUp() override {
        widget = Make(host, "slider01",
                      {"AllowedValues", "RANGE:0,10", "DefaultValue", "5", "hasLineEdit", "true", "lineEditInputMask",
                       "00", "minWidth", "400", "item1HasFixedSize", "true", "item1Width", "220"});
        ASSERT_TRUE(widget->Initialize());
        frame = std::make_unique<ScriptedFrame>(widget.get());
        // slider and field belong to the widget; the fixture only borrows them and must not delete
        // them.
        slider = widget->GetWidget()->findChild<QSlider*>();
        field = widget->GetWidget()->findChild<QLineEdit*>();
        widget->GetWidget()->show();
        // The handle positions are computed from the laid-out size, so the window has to be on
        // screen before a test asks for them.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget->GetWidget()));
    }
    // The centre of the handle when the slider stands at value.
    QPoint HandleAt(int value) const {
        // QSlider::initStyleOption is protected, so the option is filled from the public getters.
        // The wanted value takes the place of the current one, which gives the handle's position
        // without moving the slider.
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = slider->orientation();
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = value;
        option.sliderValue = value;
        option.upsideDown = slider->invertedAppearance();
        return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
    }

    WidgetHost host;
    std::unique_ptr<ISheetUIManager> widget;
    // Declared after widget and so destroyed before it; the frame works on that widget.
    std::unique_ptr<ScriptedFrame> frame;
    QSlider* slider = nullptr;
    QLineEdit* field = nullptr;
};

// Keeps apart two reactions to a drag: the field follows each step, while the frame hears of the
// final value alone.
TEST_F(Slider01Test, ADragSendsOneValueOnReleaseWhileTheFieldFollows) {
    frame->Push("2");
    EXPECT_EQ(slider->value(), 2);
    EXPECT_EQ(field->text(), "2");
    QStringList followed;
    // Connected after the refresh, so that its "2" is not among the recorded texts.
    QObject::connect(field, &QLineEdit::textChanged, [&](const QString& text) { followed << text; });
    // The press has to hit the handle itself. Pressing the groove would not start a drag, and the
    // moves would then do nothing.
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, HandleAt(2));
    ASSERT_TRUE(slider->isSliderDown());
    for (int value = 3; value <= 8; ++value) {
        // The handle dragged with the button held.
        QMouseEvent move(QEvent::MouseMove, HandleAt(value), slider->mapToGlobal(HandleAt(value)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers the move at once, so each position is handled before the next one is
        // computed.
        QApplication::sendEvent(slider, &move);
    }
    // Six moves and still nothing sent, as the button is held.
    EXPECT_TRUE(frame->sent.isEmpty());
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, HandleAt(8));
    EXPECT_EQ(frame->sent, (QStringList{"8"}));
    // The steps from 3 to 8 reach the field one by one, and the release adds no further change.
    EXPECT_EQ(followed, (QStringList{"3", "4", "5", "6", "7", "8"}));
}

// A key press has no release to wait for, so its value goes out immediately. Refreshes move the
// slider as well and must stay silent.
TEST_F(Slider01Test, KeysSendAtOnceAndRefreshesSendNothing) {
    frame->Push("7");
    frame->Push("3");
    EXPECT_TRUE(frame->sent.isEmpty());
    slider->setFocus();
    // One step to the right of the refreshed 3.
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(frame->sent, (QStringList{"4"}));
    EXPECT_EQ(field->text(), "3"); // the field follows at the next refresh
    frame->Push("12", true, 3);    // outside: the slider at the end, the field as stored
    // The slider cannot go beyond its maximum of 10, while the field keeps the stored 12. This
    // difference is for display only and is not sent back.
    EXPECT_EQ(slider->value(), 10);
    EXPECT_EQ(field->text(), "12");
    EXPECT_FALSE(slider->isEnabled());
    frame->Push("7", false);
    // Unbound, the slider falls back to its minimum of 0 instead of staying at the last value.
    EXPECT_EQ(slider->value(), 0);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_FALSE(field->isEnabled());
    // The one value is the 4 from the key press.
    EXPECT_EQ(frame->sent.size(), 1);
}

// A text is judged by its number but sent as typed: "07" counts as 7, lies inside 0 to 10 and goes
// out with its zero. "12" and the empty text are replaced by the default 5.
TEST_F(Slider01Test, TypedTextsOutsideTheRangeOrNoNumberSendTheDefault) {
    struct Case {
        const char* typed;
        const char* sent;
    };
    const Case cases[] = {{"7", "7"}, {"12", "5"}, {"", "5"}, {"07", "07"}, {"10", "10"}};
    for (const Case& c : cases) {
        // Starts from a value that no row expects, so a field left unchanged cannot pass for a
        // correct result.
        frame->Push("1");
        frame->sent.clear();
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, c.typed);
        // Return ends the entry; what was typed before it has not been sent.
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(frame->sent, (QStringList{c.sent})) << c.typed;
        // The field is rewritten along with the sending, so a refused text does not stay visible
        // beside the default.
        EXPECT_EQ(field->text(), QString(c.sent)) << c.typed;
    }
}

// Here the mask does not keep letters out, so the widget's own number check has to catch them.
TEST(Slider01, TextsThatAreNoNumberAreRejected) {
    WidgetHost host;
    // A mask that lets letters through: "1a" would read as 0, inside the range.
    auto widget = Make(host, "slider01",
                       {"AllowedValues", "RANGE:0,10", "DefaultValue", "5", "hasLineEdit", "true", "lineEditInputMask",
                        "xx", "hasSlider", "false"});
    ASSERT_TRUE(widget->Initialize());
    ScriptedFrame frame(widget.get());
    frame.Push("1");
    auto* field = widget->GetWidget()->findChild<QLineEdit*>();
    field->setText("1a");
    // setText does not end an edit, so the signal Return would cause is emitted by hand.
    emit field->editingFinished();
    EXPECT_EQ(frame.sent, (QStringList{"5"}));
    EXPECT_EQ(field->text(), "5");
}

// With invertedValues the slider runs from right to left, and the labels at its ends have to
// change places with it.
TEST(Slider01, InvertedRangeLabelsAndDescriptionColumns) {
    WidgetHost host;
    auto widget = Make(host, "slider01",
                       {"AllowedValues", "RANGE:1,9", "DefaultValue", "5", "invertedValues", "true", "hasBitmap",
                        "true", "hasBitmapDescription", "true", "item1HasFixedSize", "true", "item1Width", "200",
                        "bitmapWidth", "40", "imageTextLabelMinWidth", "100"});
    ASSERT_TRUE(widget->Initialize());
    ScriptedFrame frame(widget.get());
    frame.Push("5");
    auto* grid = qobject_cast<QGridLayout*>(widget->GetWidget()->layout());
    EXPECT_EQ(grid->columnMinimumWidth(8), 72);
    EXPECT_EQ(grid->columnMinimumWidth(9), 72);
    auto* slider = widget->GetWidget()->findChild<QSlider*>();
    EXPECT_TRUE(slider->invertedAppearance());
    auto* labels = qobject_cast<QLabel*>(grid->itemAtPosition(0, 4)->widget());
    // The label in column 4, left of the slider, shows the maximum 9; the one in column 13 shows
    // the minimum 1.
    EXPECT_EQ(labels->text(), "9");
    EXPECT_EQ(qobject_cast<QLabel*>(grid->itemAtPosition(0, 13)->widget())->text(), "1");
}

} // namespace

namespace {

// A range that does not have exactly two parts is read as 0 to 0. "RANGE:1,10,20" then accepts the
// default "x", which reads as 0, while "RANGE:5" refuses the default 5.
TEST(Int, ParametersTable) {
    WidgetHost host;
    ExpectInitialize("int",
                     {
                         {"inside", {"AllowedValues", "RANGE:1,10", "DefaultValue", "5"}, true},
                         {"below", {"AllowedValues", "RANGE:1,10", "DefaultValue", "0"}, false},
                         {"above", {"AllowedValues", "RANGE:1,10", "DefaultValue", "11"}, false},
                         {"lower case", {"AllowedValues", "range:1,10", "DefaultValue", "5"}, false},
                         {"no prefix", {"AllowedValues", "1,10", "DefaultValue", "5"}, false},
                         {"three parts: 0 to 0", {"AllowedValues", "RANGE:1,10,20", "DefaultValue", "x"}, true},
                         {"one part: 0 to 0", {"AllowedValues", "RANGE:5", "DefaultValue", "5"}, false},
                         {"negative minimum", {"AllowedValues", "RANGE:-5,5", "DefaultValue", "-5"}, true},
                     },
                     host);
}

// Checks the entry rules under ranges that change while the widget lives, and then the states in
// which nothing may be entered.
TEST(Int, TypedEntriesAreSentAsTypedOrReplacedByTheDefault) {
    WidgetHost host;
    auto widget = Make(host, "int", {"AllowedValues", "RANGE:1,10", "DefaultValue", "5"});
    ASSERT_TRUE(widget->Initialize());
    ScriptedFrame frame(widget.get());
    auto* field = widget->GetWidget()->findChild<QLineEdit*>();
    auto* bind = widget->GetWidget()->findChild<QCheckBox*>();
    widget->GetWidget()->show();
    struct Case {
        const char* allowed;
        const char* typed;
        const char* sent;
    };
    // The default 5 replaces a refused entry even where the new range excludes it, as with 99
    // under 100 to 200. Three parts again mean 0 to 0, so the 3 in the last row is refused too.
    const Case cases[] = {
        {"RANGE:1,10", "7", "7"}, {"RANGE:1,10", "07", "07"},   {"RANGE:1,10", "12", "5"},
        {"RANGE:1,10", "", "5"},  {"RANGE:100,200", "99", "5"}, {"RANGE:-5,5", "6", "5"},
        {"RANGE:-5,5", "5", "5"}, {"RANGE:1,10,20", "3", "5"},
    };
    for (const Case& c : cases) {
        widget->OnSetAllowedValues(c.allowed); // takes effect at the next entry, without a redraw
        frame.Push("3");
        EXPECT_EQ(field->text(), "3");
        frame.sent.clear();
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        // The first Backspace removes the selection; this one finds the field empty.
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, c.typed);
        QTest::keyClick(field, Qt::Key_Return);
        // Return sends exactly one value. In the last row the typed 3 equals the text shown
        // before, and the check still takes place.
        EXPECT_EQ(frame.sent, (QStringList{c.sent})) << c.allowed << " " << c.typed;
        EXPECT_EQ(field->text(), QString(c.sent)) << c.typed;
    }
    frame.sent.clear();
    frame.Push("3", true, 3);
    // State 3 shows the value but locks the field and the bind box alike.
    EXPECT_EQ(field->text(), "3");
    EXPECT_FALSE(field->isEnabled());
    EXPECT_FALSE(bind->isEnabled());
    frame.Push("3", false, 2);
    EXPECT_TRUE(field->text().isEmpty());
    // An unbound setting keeps its bind box usable, or the user could not bind it again.
    EXPECT_TRUE(bind->isEnabled());
    EXPECT_FALSE(bind->isChecked());
    bind->setChecked(true);
    frame.Push("3", true, 0); // cleared and disabled, the mark kept
    // This differs from combobox01 and radio01, where state 0 takes the mark away.
    EXPECT_TRUE(bind->isChecked());
    EXPECT_FALSE(bind->isEnabled());
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_TRUE(frame.sent.isEmpty());
    // The single change comes from setChecked above; the refreshes around it moved the mark
    // without reporting it.
    EXPECT_EQ(frame.bindChanges, (QList<bool>{true}));
}

// The editor shows no text; with titleTextID its check box and field are named for a screen reader. It is 404
// pixels wide at least, or minWidth (narrower inside a group box).
TEST(Int, TitleNamesTheCheckBoxAndTheFieldAndMinWidthNarrowsIt) {
    WidgetHost host;
    host.resources.texts.insert("Speed", "Printing speed");
    // The untitled pass checks the fallback: empty names and the default width of 404.
    for (const bool titled : {true, false}) {
        QStringList parameters{"AllowedValues", "RANGE:1,10", "DefaultValue", "5"};
        if (titled) {
            parameters << "titleTextID"
                       << "Speed"
                       << "minWidth"
                       << "380";
        }
        auto widget = Make(host, "int", parameters);
        ASSERT_TRUE(widget->Initialize());
        // The accessible names are texts from the resources and are read after OnTranslateUI.
        widget->OnTranslateUI();
        const QString name = titled ? "Printing speed" : "";
        EXPECT_EQ(widget->GetWidget()->findChild<QCheckBox*>()->accessibleName(), name);
        EXPECT_EQ(widget->GetWidget()->findChild<QLineEdit*>()->accessibleName(), name);
        // The title goes to the screen reader only, so no label appears for it.
        EXPECT_EQ(widget->GetWidget()->findChildren<QLabel*>().size(), 0);
        EXPECT_EQ(widget->GetWidget()->minimumWidth(), titled ? 380 : 404);
    }
}

} // namespace

namespace {

// A list of areas with four fields and three buttons. The tests fill the fields, press the buttons
// and compare the rows, the sent text and the message boxes that were shown.
class Area01Test : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 1; i <= 8; ++i) {
            host.resources.texts.insert(QStringLiteral("A%1").arg(i), QStringLiteral("text %1").arg(i));
        }
    }
    // The extra parameters go before the base ones because the first pair with a given name
    // counts; appended, they could not override a base value.
    std::unique_ptr<ISheetUIManager> MakeArea(const QStringList& extra = {}) {
        auto area = Make(host, "area01", extra + base);
        EXPECT_TRUE(area->Initialize());
        return area;
    }
    static QStringList Rows(ISheetUIManager* area) {
        auto* list = area->GetWidget()->findChild<QListWidget*>();
        QStringList rows;
        for (int i = 0; i < list->count(); ++i) {
            rows << list->item(i)->text();
        }
        return rows;
    }
    // Sets the four fields directly, so texts must hold at least four entries. Nothing is sent
    // until a button is pressed.
    static void Type(ISheetUIManager* area, const QStringList& texts) {
        const QList<QLineEdit*> fields = area->GetWidget()->findChildren<QLineEdit*>();
        for (int i = 0; i < 4; ++i) {
            fields.at(i)->setText(texts.at(i));
        }
    }
    // Button 0 adds the typed area, 1 removes the current one and 2 clears the list.
    static QPushButton* Button(ISheetUIManager* area, int index) {
        return area->GetWidget()->findChildren<QPushButton*>().at(index);
    }

    WidgetHost host;
    // Records the message boxes, so a test can check which warning came up.
    widgettest::RecordingBoxes boxes;
    const QStringList base{"textID1",           "A1",   "textID2",    "A2", "textID3",       "A3",
                           "textID4",           "A4",   "textID5",    "A5", "textID6",       "A6",
                           "textID7",           "A7",   "textID8",    "A8", "lineEditWidth", "40",
                           "lineEditInputMask", "xxxx", "listHeight", "60", "AllowedValues", "TEXT"};
};

TEST_F(Area01Test, ParametersTable) {
    QStringList noText = base;
    // Position 9 holds the value of textID5. The name stays in the list with an empty value.
    noText[9] = "";
    // A bind box without a tool tip is accepted here, whereas combobox01, radio01 and checkbox01
    // refuse it.
    ExpectInitialize("area01",
                     {
                         {"complete", base, true},
                         {"a text missing", noText, false},
                         {"no list height", QStringList{"listHeight", "0"} + base, false},
                         {"lower-case text", QStringList{"AllowedValues", "text"} + base, false},
                         {"text area without text", QStringList{"hasTextArea", "true"} + base, false},
                         {"bind box without tool tip", QStringList{"showBindState", "true"} + base, true},
                     },
                     host);
}

// A stored value is a series of entries of four numbers joined by a lower-case x, and a row shows
// 10x20x30x40 as "(10,20):(30,40)".
TEST_F(Area01Test, StoredValuesReadIntoEntries) {
    auto area = MakeArea();
    ScriptedFrame frame(area.get());
    const QStringList two{"(10,20):(30,40)", "(50,60):(70,80)"};
    struct Case {
        const char* value;
        QStringList rows;
    };
    // The entries may be separated by ":" or by ";", but not by both in one value. One bad entry,
    // with too few or too many parts or a bracket in it, empties the whole list instead of being
    // skipped.
    const Case cases[] = {
        {"10x20x30x40:50x60x70x80", two},
        {"10x20x30x40;50x60x70x80", two},
        {"", {}},
        {"1x2x3", {}},
        {"1x2x3x4x5", {}},
        {"1x2x3x(4", {}},
        {"1x2x3x4:5x6x7", {}},
        {"1x2x3x4;5x6x7x8:9x10x11x12", {}},
        {"1X2X3X4", {}},
    };
    for (const Case& c : cases) {
        frame.Push(c.value);
        EXPECT_EQ(Rows(area.get()), c.rows) << c.value;
        // The remove button is usable only while there is something to remove.
        EXPECT_EQ(Button(area.get(), 1)->isEnabled(), !c.rows.isEmpty()) << c.value;
    }
    frame.Push("10x20x30x40;50x60x70x80");
    // A refresh selects the first entry.
    EXPECT_EQ(area->GetWidget()->findChild<QListWidget*>()->currentRow(), 0);
    EXPECT_TRUE(frame.sent.isEmpty());
    // Any button writes the list back joined by ":".
    Type(area.get(), {"5", "6", "7", "8"});
    // The value was stored with ";" and comes back with ":", with the new area at the end.
    Button(area.get(), 0)->click();
    EXPECT_EQ(frame.sent, (QStringList{"10x20x30x40:50x60x70x80:5x6x7x8"}));
}

TEST_F(Area01Test, ButtonsAddRemoveAndClear) {
    auto area = MakeArea();
    ScriptedFrame frame(area.get());
    frame.Push("1x2x3x4:5x6x7x8:9x10x11x12");
    // The middle row is chosen so that the result shows which entry went: the first and the third
    // must remain, in order.
    area->GetWidget()->findChild<QListWidget*>()->setCurrentRow(1);
    Button(area.get(), 1)->click();
    // takeLast also empties the record, so the later checks see new values only.
    EXPECT_EQ(frame.sent.takeLast(), "1x2x3x4:9x10x11x12");
    // Clearing is sent as the empty value.
    Button(area.get(), 2)->click();
    EXPECT_EQ(frame.sent.takeLast(), "");
    Button(area.get(), 2)->click(); // no current entry: nothing
    Button(area.get(), 1)->click();
    EXPECT_TRUE(frame.sent.isEmpty());
    frame.Push("1x2x3x4");
    // The third field is empty, so the area is incomplete. Adding it brings up a message and
    // leaves both the list and the stored value alone.
    Type(area.get(), {"5", "6", "", "8"});
    Button(area.get(), 0)->click();
    EXPECT_TRUE(frame.sent.isEmpty());
    EXPECT_EQ(boxes.shown, (QStringList{"P1 - text 7|text 6|text 8"}));
    EXPECT_EQ(Rows(area.get()), (QStringList{"(1,2):(3,4)"}));
}

// The refused characters are those of the stored form and of the displayed rows. A fourth field of
// "1x" would give 5x6x7x1x, which splits into five parts, and reading it back would empty the
// list.
TEST_F(Area01Test, FieldsHoldingSeparatorsAreRefused) {
    auto area = MakeArea({"isMinResMode", "true", "isFixedMinResManaged", "true"});
    ScriptedFrame frame(area.get());
    for (const char* bad : {"1x", "2:", "3;", "4,", "(5", "6)"}) {
        // Each round starts again from one stored area and no recorded message.
        frame.Push("1x2x3x4");
        boxes.shown.clear();
        Type(area.get(), {"5", "6", "7", bad});
        Button(area.get(), 0)->click();
        EXPECT_TRUE(frame.sent.isEmpty()) << bad;
        // With the two resolution parameters set, the recorded message also ends in "top"; the
        // test for the empty field has no such ending.
        EXPECT_EQ(boxes.shown, (QStringList{"P1 - text 7|text 6|text 8|top"})) << bad;
    }
    // The refused attempts left nothing behind: a good entry is added to the one stored area.
    Type(area.get(), {"5", "6", "7", "8"});
    Button(area.get(), 0)->click();
    EXPECT_EQ(frame.sent, (QStringList{"1x2x3x4:5x6x7x8"}));
}

// A locked setting keeps its rows visible, an unbound one loses them. Both disable the add button,
// but the unbound one leaves the bind box usable.
TEST_F(Area01Test, StatesEnableTheControls) {
    auto area = MakeArea({"showBindState", "true"});
    ScriptedFrame frame(area.get());
    auto* bind = area->GetWidget()->findChild<QCheckBox*>();
    frame.Push("1x2x3x4", true, 3);
    EXPECT_EQ(Rows(area.get()).size(), 1);
    EXPECT_FALSE(Button(area.get(), 0)->isEnabled());
    EXPECT_FALSE(area->GetWidget()->findChild<QListWidget*>()->isEnabled());
    frame.Push("1x2x3x4", false, 2);
    EXPECT_TRUE(Rows(area.get()).isEmpty());
    EXPECT_TRUE(bind->isEnabled());
    EXPECT_FALSE(bind->isChecked());
    EXPECT_FALSE(Button(area.get(), 0)->isEnabled());
    // Neither refresh may be taken for a user's click on the bind box.
    EXPECT_TRUE(frame.bindChanges.isEmpty());
}

} // namespace

namespace {

// Each refusal puts one changed pair before the complete list, where the first pair of a name
// counts. Widths must not be 0, both texts and the expression are needed, and AllowedValues has to
// be TEXT.
TEST(Mag01, ParametersTable) {
    WidgetHost host;
    const QStringList base{"textID1",        "M1",    "textID2",       "M2",  "lineEditWidth", "20",
                           "lineEditRegExp", "[0-9]", "AllowedValues", "TEXT"};
    ExpectInitialize("mag01",
                     {
                         {"complete", base, true},
                         {"no expression", QStringList{"lineEditRegExp", ""} + base, false},
                         {"no width", QStringList{"lineEditWidth", "0"} + base, false},
                         {"list", QStringList{"AllowedValues", "LIST:1"} + base, false},
                         {"no second text", QStringList{"textID2", ""} + base, false},
                     },
                     host);
}

// The two fields together hold one value: a refresh splits it, and ending an entry joins the
// fields again.
TEST(Mag01, TwoFieldsUnderTheExpression) {
    WidgetHost host;
    auto widget = Make(host, "mag01",
                       {"textID1", "M1", "textID2", "M2", "lineEditWidth", "20", "lineEditRegExp", "[0-9]",
                        "AllowedValues", "TEXT", "minWidth", "200"});
    ASSERT_TRUE(widget->Initialize());
    ScriptedFrame frame(widget.get());
    const QList<QLineEdit*> fields = widget->GetWidget()->findChildren<QLineEdit*>();
    struct Case {
        const char* value;
        const char* first;
        const char* second;
    };
    // The first field takes the first character and the second the last. "ABC" therefore loses its
    // B, a single "A" appears in both, and letters are shown although the expression admits digits
    // alone.
    const Case cases[] = {{"AB", "A", "B"}, {"ABC", "A", "C"}, {"A", "A", "A"}, {"", "", ""}};
    for (const Case& c : cases) {
        frame.Push(c.value);
        EXPECT_EQ(fields[0]->text(), QString(c.first)) << c.value;
        EXPECT_EQ(fields[1]->text(), QString(c.second)) << c.value;
    }
    EXPECT_TRUE(frame.sent.isEmpty());
    widget->GetWidget()->show();
    frame.Push("12");
    // Setting a text from code sends nothing; the first field contributes its "1" when the second
    // is finished.
    fields[0]->setText("1");
    fields[1]->setFocus();
    fields[1]->selectAll();
    QTest::keyClicks(fields[1], "a"); // refused by the expression: unchanged
    EXPECT_EQ(fields[1]->text(), "2");
    EXPECT_TRUE(frame.sent.isEmpty());
    fields[1]->selectAll();
    QTest::keyClicks(fields[1], "7");
    // Return joins both fields, "1" and "7", and sends them as one value.
    QTest::keyClick(fields[1], Qt::Key_Return);
    EXPECT_EQ(frame.sent, (QStringList{"17"}));
    frame.Push("12", false);
    EXPECT_TRUE(fields[0]->text().isEmpty());
    EXPECT_FALSE(fields[0]->isEnabled());
    frame.Push("12", true, 0);
    EXPECT_FALSE(fields[1]->isEnabled());
    // Neither emptying the fields when unbound nor locking them in state 0 has sent anything
    // beyond the one entry.
    EXPECT_EQ(frame.sent.size(), 1);
}

} // namespace
