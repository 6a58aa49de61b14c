// The standby editors: the read and write requests they send, how they show an answer, the check-box
// rules, the main-UI state and the failure box, with the answers scripted through the value channel.
#include "DeviceSheetTestSupport.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>

namespace {

using devicesheettest::Encode;

// An answer of five pairs: sleep on, sleep delay, standby on, standby delay, all off.
QString Answer(const QString& sleepOn, const QString& sleepDelay, const QString& standbyOn, const QString& standbyDelay,
               const QString& allOff, const QString& extra = QString()) {
    // The text is a flat run of key and value pairs: ";#SEP2#;" joins a key to its value and
    // ";#SEP1#;" parts the pairs. extra is appended as it stands before the encoding, so it has to
    // bring its own leading ";#SEP1#;". Keys 2 and 4 carry seconds, while the spin boxes work in
    // minutes.
    return Encode("1;#SEP2#;" + sleepOn + ";#SEP1#;2;#SEP2#;" + sleepDelay + ";#SEP1#;3;#SEP2#;" + standbyOn +
                  ";#SEP1#;4;#SEP2#;" + standbyDelay + ";#SEP1#;5;#SEP2#;" + allOff + extra);
}

class StandbyFixture : public devicesheettest::DeviceSheetFixture {
protected:
    void SetUp() override {
        DeviceSheetFixture::SetUp();
        // T1 to T16 resolve to "Text 1" to "Text 16", so an expected string such as "Text 13"
        // tells which textID parameter the editor used.
        for (int i = 1; i <= 16; ++i) {
            host.resources.texts.insert("T" + QString::number(i), "Text " + QString::number(i));
        }
    }

    // Names and values alternate in one flat list. The limits are minutes and the defaults are
    // seconds: maxStandby 60 bounds the spin box, while standbyDefaultValue 300 goes into the read
    // request unchanged. Both sheet types get the same set, so a test that needs a difference adds
    // its own pairs before or after it.
    QStringList Parameters(const QString& type) const {
        QStringList list = {"minWidth",
                            "404",
                            "itemMinWidth",
                            "380",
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
                            "standbyDefaultState",
                            "true"};
        for (int i = 1; i <= 16; ++i) {
            list << "textID" + QString::number(i) << "T" + QString::number(i);
        }
        Q_UNUSED(type);
        return list;
    }
};

TEST_F(StandbyFixture, Standby01RequestTexts) {
    ISheetUIManager* editor = Make("standby01", Parameters("standby01") + QStringList{"sleepModeDefaultState", "true"});
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->Initialize());
    // A read (4000) gets five pairs; the write (4001) gets an empty but non-null string, which
    // counts as a successful write. A null QString would mean that no answer came at all.
    answerFor = [](const QString& request) {
        return request.startsWith(";#FCT#;4000") ? Answer("1", "600", "1", "90", "0") : QString("");
    };
    editor->OnRefreshSheet(true, "", 0, {});
    Find<QPushButton>("Button1")->click();
    // The delays are typed in minutes and sent in seconds: 7 becomes 420 and 12 becomes 720 in the
    // expected writes.
    Find<QSpinBox>("StandbySpinBox")->setValue(7);
    Find<QSpinBox>("SleepSpinBox")->setValue(12);
    Find<QPushButton>("Button2")->click();
    // CheckBox1 is the "all off" box. Checking it after a successful write makes a new pending
    // change, so the second click on Button2 has something to send.
    Find<QCheckBox>("CheckBox1")->setChecked(true);
    Find<QPushButton>("Button2")->click();
    // %1 is isAtStart: the refresh sends 1, a click on Button1 sends 0. The four defaults are the
    // sheet's parameters passed on, with "true" turned into 1.
    const QString read = ";#FCT#;4000;#SEP1#;printerName;#SEP2#;Card P1;#SEP1#;isAtStart;#SEP2#;%1;#SEP1#;"
                         "sleepModeDefaultState;#SEP2#;1;#SEP1#;sleepModeDefaultValue;#SEP2#;600;#SEP1#;"
                         "standbyDefaultState;#SEP2#;1;#SEP1#;standbyDefaultValue;#SEP2#;300";
    // The write numbers its keys differently from the read answer. Here 1 and 2 are standby on and
    // its delay (7 minutes, 420) and 3 and 4 are sleep on and its delay (12 minutes, 720), whereas
    // the answer puts sleep first. Copying the keys of one to the other would swap the two delays.
    const QStringList expected = {
        read.arg("1"),
        read.arg("0"),
        ";#FCT#;4001;#SEP1#;printerName;#SEP2#;Card P1;#SEP1#;1;#SEP2#;1;#SEP1#;2;#SEP2#;420;#SEP1#;3;#SEP2#;1;"
        "#SEP1#;4;#SEP2#;720;#SEP1#;5;#SEP2#;0",
        // All off still sends both delays.
        ";#FCT#;4001;#SEP1#;printerName;#SEP2#;Card P1;#SEP1#;1;#SEP2#;0;#SEP1#;2;#SEP2#;420;#SEP1#;3;#SEP2#;0;"
        "#SEP1#;4;#SEP2#;720;#SEP1#;5;#SEP2#;1",
    };
    EXPECT_EQ(requests, expected);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_FALSE(Find<QPushButton>("Button2")->isEnabled()); // written: nothing pending
    // Only the first five calls are compared, which is the whole wait window of the first request;
    // the windows of the later requests are not checked here.
    EXPECT_EQ(wait.calls.mid(0, 5),
              (QStringList{"ResetShowDelay", "SetTitle Card P1 - Text 13", "SetText Text 14", "Show", "Hide"}));
}

TEST_F(StandbyFixture, Standby01ShowsAnswersAndFallsBack) {
    struct Case {
        const char* what;
        QString answer;
        bool valid;
        int standby;
        int sleep;
    };
    // Seconds become whole minutes by dropping the rest: 90 / 60 gives 1 and 600 / 60 gives 10. 59
    // and 30 seconds both give 0, which the minimum of 1 lifts to 1. An answer must hold exactly
    // the keys 1 to 5, so a sixth pair is refused, and so are five pairs in which key 6 stands in
    // for key 5. The zeros in the refused rows are not compared.
    const Case cases[] = {
        {"90 s shows 1 minute, 600 s 10", Answer("1", "600", "1", "90", "0"), true, 1, 10},
        {"below a minute is raised to the minimum", Answer("0", "30", "1", "59", "0"), true, 1, 1},
        {"a sixth pair", Answer("1", "600", "1", "90", "0", ";#SEP1#;6;#SEP2#;x"), false, 0, 0},
        {"key 5 missing",
         Encode("1;#SEP2#;1;#SEP1#;2;#SEP2#;600;#SEP1#;3;#SEP2#;1;#SEP1#;4;#SEP2#;90;#SEP1#;6;#SEP2#;0"), false, 0, 0},
        {"empty answer", QString(""), false, 0, 0},
        {"no answer", QString(), false, 0, 0},
    };
    for (const Case& c : cases) {
        // Each case gets a new editor, so nothing shown by the previous answer can make a case
        // pass.
        ISheetUIManager* editor = Make("standby01", Parameters("standby01"));
        ASSERT_TRUE(editor->Initialize());
        answerFor = [&c](const QString&) { return c.answer; };
        // The arguments differ from those of the other tests on purpose: the outcome must come
        // from the scripted answer alone.
        editor->OnRefreshSheet(false, "x", 3, {"ignored"});
        auto* box1 = Find<QCheckBox>("CheckBox1");
        auto* box2 = Find<QCheckBox>("CheckBox2");
        auto* box3 = Find<QCheckBox>("CheckBox3");
        auto* standby = Find<QSpinBox>("StandbySpinBox");
        auto* sleep = Find<QSpinBox>("SleepSpinBox");
        if (c.valid) {
            EXPECT_EQ(standby->value(), c.standby) << c.what;
            EXPECT_EQ(sleep->value(), c.sleep) << c.what;
            EXPECT_TRUE(box2->isChecked() && box2->isEnabled() && standby->isEnabled()) << c.what;
            EXPECT_FALSE(box1->isChecked()) << c.what;
        } else {
            // A refused answer at a refresh puts the editor into one fixed state: "all off"
            // checked, everything else unchecked, and all of it disabled.
            EXPECT_TRUE(box1->isChecked()) << c.what;
            EXPECT_FALSE(box1->isEnabled() || box2->isChecked() || box2->isEnabled() || box3->isChecked() ||
                         box3->isEnabled())
                << c.what;
            // The spin boxes are blanked rather than set to a number, so the text is checked here
            // and not value(), which is still a number in a blank box.
            EXPECT_TRUE(standby->text().isEmpty() && sleep->text().isEmpty()) << c.what;
            EXPECT_FALSE(standby->isEnabled() || sleep->isEnabled()) << c.what;
            EXPECT_TRUE(Find<QPushButton>("Button1")->isEnabled()) << c.what; // can read again
        }
        // Filling the editor from an answer changes the same widgets a user would change, yet it
        // must not count as an edit, so Button2 stays disabled in the valid cases too.
        EXPECT_FALSE(Find<QPushButton>("Button2")->isEnabled()) << c.what;
        EXPECT_TRUE(boxes.isEmpty()) << c.what; // a refresh shows no box
    }
}

// CheckBox1 is "all off", CheckBox2 standby and CheckBox3 sleep mode. The answer starts with both
// modes on and nothing pending, and each step builds on the state the step before it left.
TEST_F(StandbyFixture, Standby01CheckBoxCascadeAndMainState) {
    ISheetUIManager* editor = Make("standby01", Parameters("standby01"));
    ASSERT_TRUE(editor->Initialize());
    answerFor = [](const QString&) { return Answer("1", "600", "1", "300", "0"); };
    editor->OnRefreshSheet(true, "", 0, {});
    auto* box1 = Find<QCheckBox>("CheckBox1");
    auto* box2 = Find<QCheckBox>("CheckBox2");
    auto* box3 = Find<QCheckBox>("CheckBox3");
    auto* button2 = Find<QPushButton>("Button2");
    // Button2 has to start disabled, or the check after the first click could not show that the
    // cascade made a change pending.
    ASSERT_FALSE(button2->isEnabled());
    // Standby off takes sleep mode with it and switches energy saving off.
    box2->setChecked(false);
    EXPECT_TRUE(box1->isChecked());
    EXPECT_FALSE(box3->isChecked() || box2->isEnabled() || box3->isEnabled());
    EXPECT_TRUE(button2->isEnabled());
    // Energy saving on again turns both on.
    box1->setChecked(false);
    EXPECT_TRUE(box2->isChecked() && box3->isChecked() && box2->isEnabled() && box3->isEnabled());
    EXPECT_TRUE(Find<QSpinBox>("StandbySpinBox")->isEnabled() && Find<QSpinBox>("SleepSpinBox")->isEnabled());
    // Button2 survives a main-state off and on; the same state twice changes nothing.
    editor->OnChangeMainUIState(false);
    EXPECT_FALSE(button2->isEnabled() || box1->isEnabled() || box2->isEnabled());
    // Button2 is enabled at this point only because of the pending edit, so the editor has to
    // remember that while it is off. If the second "off" took the state again, it would remember
    // the disabled button and the pending change would be lost on the way back.
    editor->OnChangeMainUIState(false);
    editor->OnChangeMainUIState(true);
    EXPECT_TRUE(button2->isEnabled() && box1->isEnabled() && box2->isEnabled());
    // A device error keeps the editor disabled although the main state is on.
    editor->OnChangeMainUIState(false);
    // The error is raised while the editor is off, so the next "on" is the call that has to notice
    // it.
    printer.deviceError = true;
    editor->OnChangeMainUIState(true);
    EXPECT_FALSE(button2->isEnabled() || box1->isEnabled());
}

TEST_F(StandbyFixture, FailuresShowTheBoxAndKeepApplyPending) {
    ISheetUIManager* editor = Make(
        "standby01", Parameters("standby01") + QStringList{"isMinResMode", "true", "isFixedMinResManaged", "true"});
    ASSERT_TRUE(editor->Initialize());
    // Reads are answered normally; the write gets a null string, which stands for a device that
    // does not answer.
    answerFor = [](const QString& request) {
        return request.startsWith(";#FCT#;4000") ? Answer("1", "600", "1", "300", "0") : QString();
    };
    editor->OnRefreshSheet(true, "", 0, {});
    Find<QSpinBox>("StandbySpinBox")->setValue(9);
    Find<QPushButton>("Button2")->click(); // unanswered write
    // The box has the printer name and text 13 as its title, then texts 15 and 16.
    EXPECT_EQ(boxes, QStringList{"Card P1 - Text 13|Text 15|Text 16|top"});
    // A failed write leaves the change pending, so the user can press the button again without
    // editing anything.
    EXPECT_TRUE(Find<QPushButton>("Button2")->isEnabled());
    // The same empty string that confirms a write is a failure for a read, because a read has to
    // bring its five pairs.
    answerFor = [](const QString&) { return QString(""); }; // an empty read answer is no answer
    Find<QPushButton>("Button1")->click();
    EXPECT_EQ(boxes.size(), 2);
    // A failed read from Button1 keeps the values on screen, unlike a failed refresh, which blanks
    // and disables the editor.
    EXPECT_EQ(Find<QSpinBox>("StandbySpinBox")->value(), 9); // nothing changed
    // A user without the rights sees the values but edits nothing.
    rights.rights = 0x8;
    answerFor = [](const QString&) { return Answer("1", "600", "1", "300", "0"); };
    editor->OnRefreshSheet(true, "", 0, {});
    // 300 seconds show as 5 minutes and replace the unsaved 9, so the refresh reads and displays
    // even without the rights to edit.
    EXPECT_EQ(Find<QSpinBox>("StandbySpinBox")->value(), 5);
    EXPECT_FALSE(Find<QCheckBox>("CheckBox2")->isEnabled() || Find<QPushButton>("Button1")->isEnabled());
}

TEST_F(StandbyFixture, InitializeChecksTheParameters) {
    struct Case {
        const char* type;
        QStringList changes;
        bool passes;
    };
    // The changes that decide each row: 0 is refused as a minimum while -3 is accepted, and
    // minStandby 60 fails because it equals maxStandby 60, so the minimum has to lie below the
    // maximum. Empty texts and empty defaults are refused, but only where the sheet reads them:
    // standby02 ignores textID9 and the sleep mode values that standby01 insists on.
    const Case cases[] = {
        {"standby01", {}, true},
        {"standby01", {"minSleepMode", "0"}, false},
        {"standby01", {"minSleepMode", "-3"}, true},
        {"standby01", {"minStandby", "60"}, false},
        {"standby01", {"textID9", ""}, false},
        {"standby01", {"standbyDefaultValue", ""}, false},
        {"standby02", {}, true},
        {"standby02", {"textID9", "", "minSleepMode", "0", "sleepModeDefaultValue", ""}, true}, // not read
        {"standby02", {"textID11", ""}, false},
        {"standby02", {"minStandby", "0"}, false},
    };
    for (const Case& c : cases) {
        // Changes come first: the first occurrence of a name wins.
        ISheetUIManager* editor = Make(c.type, c.changes + Parameters(c.type));
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->Initialize(), c.passes) << c.type << " " << c.changes.join(",").toStdString();
        // The widget exists only after Initialize has passed. The second call must return the same
        // result as the first, whether or not there is a widget.
        EXPECT_EQ(editor->GetWidget() != nullptr, c.passes);
        EXPECT_TRUE(editor->Initialize() == c.passes);
    }
    EXPECT_EQ(host.logger.Count("[Standby02SheetUIManager] [Initialize] [fail]"), 4u); // two tries of two failing sets
}

TEST_F(StandbyFixture, Standby02RequestsAndAnswers) {
    // The sleep defaults are placed in front to prove that standby02 does not use them: the
    // expected read below sends 0 and 1 in place of "true" and 900.
    ISheetUIManager* editor =
        Make("standby02",
             QStringList{"sleepModeDefaultState", "true", "sleepModeDefaultValue", "900"} + Parameters("standby02"));
    ASSERT_TRUE(editor->Initialize());
    QString readAnswer = Encode("3;#SEP2#;1;#SEP1#;4;#SEP2#;600"); // only the two keys it shows: invalid
    // readAnswer is captured by reference, so assigning to it later changes what the next read
    // gets without replacing the function.
    answerFor = [&readAnswer](const QString& request) {
        return request.startsWith(";#FCT#;4002") ? readAnswer : QString("");
    };
    editor->OnRefreshSheet(true, "", 0, {});
    auto* box2 = Find<QCheckBox>("CheckBox2");
    auto* standby = Find<QSpinBox>("StandbySpinBox");
    EXPECT_FALSE(box2->isChecked() || box2->isEnabled() || standby->isEnabled());
    EXPECT_TRUE(standby->text().isEmpty());
    EXPECT_TRUE(Find<QPushButton>("Button1")->isEnabled());
    // All five keys are needed although this sheet shows only 3 and 4. The 600 seconds of key 4
    // become the 10 minutes checked below; the sleep values play no part.
    readAnswer = Answer("0", "60", "1", "600", "0");
    Find<QPushButton>("Button1")->click();
    EXPECT_TRUE(box2->isChecked() && standby->isEnabled());
    EXPECT_EQ(standby->value(), 10);
    standby->setValue(30);
    Find<QPushButton>("Button2")->click();
    box2->setChecked(false);
    EXPECT_FALSE(standby->isEnabled());
    Find<QPushButton>("Button2")->click();
    const QString read = ";#FCT#;4002;#SEP1#;printerName;#SEP2#;Card P1;#SEP1#;isAtStart;#SEP2#;%1;#SEP1#;"
                         "sleepModeDefaultState;#SEP2#;0;#SEP1#;sleepModeDefaultValue;#SEP2#;1;#SEP1#;"
                         "standbyDefaultState;#SEP2#;1;#SEP1#;standbyDefaultValue;#SEP2#;300";
    // This sheet reads with 4002 and writes with 4004, and its write has just two keys: 1 for
    // standby on and 2 for the delay, 30 minutes as 1800. Unchecking standby disables the spin
    // box, but its delay is still sent.
    EXPECT_EQ(requests,
              (QStringList{read.arg("1"), read.arg("0"),
                           ";#FCT#;4004;#SEP1#;printerName;#SEP2#;Card P1;#SEP1#;1;#SEP2#;1;#SEP1#;2;#SEP2#;1800",
                           ";#FCT#;4004;#SEP1#;printerName;#SEP2#;Card P1;#SEP1#;1;#SEP2#;0;#SEP1#;2;#SEP2#;1800"}));
    EXPECT_TRUE(boxes.isEmpty());
    // Button2 survives a main-state off and on.
    box2->setChecked(true);
    editor->OnChangeMainUIState(false);
    EXPECT_FALSE(Find<QPushButton>("Button2")->isEnabled() || box2->isEnabled());
    editor->OnChangeMainUIState(true);
    EXPECT_TRUE(Find<QPushButton>("Button2")->isEnabled() && box2->isEnabled() && standby->isEnabled());
}

// Each sheet writes its lines under its own name: created, built once (a second Initialize only says it was
// asked), refused with unusable parameters, the slots it takes, destroyed.
TEST_F(StandbyFixture, LifecycleLinesNameTheSheet) {
    const std::string info = "[INFO   ] [";
    const std::string debug = "[DEBUG  ] [";
    for (const std::string type : {"standby01", "standby02"}) {
        for (const bool usable : {true, false}) {
            const std::string cls = (type == "standby01" ? "Standby01" : "Standby02") + std::string("SheetUIManager");
            // The log keeps growing over the four rounds, so only lines from this index on belong
            // to the current one.
            const size_t before = host.logger.Lines().size();
            ISheetUIManager* editor =
                Make(QString::fromStdString(type), usable ? Parameters(QString::fromStdString(type)) : QStringList{});
            // Creating a sheet does not look at its parameters: even an empty list gives an
            // object, and only Initialize refuses it.
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->Initialize(), usable);
            EXPECT_EQ(editor->Initialize(), usable);
            editor->OnChangeUIState(2);
            editor->OnSetBindState(true);
            editor->OnSetValue("x");
            // Destroying the sheet writes its last line, so this has to come before the log is
            // read. The editor pointer must not be used after it.
            widget.reset();
            const std::string init = info + cls + "] [Initialize] {" + cls + "::Initialize}";
            const std::string outcome = usable
                                            ? info + cls + "] [Initialize] [pass] {" + cls + "::Initialize}"
                                            : "[ERROR  ] [" + cls + "] [Initialize] [fail] {" + cls + "::Initialize}";
            // A usable sheet reports its outcome once, and its second Initialize adds only the
            // opening line. An unusable one tries again and fails again, so its outcome is
            // repeated. With three slot lines and the destructor line that makes 8 lines for a
            // usable sheet and 9 for an unusable one.
            std::vector<std::string> expected = {info + cls + "] [Creating] {" + cls + "::" + cls + "}", init, outcome,
                                                 init};
            if (!usable) {
                expected.push_back(outcome);
            }
            for (const std::string slot : {"OnChangeUIState", "OnSetBindState", "OnSetValue"}) {
                expected.push_back(debug + cls + "] [" + slot + "] {" + cls + "::" + slot + "}");
            }
            expected.push_back(info + cls + "] [Destructing] {" + cls + "::~" + cls + "}");
            const std::vector<std::string> all = host.logger.Lines();
            std::vector<std::string> lines;
            for (size_t i = before; i < all.size(); ++i) {
                // Other parts may log to the same host, so only lines carrying this class name in
                // brackets are compared, in their order.
                if (all[i].find("[" + cls + "]") != std::string::npos) {
                    lines.push_back(all[i]);
                }
            }
            EXPECT_EQ(lines, expected) << type << (usable ? " usable" : " unusable");
        }
    }
}

} // namespace
