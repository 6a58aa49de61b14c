// The device-settings widget: its read and write commands, the answers it accepts, the enabling rules and
// the write button's life.
#include "TestPaths.h"
#include "ActionTestSupport.h"
#include "DeviceSettings01SheetUIManager.h"
#include "SheetUIWidgetFactory.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

using actiontest::ActionHost;
using actiontest::Responder;
using Params = std::vector<std::pair<QString, QString>>;

// The read request of function 1. ";#SEP1#;" parts the fields and ";#SEP2#;" parts a name from its
// value, so the plain semicolon in "Rrm;s" belongs to the command.
const QString kRead1 =
    ";#FCT#;2100;#SEP1#;printerName;#SEP2#;Card Printer;#SEP1#;cmd;#SEP2#;Rrm;s;#SEP1#;timeout;#SEP2#;5000";
// The read request of function 2, which differs from the other only in its command, "Rkine;M".
const QString kRead2 =
    ";#FCT#;2100;#SEP1#;printerName;#SEP2#;Card Printer;#SEP1#;cmd;#SEP2#;Rkine;M;#SEP1#;timeout;#SEP2#;5000";

// A widget with the responder that answers its requests. The pair lives on the heap, so the
// responder keeps the address it had when it was attached.
struct Widget {
    std::unique_ptr<DeviceSettings01SheetUIManager> manager;
    Responder responder;
};

// Makes a device-settings widget with a full set of text IDs, then applies the extra parameters.
// It does not call Initialize, so a test can check that step itself or set up the host further
// first.
std::unique_ptr<Widget> MakeSettings(ActionHost& host, const QString& function, const Params& extra = {}) {
    QStringList names = {"FunctionID", "textID1", "textID2", "textID3", "textID4",
                         "textID5",    "textID6", "textID7", "textID8"};
    QStringList values = {function, "Read", "Write", "Third", "Title", "Wait", "Error", "Button", "Box"};
    for (const auto& pair : extra) {
        // Extras go in front because the first entry of a name wins: {"textID5", ""} hides the
        // default "Wait". Prepending to both lists keeps each name at the index of its value.
        names.prepend(pair.first);
        values.prepend(pair.second);
    }
    // Each text is its ID in brackets, so an expected "[Read]" proves that the text was looked up
    // and not the bare ID shown.
    for (const char* id : {"Read", "Write", "Third", "Title", "Wait", "Error", "Button", "Box"}) {
        host.resources.texts.insert(id, QStringLiteral("[") + id + "]");
    }
    auto widget = std::make_unique<Widget>();
    widget->manager.reset(dynamic_cast<DeviceSettings01SheetUIManager*>(
        CreateSheetUIWidget(&host, "devicesettings01", &names, &values).release()));
    if (widget->manager != nullptr) {
        widget->responder.Attach(widget->manager.get());
    }
    return widget;
}

TEST(DeviceSettings01, InitializeNeedsAKnownFunctionAndItsTexts) {
    ActionHost host;
    // Only functions 1 and 2 are known, with 0 and 3 as the nearest misses. The last three cases
    // have a valid function but lack something it needs: an empty text ID, a title without its
    // titleTextID, and option checking without its key list.
    struct Case {
        QString function;
        Params extra;
        bool passes;
    } cases[] = {{"1", {}, true},
                 {"2", {}, true},
                 {"0", {}, false},
                 {"3", {}, false},
                 {"1", {{"textID5", ""}}, false},
                 {"1", {{"hasTitle", "true"}}, false},
                 {"1", {{"hasOptionChecking", "true"}}, false}};
    for (const Case& c : cases) {
        auto widget = MakeSettings(host, c.function, c.extra);
        EXPECT_EQ(widget->manager->Initialize(), c.passes) << c.function.toStdString();
    }
}

TEST(DeviceSettings01, ReadAnswersAreJudgedPerFunction) {
    // Function 1 accepts "1" and "0" and ignores white space around them, so " 1\r" counts as 1.
    // Function 2 accepts exactly "E" for on and "D" for off, so "E " with its trailing space is
    // refused.
    struct Case {
        QString function;
        bool answered;
        QString answer;
        bool valid;
        bool checked;
    } cases[] = {
        {"1", true, " 1\r", true, true}, {"1", true, "0", true, false},          {"1", true, "2", false, false},
        {"1", false, "", false, false},  {"2", true, "E", true, true},           {"2", true, "D", true, false},
        {"2", true, "E ", false, false}, {"2", true, ";#ERROR#;", false, false},
    };
    for (const Case& c : cases) {
        ActionHost host;
        auto widget = MakeSettings(host, c.function);
        ASSERT_TRUE(widget->manager->Initialize());
        // Without an entry for 2100 the request goes unanswered, which must end like an unusable
        // answer: box cleared and disabled.
        if (c.answered) {
            widget->responder.answers.insert(2100, c.answer);
        }
        // The box starts checked, so finding it cleared afterwards proves that the refresh did it.
        widget->manager->CheckBox()->setChecked(true);
        widget->manager->OnRefreshSheet(true, QString(), 0, {});
        // Comparing the whole list also proves that a refresh sends one read and nothing else.
        EXPECT_EQ(widget->responder.requests, QStringList{c.function == "1" ? kRead1 : kRead2});
        EXPECT_EQ(widget->manager->CheckBox()->isChecked(), c.checked) << c.answer.toStdString();
        EXPECT_EQ(widget->manager->CheckBox()->isEnabled(), c.valid) << c.answer.toStdString();
        // The read button stays enabled even after a failed read, so that the user can try again.
        EXPECT_TRUE(widget->manager->ReadButton()->isEnabled());
        // Neither the check set by hand above nor the one set from the answer may leave the write
        // button enabled, since a fresh read leaves nothing to write.
        EXPECT_FALSE(widget->manager->WriteButton()->isEnabled());
        EXPECT_TRUE(host.interaction.shown.isEmpty()); // a refresh warns of nothing
    }
}

TEST(DeviceSettings01, WriteButtonLivesFromAToggleToASuccessfulWrite) {
    ActionHost host;
    auto widget = MakeSettings(host, "2", {{"isMinResMode", "true"}, {"isFixedMinResManaged", "true"}});
    ASSERT_TRUE(widget->manager->Initialize());
    // "D" clears the box, so checking it below is a real change. Setting a check box to the state
    // it already has emits no toggle.
    widget->responder.answers.insert(2100, "D");
    widget->manager->OnRefreshSheet(true, QString(), 0, {});
    EXPECT_FALSE(widget->manager->WriteButton()->isEnabled());
    widget->manager->CheckBox()->setChecked(true);
    EXPECT_TRUE(widget->manager->WriteButton()->isEnabled());

    // Unusable and back: the write button comes back enabled.
    widget->manager->OnChangeMainUIState(false);
    EXPECT_FALSE(widget->manager->CheckBox()->isEnabled());
    widget->manager->OnChangeMainUIState(true);
    EXPECT_TRUE(widget->manager->WriteButton()->isEnabled());

    // "ok" and "OK " fail: warning (on top), the choice and the button stay.
    for (const char* answer : {"ok", "OK "}) {
        // Reads and writes share request number 2100, so the answer has to be replaced before each
        // step. A write succeeds only on exactly "OK"; neither lower case nor a trailing space
        // will do.
        widget->responder.answers.insert(2100, answer);
        // Calls the write handler directly, without going through the button.
        widget->manager->Button2Clicked();
        EXPECT_TRUE(widget->manager->WriteButton()->isEnabled());
        EXPECT_TRUE(widget->manager->CheckBox()->isChecked());
    }
    // One warning for each failed write. The parts are the kind, the title made of printer name
    // and title text, the message, the button text and the on-top mark.
    EXPECT_EQ(host.interaction.shown, (QStringList{"warning|Card Printer - [Title]|[Error]|[Button]|on top",
                                                   "warning|Card Printer - [Title]|[Error]|[Button]|on top"}));
    widget->responder.answers.insert(2100, "OK");
    widget->manager->Button2Clicked();
    EXPECT_FALSE(widget->manager->WriteButton()->isEnabled());
    // The write command carries the state of the box at its end: checked is sent as E, the same
    // letter that a read reports for it.
    EXPECT_EQ(
        widget->responder.requests.last(),
        ";#FCT#;2100;#SEP1#;printerName;#SEP2#;Card Printer;#SEP1#;cmd;#SEP2#;Pkine;M;E;#SEP1#;timeout;#SEP2#;5000");
    // Only the first cycle of the wait dialog is compared. Its title and text are set before it is
    // shown, and it is hidden again even though later requests add further calls.
    EXPECT_EQ(host.waitDialog.calls.mid(0, 5),
              (QStringList{"reset", "title|Card Printer - [Title]", "text|[Wait]", "show", "hide"}));

    // Function 1 writes "Prm;s;0" for a cleared box; a failed read from the button warns.
    ActionHost host1;
    // This widget is made without the two resolution parameters, and its warning below comes
    // without the on-top mark.
    auto one = MakeSettings(host1, "1");
    ASSERT_TRUE(one->manager->Initialize());
    // The read checks the box first, so that clearing it is again a real toggle.
    one->responder.answers.insert(2100, "1");
    one->manager->OnRefreshSheet(true, QString(), 0, {});
    one->manager->CheckBox()->setChecked(false);
    one->responder.answers.insert(2100, "OK");
    one->manager->Button2Clicked();
    EXPECT_EQ(
        one->responder.requests.last(),
        ";#FCT#;2100;#SEP1#;printerName;#SEP2#;Card Printer;#SEP1#;cmd;#SEP2#;Prm;s;0;#SEP1#;timeout;#SEP2#;5000");
    // With the answer gone the next request fails. A read started from the button reports this,
    // whereas a failed refresh stays silent.
    one->responder.answers.remove(2100);
    one->manager->Button1Clicked();
    EXPECT_EQ(host1.interaction.shown, QStringList{"warning|Card Printer - [Title]|[Error]|[Button]"});
}

TEST(DeviceSettings01, RightsDeviceErrorAndOptionsDecideUsability) {
    {
        // Use right only (the default asks for full access): no read, everything but the title disabled.
        ActionHost host;
        host.rights.rights = 8;
        auto widget = MakeSettings(host, "1", {{"hasTitle", "true"}, {"titleTextID", "Title"}});
        ASSERT_TRUE(widget->manager->Initialize());
        // A usable answer is ready, so the disabled controls below come from the missing right and
        // not from a failed read.
        widget->responder.answers.insert(2100, "1");
        widget->manager->OnRefreshSheet(true, QString(), 0, {});
        EXPECT_TRUE(widget->responder.requests.isEmpty());
        EXPECT_FALSE(widget->manager->CheckBox()->isEnabled());
        EXPECT_FALSE(widget->manager->ReadButton()->isEnabled());
        EXPECT_TRUE(widget->manager->TitleLabel()->isEnabled());
    }
    {
        ActionHost host;
        // A printer in error is not asked at all, and unlike after a failed read the read button
        // is disabled too.
        host.printerItem.deviceError = true;
        auto widget = MakeSettings(host, "1");
        ASSERT_TRUE(widget->manager->Initialize());
        widget->manager->OnRefreshSheet(true, QString(), 0, {});
        EXPECT_TRUE(widget->responder.requests.isEmpty());
        EXPECT_FALSE(widget->manager->ReadButton()->isEnabled());
    }
    // The option answer lists key and value pairs, here for keys 2 and 5, and both must be 1. Keys
    // are asked one at a time and the first that is not 1 ends the check: with key 2 at 0 there is
    // one request, while with key 2 at 1 and key 5 at 2 there are two, and the widget is still
    // unusable.
    struct Case {
        QString answer;
        int requests2150;
        bool usable;
    } cases[] = {{"2;#SEP2#;1;#SEP1#;5;#SEP2#;1", 2, true},
                 {"2;#SEP2#;0;#SEP1#;5;#SEP2#;1", 1, false},
                 {"2;#SEP2#;1;#SEP1#;5;#SEP2#;2", 2, false}};
    for (const Case& c : cases) {
        ActionHost host;
        auto widget = MakeSettings(host, "1", {{"hasOptionChecking", "true"}, {"optionCheckingInfoKeyIDList", "2,5"}});
        ASSERT_TRUE(widget->manager->Initialize());
        // Option answers travel as Base64, unlike the plain answers to 2100. Every 2150 request
        // gets this same text, so the widget has to pick out the key it asked for.
        widget->responder.answers.insert(2150, actiontest::Base64(c.answer));
        widget->responder.answers.insert(2100, "1");
        widget->manager->OnRefreshSheet(true, QString(), 0, {});
        // The filter matches on the common beginning of the option requests, so the rest of each
        // request is not compared.
        const QStringList options =
            widget->responder.requests.filter(";#FCT#;2150;#SEP1#;printerName;#SEP2#;Card Printer");
        EXPECT_EQ(options.size(), c.requests2150) << c.answer.toStdString();
        // The setting itself is read only once the options have allowed it.
        EXPECT_EQ(widget->responder.requests.contains(kRead1), c.usable);
        EXPECT_EQ(widget->manager->CheckBox()->isEnabled(), c.usable);
    }
}

TEST(DeviceSettings01, ScreenshotShowsTitleBoxTextAndButtons) {
    // Runs once in each direction, with a new host and widget each time.
    for (bool rightToLeft : {false, true}) {
        ActionHost host;
        host.resources.rightToLeft = rightToLeft;
        auto widget = MakeSettings(host, "1",
                                   {{"hasTitle", "true"},
                                    {"titleTextID", "Heading"},
                                    {"hasTextArea", "true"},
                                    {"textAreaID", "Explain"},
                                    {"minWidth", "360"},
                                    {"itemMinWidth", "350"},
                                    {"buttonMinWidth", "90"},
                                    {"internalBottomSpacing1", "6"},
                                    {"internalBottomSpacing2", "4"},
                                    {"leftSpacing", "4"},
                                    {"textAreaMinHeight", "40"}});
        host.resources.texts.insert("Heading", "Magnetic encoder");
        host.resources.texts.insert("Explain", "Keeps the encoder switched on between cards.");
        ASSERT_TRUE(widget->manager->Initialize());
        widget->manager->OnTranslateUI();
        widget->responder.answers.insert(2100, "1");
        widget->manager->OnRefreshSheet(true, QString(), 0, {});
        QWidget* root = widget->manager->GetWidget();
        // The host's flag only steers what the widget itself reads from the resources. Qt's
        // mirroring of the layouts is separate and has to be set on the root.
        root->setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        // The root must be shown before the checks below, because isVisible is false as long as a
        // parent is hidden.
        root->show();
        EXPECT_EQ(root->width(), 360);
        EXPECT_TRUE(widget->manager->CheckBox()->isVisible() && widget->manager->CheckBox()->isChecked());
        EXPECT_EQ(widget->manager->CheckBox()->text(), "[Box]");
        EXPECT_EQ(widget->manager->ReadButton()->text(), "[Read]");
        EXPECT_TRUE(widget->manager->ReadButton()->isVisible());
        EXPECT_TRUE(widget->manager->WriteButton()->isVisible());
        // The mask drops the vertical bits of the alignment, so only left or right is compared.
        EXPECT_EQ(widget->manager->TitleLabel()->alignment() & Qt::AlignHorizontal_Mask,
                  rightToLeft ? Qt::AlignRight : Qt::AlignLeft);
        // mkpath also creates missing parent folders and succeeds when the folder already exists.
        // Without the folder the save below would fail.
        QDir().mkpath(QString::fromStdString(kyvtest::TestPath("KYV_ACTION_TEST_OUTPUT")));
        const QImage shot = root->grab().toImage();
        // The suffix gives each direction its own file, so the second pass does not overwrite the
        // first picture.
        EXPECT_TRUE(
            shot.save(QString::fromStdString(kyvtest::TestPath("KYV_ACTION_TEST_OUTPUT") + "/devicesettings01") +
                      (rightToLeft ? "-rtl.png" : ".png")));
        // The text area alone asks for 40, so a height above 60 shows that the other rows took up
        // room as well.
        EXPECT_GT(shot.height(), 60);
    }
}

} // namespace
