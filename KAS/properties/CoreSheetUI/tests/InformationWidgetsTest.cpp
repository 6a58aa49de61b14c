// The widgets that show values and printer information: which parameters initialise them, the requests they
// send at a refresh and what they show of the answers.
#include "../../Include/IWaitDialogHelperManager.h"
#include "SheetMessageBoxes.h"
#include "WidgetTestSupport.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using widgettest::Encoded;
using widgettest::Make;
using widgettest::RecordingBoxes;
using widgettest::ScriptedFrame;
using widgettest::WidgetHost;

// The tests rely on the order of the children: in label01 the title comes first and the value
// last, while in label02 the last label is the end text, since its value is a line edit.
QList<QLabel*> Labels(ISheetUIManager* widget) {
    return widget->GetWidget()->findChildren<QLabel*>();
}

// The mode is chosen by comparing FunctionID as text: "1" shows a setting and "3002" shows printer
// information. Spaces or a leading zero, as in " 1" or "01", make Initialize fail instead of being
// trimmed or converted.
TEST(Label01, FunctionIdChoosesTheModeExactly) {
    WidgetHost host;
    const QStringList setting{"SettingKey", "Orientation", "AllowedValues", "LIST:0,1,2", "DefaultValue", "1"};
    const QStringList info{"groupInfoKeyID", "3", "infoKeyID", "7"};
    struct Case {
        QStringList pairs;
        bool passes;
    };
    // A setting needs its key, an AllowedValues text starting with "LIST:" and a default found in
    // that list, so 3 fails against "LIST:0,1". "LIST:,1" passes without a DefaultValue because
    // its first element is empty, like the absent default. Information needs both the group and
    // the info key. A title flag of "true" demands a title text, whereas "True" is not taken as
    // set and demands nothing.
    const Case cases[] = {
        {setting, false}, // FunctionID absent: "0"
        {setting + QStringList{"FunctionID", "1"}, true},
        {setting + QStringList{"FunctionID", " 1"}, false},
        {setting + QStringList{"FunctionID", "01"}, false},
        {info + QStringList{"FunctionID", "3002"}, true},
        {info + QStringList{"FunctionID", "3002 "}, false},
        {QStringList{"FunctionID", "3002", "groupInfoKeyID", "3"}, false},
        {QStringList{"FunctionID", "1", "SettingKey", "S", "AllowedValues", "LIST:0,1", "DefaultValue", "3"}, false},
        {QStringList{"FunctionID", "1", "SettingKey", "S", "AllowedValues", "0,1", "DefaultValue", "1"}, false},
        {QStringList{"FunctionID", "1", "AllowedValues", "LIST:0,1", "DefaultValue", "1"}, false},
        {QStringList{"FunctionID", "1", "SettingKey", "S", "AllowedValues", "LIST:,1"}, true},
        {info + QStringList{"FunctionID", "3002", "hasTitle", "true"}, false},
        {info + QStringList{"FunctionID", "3002", "hasTitle", "True"}, true},
    };
    for (const Case& c : cases) {
        auto label = Make(host, "label01", c.pairs);
        EXPECT_EQ(label->Initialize(), c.passes) << c.pairs.join(' ').toStdString();
    }
}

// The widget looks for the key made of group and info id, here "1_2". The answer is split into
// entries at SEP1 and into key and value at SEP2.
TEST(Label01, InformationModeAsksForItsGroupAndShowsItsEntry) {
    WidgetHost host;
    auto label = Make(host, "label01", {"FunctionID", "3002", "groupInfoKeyID", "1", "infoKeyID", "2"});
    ASSERT_TRUE(label->Initialize());
    ScriptedFrame frame(label.get());
    QLabel* value = Labels(label.get()).last();
    struct Case {
        QString answer; // null: no answer handed back
        const char* shown;
    };
    // An entry counts if it has exactly two pieces, and the first match wins over a later
    // duplicate. Without a match, or with an empty or null answer, the label is emptied.
    const Case cases[] = {
        {Encoded("1_1;#SEP2#;A;#SEP1#;1_2;#SEP2#;B"), "B"},
        {Encoded("1_1;#SEP2#;A;#SEP1#;1_3;#SEP2#;B"), ""},
        {Encoded("1_2;#SEP2#;A;#SEP2#;B"), ""}, // three pieces: skipped
        {Encoded("1_2;#SEP2#;first;#SEP1#;1_2;#SEP2#;second"), "first"},
        {Encoded("1_2;#SEP2#;<b>bold</b>"), "<b>bold</b>"},
        {"", ""},
        {QString(), ""},
    };
    for (const Case& c : cases) {
        // The old text makes a skipped update visible: the rows expecting an empty label would
        // otherwise pass without the widget doing anything.
        value->setText("stale");
        frame.answer = [&](const QString&) { return c.answer; };
        label->OnRefreshSheet(false, QString(), 0, {});
        EXPECT_EQ(value->text(), QString(c.shown)) << c.answer.toStdString();
    }
    // Plain text keeps markup from the printer literal, so "<b>bold</b>" appears with its tags.
    EXPECT_EQ(value->textFormat(), Qt::PlainText);
    // Seven cases give seven requests, one for each refresh, so nothing is cached between them.
    EXPECT_EQ(frame.sent.size(), 7);
    // The request carries the group alone; the info id 2 serves to pick the entry out of the
    // answer.
    EXPECT_EQ(frame.sent.first(), ";#FCT#;3002;#SEP1#;groupIDList;#SEP2#;1");
}

TEST(Label01, InformationRequestNamesOnlyItsGroup) {
    WidgetHost host;
    auto label = Make(host, "label01", {"FunctionID", "3002", "groupInfoKeyID", "3", "infoKeyID", "7"});
    ASSERT_TRUE(label->Initialize());
    ScriptedFrame frame(label.get());
    frame.answer = [](const QString&) { return Encoded("3_6;#SEP2#;no;#SEP1#;3_7;#SEP2#;yes"); };
    label->OnRefreshSheet(false, QString(), 0, {});
    EXPECT_EQ(frame.sent, (QStringList{";#FCT#;3002;#SEP1#;groupIDList;#SEP2#;3"}));
    EXPECT_EQ(Labels(label.get()).last()->text(), "yes");
    // A group holding a marker is never sent.
    auto marked = Make(host, "label01", {"FunctionID", "3002", "groupInfoKeyID", "3;#SEP1#;x", "infoKeyID", "7"});
    // Initialize accepts the marker in the group; it is the refresh that holds the request back,
    // and the label stays empty.
    ASSERT_TRUE(marked->Initialize());
    ScriptedFrame markedFrame(marked.get());
    marked->OnRefreshSheet(false, QString(), 0, {});
    EXPECT_TRUE(markedFrame.sent.isEmpty());
    EXPECT_TRUE(Labels(marked.get()).last()->text().isEmpty());
}

// Value "1" is translated through the id "O1" to "Landscape", and the value of the second setting
// follows in parentheses. The title gets " :" after its text.
TEST(Label01, SettingModeShowsTheTranslatedValueAndTheSecondSetting) {
    WidgetHost host;
    host.translations.ids.insert("Orientation/1/0", "O1");
    host.resources.texts.insert("O1", "Landscape");
    host.resources.texts.insert("T", "Orientation");
    const QStringList base{"FunctionID",   "1", "SettingKey",       "Orientation", "AllowedValues", "LIST:0,1,2",
                           "DefaultValue", "1", "SecondSettingKey", "Copies",      "hasTitle",      "true",
                           "titleTextID",  "T"};
    struct Case {
        QStringList extra;
        int uiState;
        const char* shown;
        bool enabled;
    };
    // State 2 enables the value, and 1 leaves it disabled. A row with 0 reports no state at all,
    // so it checks how the widget stands before the first report. The condition is compared with
    // the first setting's value "1": a condition of "0" drops the "(5)", a condition of "1" keeps
    // it.
    const Case cases[] = {
        {{}, 2, "Landscape (5)", true},
        {{}, 1, "Landscape (5)", false},
        {{}, 0, "Landscape (5)", false},
        {{"hasConditionValueForShowingSecondKey", "true", "conditionValueForShowingSecondKey", "0"},
         2,
         "Landscape",
         true},
        {{"hasConditionValueForShowingSecondKey", "true", "conditionValueForShowingSecondKey", "1"},
         2,
         "Landscape (5)",
         true},
    };
    for (const Case& c : cases) {
        auto label = Make(host, "label01", base + c.extra);
        ASSERT_TRUE(label->Initialize());
        ScriptedFrame frame(label.get());
        // The pair holds the allowed values and the current value; the second part, "5", is what
        // the label shows.
        frame.items.insert("Copies", {"RANGE:1,10", "5"});
        const QList<QLabel*> labels = Labels(label.get());
        label->OnSetValue("1");
        EXPECT_TRUE(labels.last()->text().isEmpty()); // stored only
        if (c.uiState != 0) {
            label->OnChangeUIState(c.uiState);
        }
        label->OnRefreshSheet(false, QString(), 0, {});
        EXPECT_EQ(labels.first()->text(), "Orientation :");
        EXPECT_EQ(labels.last()->text(), QString(c.shown)) << c.uiState;
        EXPECT_EQ(labels.last()->isEnabled(), c.enabled) << c.uiState;
        // The second setting is asked for once per refresh, even in the row whose condition then
        // hides it.
        EXPECT_EQ(frame.askedItems, (QStringList{"Copies"}));
    }
}

// With spacings of 7 on the left and 2 on the right, right-to-left gives margins of 2 and 7. With
// isLayoutWithNoRtL set to "true" they stay 7 and 2, and the text stays aligned left.
TEST(Label01, RightToLeftExchangesTheMarginsUnlessKeptLeftToRight) {
    WidgetHost host;
    host.resources.rightToLeft = true;
    const QStringList base{"FunctionID",  "3002", "groupInfoKeyID", "1", "infoKeyID", "1",
                           "leftSpacing", "7",    "rightSpacing",   "2"};
    for (const bool keep : {false, true}) {
        auto label = Make(host, "label01", base + QStringList{"isLayoutWithNoRtL", keep ? "true" : "false"});
        ASSERT_TRUE(label->Initialize());
        label->OnTranslateUI();
        const QMargins margins = label->GetWidget()->layout()->contentsMargins();
        EXPECT_EQ(margins.left(), keep ? 7 : 2);
        EXPECT_EQ(margins.right(), keep ? 2 : 7);
        // The mask removes the vertical flags, so the comparison concerns the horizontal side
        // alone.
        EXPECT_EQ(Labels(label.get()).last()->alignment() & Qt::AlignHorizontal_Mask,
                  keep ? Qt::AlignLeft : Qt::AlignRight);
    }
}

} // namespace

namespace {

// An end text works like a title: its flag set to "true" makes the matching text id required.
// FunctionID is compared as exact text here too, so " 1" fails.
TEST(Label02, ParametersTable) {
    WidgetHost host;
    const QStringList info{"FunctionID", "3002", "groupInfoKeyID", "2", "infoKeyID", "4"};
    struct Case {
        QStringList pairs;
        bool passes;
    };
    const Case cases[] = {
        {info, true},
        {info + QStringList{"hasEndText", "true"}, false},
        {info + QStringList{"hasEndText", "true", "endTextID", "E"}, true},
        {info + QStringList{"hasTitle", "true"}, false},
        {QStringList{"FunctionID", " 1", "SettingKey", "S", "AllowedValues", "LIST:0", "DefaultValue", "0"}, false},
        {QStringList{"FunctionID", "1", "SettingKey", "S", "AllowedValues", "LIST:0", "DefaultValue", "0"}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Make(host, "label02", c.pairs)->Initialize(), c.passes) << c.pairs.join(' ').toStdString();
    }
}

// The value sits in a line edit that takes no focus, with the end text in a label after it.
TEST(Label02, InformationFieldAndEndText) {
    WidgetHost host;
    host.resources.texts.insert("E", "days");
    auto label = Make(host, "label02",
                      {"FunctionID", "3002", "groupInfoKeyID", "2", "infoKeyID", "4", "hasEndText", "true", "endTextID",
                       "E", "dataWidth", "60"});
    ASSERT_TRUE(label->Initialize());
    ScriptedFrame frame(label.get());
    auto* field = label->GetWidget()->findChild<QLineEdit*>();
    EXPECT_EQ(field->width(), 60);
    EXPECT_EQ(field->focusPolicy(), Qt::NoFocus);
    frame.answer = [](const QString&) { return Encoded("2_3;#SEP2#;no;#SEP1#;2_4;#SEP2#;X"); };
    // The translation call comes before the end text is checked, because "days" is looked up from
    // its id "E".
    label->OnTranslateUI();
    label->OnRefreshSheet(false, QString(), 0, {});
    EXPECT_EQ(frame.sent, (QStringList{";#FCT#;3002;#SEP1#;groupIDList;#SEP2#;2"}));
    EXPECT_EQ(field->text(), "X");
    EXPECT_EQ(Labels(label.get()).last()->text(), "days");
    // A null answer removes the earlier "X" but leaves the field enabled: in information mode a
    // failed request does not grey it out.
    frame.answer = [](const QString&) { return QString(); };
    label->OnRefreshSheet(false, QString(), 0, {});
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_TRUE(field->isEnabled());
    auto* grid = qobject_cast<QGridLayout*>(label->GetWidget()->layout());
    // Without flags a grid item fills its cell; the setting test, which has no end text, expects
    // flags on the same cell.
    EXPECT_EQ(grid->itemAtPosition(0, 2)->alignment(), Qt::Alignment()); // no flag with an end text
}

TEST(Label02, SettingModeStatesAndRightToLeft) {
    WidgetHost host;
    host.translations.ids.insert("Orientation/1/0", "O1");
    host.resources.texts.insert("O1", "Landscape");
    host.resources.rightToLeft = true;
    auto label = Make(host, "label02",
                      {"FunctionID", "1", "SettingKey", "Orientation", "AllowedValues", "LIST:0,1", "DefaultValue", "1",
                       "leftSpacing", "8", "hasTitle", "true", "titleTextID", "T"});
    ASSERT_TRUE(label->Initialize());
    ScriptedFrame frame(label.get());
    auto* field = label->GetWidget()->findChild<QLineEdit*>();
    // State 2 comes first so that the states after it must disable a field that was enabled. The
    // text is shown in every state; only the enabling differs.
    for (const int state : {2, 1, 3, 0}) {
        frame.Push("1", true, state);
        EXPECT_EQ(field->text(), "Landscape") << state;
        EXPECT_EQ(field->isEnabled(), state == 2) << state;
    }
    // The 8 was given as leftSpacing and arrives on the right because the layout is mirrored.
    EXPECT_EQ(label->GetWidget()->layout()->contentsMargins().right(), 8);
    EXPECT_EQ(field->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    auto* grid = qobject_cast<QGridLayout*>(label->GetWidget()->layout());
    EXPECT_EQ(grid->itemAtPosition(0, 2)->alignment(), Qt::AlignLeft | Qt::AlignHCenter);
    // Setting mode works from the pushed value: it sends no information request, and without a
    // second key it asks for no further item.
    EXPECT_TRUE(frame.sent.isEmpty());
    EXPECT_TRUE(frame.askedItems.isEmpty());
}

} // namespace

namespace {

// The list has the information mode alone, and its FunctionID must be exactly "3002". The title
// text is required even though no title flag is given.
TEST(List01, ParametersTable) {
    WidgetHost host;
    const QStringList base{"textID1", "T", "groupInfoKeyID", "3", "infoKeyID", "7"};
    struct Case {
        QStringList pairs;
        bool passes;
    };
    const Case cases[] = {
        {base + QStringList{"FunctionID", "3002"}, true},
        {base, false},
        {base + QStringList{"FunctionID", "03002"}, false},
        {base + QStringList{"FunctionID", "3002 "}, false},
        {{"FunctionID", "3002", "groupInfoKeyID", "3", "infoKeyID", "7"}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Make(host, "list01", c.pairs)->Initialize(), c.passes) << c.pairs.join(' ').toStdString();
    }
    // An empty height here means that the parameter is left out, which gives the default of 16. A
    // text that is not a number counts as 0 rather than as the default.
    for (const auto& [height, expected] : {std::pair<QString, int>{"", 16}, {"abc", 0}, {"40", 40}}) {
        QStringList pairs = base + QStringList{"FunctionID", "3002"};
        if (!height.isEmpty()) {
            pairs << "listHeight" << height;
        }
        auto list = Make(host, "list01", pairs);
        ASSERT_TRUE(list->Initialize());
        EXPECT_EQ(list->GetWidget()->findChild<QListWidget*>()->height(), expected) << height.toStdString();
    }
}

// The entry is found as in the labels, and its value is then split at SEP3, one row for each piece
// that is not empty.
TEST(List01, RowsAreTheNonEmptyElementsOfTheEntry) {
    WidgetHost host;
    auto list = Make(host, "list01", {"textID1", "T", "FunctionID", "3002", "groupInfoKeyID", "1", "infoKeyID", "2"});
    ASSERT_TRUE(list->Initialize());
    ScriptedFrame frame(list.get());
    auto* box = list->GetWidget()->findChild<QListWidget*>();
    struct Case {
        QString answer;
        QStringList rows;
    };
    // "X", an empty piece and "Y" give two rows. A value without SEP3 is one row, and equal pieces
    // stay separate rows. Since one widget runs through the cases in order, they also show that a
    // refresh replaces the old rows: "whole value" stands alone after X and Y.
    const Case cases[] = {
        {Encoded("1_1;#SEP2#;A;#SEP1#;1_2;#SEP2#;X;#SEP3#;;#SEP3#;Y"), {"X", "Y"}},
        {Encoded("1_2;#SEP2#;whole value"), {"whole value"}},
        {Encoded("1_2;#SEP2#;"), {}},
        {Encoded("1_2;#SEP2#;A;#SEP2#;B"), {}},
        {Encoded("1_2;#SEP2#;first;#SEP1#;1_2;#SEP2#;second"), {"first"}},
        {Encoded("1_2;#SEP2#;Z;#SEP3#;Z"), {"Z", "Z"}},
        {"", {}},
        {QString(), {}},
    };
    for (const Case& c : cases) {
        frame.answer = [&](const QString&) { return c.answer; };
        list->OnRefreshSheet(false, QString(), 0, {});
        QStringList rows;
        for (int i = 0; i < box->count(); ++i) {
            rows << box->item(i)->text();
        }
        EXPECT_EQ(rows, c.rows) << c.answer.toStdString();
    }
    // Neither state call disables the list, so its rows stay readable when the sheet is locked.
    list->OnChangeUIState(0);
    list->OnChangeMainUIState(false);
    EXPECT_TRUE(box->isEnabled());
    EXPECT_EQ(frame.sent.first(), ";#FCT#;3002;#SEP1#;groupIDList;#SEP2#;1");
}

} // namespace

namespace {

// Records each wait-dialog call.
class RecordingWait : public IWaitDialogHelperManager {
public:
    // Not recorded, so the expected call lists hold just the dialog's own sequence.
    bool Initialize() override { return true; }
    void Show() override { calls << "Show"; }
    void Hide() override { calls << "Hide"; }
    void SetTitle(const QString& title) override { calls << "SetTitle " + title; }
    void SetText(const QString& text) override { calls << "SetText " + text; }
    // No expected list contains this call, so a widget that set its own delay would fail the exact
    // comparisons.
    void SetShowDelay(int milliseconds) override { calls << QStringLiteral("SetShowDelay %1").arg(milliseconds); }
    void ResetShowDelay() override { calls << "ResetShowDelay"; }
    // Grows for the whole test and is not cleared between clicks; a second click is checked from
    // index 5 on.
    QStringList calls;
};

// The fixture is built anew for each test, so the recorded calls and boxes start empty. The tests
// hold their widgets as locals, which are destroyed before the host and the wait helper they use.
class Title01Test : public ::testing::Test {
protected:
    void SetUp() override {
        // Registered before any widget exists, and converted to the interface type so that the
        // host gets the interface pointer rather than one to the recorder.
        host.RegisterHelper("WaitDialogHelper", static_cast<IWaitDialogHelperManager*>(&wait));
        for (const char* id : {"T", "Tip", "F1", "F2", "F3", "F4"}) {
            host.resources.texts.insert(id, QStringLiteral("text ") + id);
        }
    }
    // The button's parameters after extra (a name's first occurrence is read).
    std::unique_ptr<ISheetUIManager> MakeTitle(const QStringList& extra = {}) {
        // Extra pairs go in front of the button's own, so they override them.
        auto title = Make(host, "title01", extra + withButton);
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(title->Initialize());
        return title;
    }

    WidgetHost host;
    RecordingWait wait;
    RecordingBoxes boxes;
    // Names and values alternate, so a value has an odd index. The order matters to the parameter
    // test, which blanks one value by its position.
    const QStringList withButton{"textID",
                                 "T",
                                 "hasRefreshButton",
                                 "true",
                                 "refreshButtonImageID",
                                 "R",
                                 "refreshButtonTextID",
                                 "Tip",
                                 "refreshButtonFunctionID",
                                 "3000",
                                 "groupInfoKeyIDList",
                                 "1,5",
                                 "fctTextID1",
                                 "F1",
                                 "fctTextID2",
                                 "F2",
                                 "fctTextID3",
                                 "F3",
                                 "fctTextID4",
                                 "F4"};
};

TEST_F(Title01Test, ParametersTable) {
    struct Case {
        QStringList pairs;
        bool passes;
    };
    QStringList missing = withButton;
    // Index 15 is "F2", the value of fctTextID2. One blank function text is enough to make a title
    // with a button fail.
    missing[15] = "";
    // A title without a button needs its text alone. An image needs its id, its width and its
    // height, and the last two rows each leave one of them out.
    const Case cases[] = {
        {{"textID", "T"}, true},
        {{}, false},
        {withButton, true},
        {missing, false},
        {{"textID", "T", "hasImage", "true", "imageID", "I", "imageWidth", "32", "imageHeight", "32"}, true},
        {{"textID", "T", "hasImage", "true", "imageWidth", "32", "imageHeight", "32"}, false},
        {{"textID", "T", "hasImage", "true", "imageID", "I", "imageWidth", "32"}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Make(host, "title01", c.pairs)->Initialize(), c.passes) << c.pairs.join(' ').toStdString();
    }
}

TEST_F(Title01Test, TheRefreshRunsBehindTheWaitDialogAndWarnsOnlyWithoutAnswer) {
    auto title = MakeTitle();
    ScriptedFrame frame(title.get());
    auto* button = title->GetWidget()->findChild<QPushButton*>();
    // The refresh comes first to establish the enabled state, since click() does nothing on a
    // disabled button.
    title->OnRefreshSheet(false, QString(), 0, {});
    ASSERT_TRUE(button->isEnabled());
    QStringList duringRequest;
    frame.answer = [&](const QString&) { // an empty answer: success
        // Copied while the request is running, so it shows which dialog calls came before the
        // answer and leaves out the later Hide.
        duringRequest = wait.calls;
        return QString("");
    };
    button->click();
    // If no request was made the list is empty, and value() then gives an empty text, so the check
    // fails without reading out of range.
    EXPECT_EQ(duringRequest.value(duringRequest.size() - 1), "Show"); // the request runs behind the shown dialog
    EXPECT_EQ(frame.sent,
              (QStringList{";#FCT#;3000;#SEP1#;printerName;#SEP2#;P1;#SEP1#;groupIDList;#SEP2#;1;#SEP3#;5"}));
    // F1 is the title for both the wait dialog and the warning, F3 is the wait text, F2 the
    // warning's message and F4 its button.
    EXPECT_EQ(wait.calls, (QStringList{"ResetShowDelay", "SetTitle P1 - text F1", "SetText text F3", "Show", "Hide"}));
    EXPECT_TRUE(boxes.shown.isEmpty());
    // An empty function gives no answer at all, unlike the empty text above, which counts as
    // success.
    frame.answer = nullptr; // no answer
    button->click();
    EXPECT_EQ(boxes.shown, (QStringList{"P1 - text F1|text F2|text F4"}));
    // The first click left five calls, so the rest belong to the second: the dialog is hidden
    // after a failure as well.
    EXPECT_EQ(wait.calls.mid(5),
              (QStringList{"ResetShowDelay", "SetTitle P1 - text F1", "SetText text F3", "Show", "Hide"}));
}

// The refresh function is not compared as text like FunctionID in the labels: "03000" is accepted
// and goes into the request as written. "3001" and "abc" send nothing and give no warning.
TEST_F(Title01Test, FunctionTextsAndGroupLists) {
    struct Case {
        const char* function;
        const char* groups;
        const char* sent; // empty: nothing sent
        bool warned;      // a request that cannot be built is taken as unanswered
    };
    // The list is split at commas without trimming, so "1, 3" sends " 3". Markers have to be
    // looked for in the assembled text: "#SEP2#;2" placed after ";#SEP2#;" gives
    // ";#SEP2#;#SEP2#;2", where the shared semicolon forms a second marker. Likewise "1;#SEP3#"
    // joined with "2" gives "1;#SEP3#;#SEP3#;2".
    const Case cases[] = {
        {"3000", "2", ";#FCT#;3000;#SEP1#;printerName;#SEP2#;P1;#SEP1#;groupIDList;#SEP2#;2", false},
        {"3000", "1,3,4", ";#FCT#;3000;#SEP1#;printerName;#SEP2#;P1;#SEP1#;groupIDList;#SEP2#;1;#SEP3#;3;#SEP3#;4",
         false},
        {"3000", "1, 3", ";#FCT#;3000;#SEP1#;printerName;#SEP2#;P1;#SEP1#;groupIDList;#SEP2#;1;#SEP3#; 3", false},
        {"03000", "2", ";#FCT#;03000;#SEP1#;printerName;#SEP2#;P1;#SEP1#;groupIDList;#SEP2#;2", false},
        {"3001", "2", "", false},
        {"abc", "2", "", false},
        {"3000", "2;#SEP1#;x", "", true}, // a marker
        {"3000", "#SEP2#;2", "", true},   // completes ";#SEP2#;" with the separator before it
        {"3000", "1;#SEP3#,2", "", true}, // completes ";#SEP3#;" with the join of the list
    };
    for (const Case& c : cases) {
        // The first occurrence of a name is read: these go first.
        auto title =
            Make(host, "title01",
                 QStringList{"refreshButtonFunctionID", c.function, "groupInfoKeyIDList", c.groups} + withButton);
        ASSERT_TRUE(title->Initialize());
        ScriptedFrame frame(title.get());
        // Every request that is sent succeeds, so a warning can come only from one that could not
        // be built.
        frame.answer = [](const QString&) { return QString(""); };
        // The recorder is shared by the loop, so without this the count would include the warnings
        // of earlier rows.
        boxes.shown.clear();
        title->GetWidget()->findChild<QPushButton*>()->click();
        // An empty text becomes an empty list here; a list holding one empty text would mean that
        // an empty request was sent.
        EXPECT_EQ(frame.sent, QString(c.sent).isEmpty() ? QStringList{} : QStringList{c.sent}) << c.groups;
        EXPECT_EQ(boxes.shown.size(), c.warned ? 1 : 0) << c.groups;
    }
}

// The button needs both a true main state and a device without error. The error flag takes effect
// at the next refresh or main state report, so the test makes such a call after each change.
TEST_F(Title01Test, TheButtonFollowsTheDeviceErrorAndTheMainState) {
    host.printer.deviceError = true;
    auto blocked = MakeTitle();
    blocked->OnRefreshSheet(false, QString(), 0, {});
    EXPECT_FALSE(blocked->GetWidget()->findChild<QPushButton*>()->isEnabled());
    host.printer.deviceError = false;
    auto title = MakeTitle({"isMinResMode", "true"});
    auto* button = title->GetWidget()->findChild<QPushButton*>();
    // Index 1 is the title, because the image label comes first even when no image is configured.
    auto* label = title->GetWidget()->findChildren<QLabel*>().at(1);
    title->OnChangeUIState(0); // ignored with a button
    title->OnRefreshSheet(false, QString(), 0, {});
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(label->isEnabled());
    title->OnChangeMainUIState(false);
    EXPECT_FALSE(button->isEnabled()); // at once
    host.printer.deviceError = true;
    // The main state returns to true, but the device error still keeps the button disabled.
    title->OnChangeMainUIState(true);
    EXPECT_FALSE(button->isEnabled());
    host.printer.deviceError = false;
    title->OnChangeMainUIState(true);
    EXPECT_TRUE(button->isEnabled());
    // Without a button the stored UI state rules the title.
    auto plain = Make(host, "title01", {"textID", "T"});
    ASSERT_TRUE(plain->Initialize());
    auto* plainLabel = plain->GetWidget()->findChildren<QLabel*>().at(1); // after the image
    // A UI state is stored and applied at the refresh. State 2 keeps the title enabled, and state
    // 1 disables it.
    plain->OnChangeUIState(2);
    EXPECT_TRUE(plainLabel->isEnabled()); // nothing changes before the refresh
    plain->OnRefreshSheet(false, QString(), 0, {});
    EXPECT_TRUE(plainLabel->isEnabled());
    plain->OnChangeUIState(1);
    plain->OnRefreshSheet(false, QString(), 0, {});
    EXPECT_FALSE(plainLabel->isEnabled());
}

// The minimum width applies to the whole widget, and the title gets what the other parts leave.
TEST_F(Title01Test, TitleWidthsLeaveRoomForTheImageAndTheButton) {
    auto withImage = Make(host, "title01",
                          {"textID", "T", "hasImage", "true", "imageID", "I", "imageWidth", "32", "imageHeight", "32",
                           "minWidth", "400"});
    ASSERT_TRUE(withImage->Initialize());
    QList<QLabel*> labels = withImage->GetWidget()->findChildren<QLabel*>();
    EXPECT_EQ(labels.at(0)->minimumWidth(), 32); // the image
    // 400 less 32 for the image and 2 more leaves 366.
    EXPECT_EQ(labels.at(1)->minimumWidth(), 366);
    auto title =
        Make(host, "title01", QStringList{"minWidth", "300", "leftSpacing", "10", "rightSpacing", "10"} + withButton);
    ASSERT_TRUE(title->Initialize());
    // 300 less the two spacings of 10 is 280, and the button's side takes another 26, which leaves
    // 254.
    EXPECT_EQ(title->GetWidget()->findChildren<QLabel*>().at(1)->minimumWidth(), 254);
    EXPECT_TRUE(title->GetWidget()->findChildren<QLabel*>().at(1)->font().bold());
}

// The refresh button shows an icon alone: its tip is also its accessible name.
TEST_F(Title01Test, TheRefreshButtonIsNamedByItsTip) {
    auto title = MakeTitle();
    // The tip is looked up from its id by this call, so it has to run before the texts are read.
    title->OnTranslateUI();
    auto* button = title->GetWidget()->findChild<QPushButton*>();
    EXPECT_EQ(button->toolTip(), "text Tip");
    // A screen reader announces the accessible name, and a button without a caption would
    // otherwise have none to offer.
    EXPECT_EQ(button->accessibleName(), "text Tip");
}

} // namespace
