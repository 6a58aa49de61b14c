// The command prompt: the reply path through request 2100, the direct path as a RAW job, the check box and
// the enabling rules.
#include "TestPaths.h"
#include "ActionTestSupport.h"
#include "CmdPrompting01SheetUIManager.h"
#include "SheetUIWidgetFactory.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using actiontest::ActionHost;
using actiontest::Responder;

// Kept on the heap by MakePrompt because the connection made in Attach holds the responder's
// address, so the responder must not move.
struct Widget {
    std::unique_ptr<CmdPrompting01SheetUIManager> manager;
    Responder responder;
};

// The caller's parameters come first and the nine default texts are appended, so a test can put
// its own textID9 ahead of the default one. Each text translates to its ID in brackets, Cmd3 to
// [Cmd3], which lets the expectations tell which text was shown. The host must outlive the
// returned widget.
std::unique_ptr<Widget> MakePrompt(ActionHost& host, QStringList names = {}, QStringList values = {}) {
    for (int i = 1; i <= 9; ++i) {
        names << QStringLiteral("textID%1").arg(i);
        values << QStringLiteral("Cmd%1").arg(i);
        host.resources.texts.insert(QStringLiteral("Cmd%1").arg(i), QStringLiteral("[Cmd%1]").arg(i));
    }
    auto widget = std::make_unique<Widget>();
    widget->manager.reset(dynamic_cast<CmdPrompting01SheetUIManager*>(
        CreateSheetUIWidget(&host, "cmdprompting01", &names, &values).release()));
    widget->responder.Attach(widget->manager.get());
    return widget;
}

TEST(CmdPrompting01, ReplyPathShowsTheAnswerOrTheNoReplyText) {
    ActionHost host;
    // Without direct communication the command can only travel as a request, and the check box
    // that chooses the path has no use.
    auto widget = MakePrompt(host, {"hasDirectCommunication"}, {"false"});
    ASSERT_TRUE(widget->manager->Initialize());
    widget->manager->OnTranslateUI();
    widget->manager->OnRefreshSheet(true, QString(), 0, {});
    // The window is not shown yet, so isVisible would be false in any case; isVisibleTo tells
    // whether the box itself was hidden.
    EXPECT_FALSE(widget->manager->ReplyCheckBox()->isVisibleTo(widget->manager->GetWidget()));
    widget->manager->GetWidget()->show();

    widget->responder.answers.insert(2100, "OK");
    widget->manager->CommandField()->setText("Rst");
    QTest::keyClick(widget->manager->CommandField(), Qt::Key_Return); // Return sends like the button
    EXPECT_EQ(widget->responder.requests,
              QStringList{";#FCT#;2100;#SEP1#;printerName;#SEP2#;Card Printer;#SEP1#;cmd;#SEP2#;Rst"});
    EXPECT_EQ(widget->manager->ReplyField()->text(), "OK");
    // The closing hide shows that the wait dialog does not outlast the request.
    EXPECT_EQ(host.waitDialog.calls,
              (QStringList{"reset", "title|Card Printer - [Cmd8]", "text|[Cmd9]", "show", "hide"}));

    // With no answer set, the responder leaves the request as the value, which the widget must
    // take as no reply.
    widget->responder.answers.clear();
    widget->manager->Button1Clicked();
    EXPECT_EQ(widget->manager->ReplyField()->text(), "[Cmd6]");

    // A typed marker never reaches a request: the no-reply text shows.
    widget->responder.answers.insert(2100, "OK");
    widget->manager->CommandField()->setText("Rst;#SEP1#;cmd;#SEP2#;Sce");
    widget->manager->Button1Clicked();
    // Still the two requests from the Return key and the first button press.
    EXPECT_EQ(widget->responder.requests.size(), 2);
    EXPECT_EQ(widget->manager->ReplyField()->text(), "[Cmd6]");

    // Empty: nothing at all.
    widget->manager->CommandField()->clear();
    widget->manager->Button1Clicked();
    EXPECT_EQ(widget->responder.requests.size(), 2);

    widget->manager->Button2Clicked();
    // The second button sends its own function with the printer name alone, even though the
    // command field is empty.
    EXPECT_EQ(widget->responder.requests.last(), ";#FCT#;2101;#SEP1#;printerName;#SEP2#;Card Printer");
}

TEST(CmdPrompting01, DirectPathPutsTheCommandAloneInTheQueue) {
    // Created before the printer is added, so that its records and spool files land in the private
    // folder, and destroyed after the host and widget.
    kyvtest::TempMachineRoot root;
    actiontest::AddOfflinePrinter("Card Printer");
    ActionHost host;
    auto widget = MakePrompt(host);
    ASSERT_TRUE(widget->manager->Initialize());
    widget->manager->OnRefreshSheet(true, QString(), 0, {});
    widget->manager->ReplyField()->setText("old");
    // A command sent directly brings no reply back, so unchecking must clear the old text as well
    // as disable the field.
    widget->manager->ReplyCheckBox()->setChecked(false);
    EXPECT_TRUE(widget->manager->ReplyField()->text().isEmpty());
    EXPECT_FALSE(widget->manager->ReplyField()->isEnabled());

    // The short command must give 5 bytes: escape, R, s, t and carriage return. The long one must
    // give 1 + 1028 + 1 = 1030, which shows that it is not cut.
    for (const QString& command : {QStringLiteral("Rst"), QString(1028, QLatin1Char('B'))}) {
        widget->manager->CommandField()->setText(command);
        widget->manager->Button1Clicked();
        const auto jobs = actiontest::Jobs("Card Printer");
        ASSERT_FALSE(jobs.empty());
        // The offline printer keeps its earlier jobs, and the list runs oldest first, so the last
        // entry is the one just sent.
        EXPECT_EQ(jobs.back().document, "[Cmd7]");
        EXPECT_EQ(actiontest::JobData(root, jobs.back().id), "\033" + command.toLatin1() + "\r");
    }
    // Neither command may also have gone out as a request.
    EXPECT_TRUE(widget->responder.requests.isEmpty());
    EXPECT_TRUE(widget->manager->ReplyField()->text().isEmpty());

    widget->manager->ReplyCheckBox()->setChecked(true);
    EXPECT_TRUE(widget->manager->ReplyField()->isEnabled());
}

TEST(CmdPrompting01, ControlsNeedRightsAndTexts) {
    ActionHost host;
    // The fake grants a right only when all bits of the asked mask are present. 8 alone lacks the
    // bit 4 and the four higher bits of the default 0x000F000C, and that must disable the
    // controls.
    host.rights.rights = 8;
    auto widget = MakePrompt(host);
    ASSERT_TRUE(widget->manager->Initialize());
    widget->manager->OnRefreshSheet(true, QString(), 0, {});
    EXPECT_FALSE(widget->manager->SendButton()->isEnabled());
    EXPECT_FALSE(widget->manager->CommandField()->isEnabled());
    EXPECT_FALSE(widget->manager->ReplyField()->isEnabled());
    // The empty text comes ahead of the default one, and a single missing text is enough to make
    // Initialize fail.
    auto missing = MakePrompt(host, {"textID9"}, {""});
    EXPECT_FALSE(missing->manager->Initialize());
}

TEST(CmdPrompting01, ScreenshotShowsFieldsAndButtons) {
    for (bool rightToLeft : {false, true}) {
        ActionHost host;
        host.resources.rightToLeft = rightToLeft;
        auto widget = MakePrompt(host, {"minWidth", "leftSpacing"}, {"420", "6"});
        ASSERT_TRUE(widget->manager->Initialize());
        widget->manager->OnTranslateUI();
        widget->manager->OnRefreshSheet(true, QString(), 0, {});
        widget->responder.answers.insert(2100, "OK");
        widget->manager->CommandField()->setText("Rst");
        widget->manager->Button1Clicked();
        QWidget* root = widget->manager->GetWidget();
        // The host's flag reaches only what the widget asks of it; Qt's own mirroring of the
        // layout has to be set on the root.
        root->setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        root->show();
        // Shown on its own, the widget must take exactly the minWidth it was given.
        EXPECT_EQ(root->width(), 420);
        EXPECT_TRUE(widget->manager->ReplyCheckBox()->isVisible());
        EXPECT_EQ(widget->manager->SendButton()->text(), "[Cmd3]");
        // Saving an image does not create folders, so the output folder must exist first. The two
        // passes write separate files, the mirrored one ending in -rtl.png.
        QDir().mkpath(QString::fromStdString(kyvtest::TestPath("KYV_ACTION_TEST_OUTPUT")));
        EXPECT_TRUE(
            root->grab().save(QString::fromStdString(kyvtest::TestPath("KYV_ACTION_TEST_OUTPUT") + "/cmdprompting01") +
                              (rightToLeft ? "-rtl.png" : ".png")));
    }
}

} // namespace
