// The print-head replacement: the key request, the empty card that follows an accepted key, the warning
// otherwise, and the layout rules.
#include "TestPaths.h"
#include "ActionTestSupport.h"
#include "PrintHeadRpl01SheetUIManager.h"
#include "SheetUIWidgetFactory.h"

#include <QDir>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

using actiontest::ActionHost;
using actiontest::Responder;

// Keeps the manager and its responder together on the heap, so the responder's address does not
// change once it is attached.
struct Widget {
    std::unique_ptr<PrintHeadRpl01SheetUIManager> manager;
    Responder responder;
};

// Adds the button text and the six text ids behind the test's own parameters, keeping both lists
// in step. Bracketed texts show that a resource was looked up. Initialize is left to the test,
// since one case expects it to fail.
std::unique_ptr<Widget> MakeHead(ActionHost& host, QStringList names = {}, QStringList values = {}) {
    names << "buttonTextID";
    values << "Send";
    for (int i = 1; i <= 6; ++i) {
        names << QStringLiteral("textID%1").arg(i);
        values << QStringLiteral("Head%1").arg(i);
        host.resources.texts.insert(QStringLiteral("Head%1").arg(i), QStringLiteral("[Head%1]").arg(i));
    }
    auto widget = std::make_unique<Widget>();
    widget->manager.reset(dynamic_cast<PrintHeadRpl01SheetUIManager*>(
        CreateSheetUIWidget(&host, "printheadrpl01", &names, &values).release()));
    widget->responder.Attach(widget->manager.get());
    return widget;
}

TEST(PrintHeadRpl01, AnAcceptedKeyIsFollowedByOneEmptyCard) {
    kyvtest::TempMachineRoot root;
    actiontest::AddOfflinePrinter("Card Printer");
    ActionHost host;
    auto widget = MakeHead(host);
    ASSERT_TRUE(widget->manager->Initialize());
    widget->manager->KeyField()->setText("AB12-CD34");

    // Refused (no answer, or any non-empty answer): the warning, no job.
    widget->manager->ButtonClicked();
    widget->responder.answers.insert(2102, "NOK");
    widget->manager->ButtonClicked();
    EXPECT_TRUE(actiontest::Jobs("Card Printer").empty());
    EXPECT_EQ(host.interaction.shown, (QStringList{"warning|Card Printer - [Head3]|[Head5]|[Head6]",
                                                   "warning|Card Printer - [Head3]|[Head5]|[Head6]"}));

    // Acceptance is an empty answer, not a missing one: the entry exists but holds no text.
    widget->responder.answers.insert(2102, QString());
    widget->manager->ButtonClicked();
    EXPECT_EQ(widget->responder.requests.last(),
              ";#FCT#;2102;#SEP1#;printerName;#SEP2#;Card Printer;#SEP1#;pkn;#SEP2#;AB12-CD34");
    const auto jobs = actiontest::Jobs("Card Printer");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs.front().document, "[Head2]");
    // The spooled bytes must match the stored empty card exactly.
    EXPECT_EQ(actiontest::JobData(root, jobs.front().id), actiontest::DataFile("emptycard.bin"));
    // Still the two earlier warnings: success shows no message and leaves the key in its field.
    EXPECT_EQ(host.interaction.shown.size(), 2);
    EXPECT_EQ(widget->manager->KeyField()->text(), "AB12-CD34");

    // A key holding a marker is never sent; an empty key does nothing.
    const int sent = widget->responder.requests.size();
    // Sent as it is, the marker would cut the pkn pair into three parts. The key is refused with a
    // warning, the third, and the request count stays put.
    widget->manager->KeyField()->setText("X;#SEP2#;Y");
    widget->manager->ButtonClicked();
    EXPECT_EQ(widget->responder.requests.size(), sent);
    EXPECT_EQ(host.interaction.shown.size(), 3);
    widget->manager->KeyField()->clear();
    // An empty key ends the click silently, so the count remains at three.
    widget->manager->ButtonClicked();
    EXPECT_EQ(host.interaction.shown.size(), 3);
}

TEST(PrintHeadRpl01, ParametersAndLayout) {
    ActionHost host;
    // hasImageArea set to true with no further image parameters makes Initialize fail.
    auto broken = MakeHead(host, {"hasImageArea"}, {"true"});
    EXPECT_FALSE(broken->manager->Initialize());
    auto widget =
        MakeHead(host, {"leftSpacing", "rightSpacing", "buttonMinWidth", "minWidth"}, {"10", "10", "100", "300"});
    ASSERT_TRUE(widget->manager->Initialize());
    // The side spacings are taken off the button's minimum width: 100 - 10 - 10 = 80.
    EXPECT_EQ(widget->manager->Button()->minimumWidth(), 80);
    EXPECT_EQ(widget->manager->Layout()->rowMinimumHeight(1), 0);
    EXPECT_EQ(widget->manager->Layout()->rowMinimumHeight(3), 5);
    // 8 alone does not enable the button. The value used further down, 0x000F000C, contains that
    // bit as well as others, and does.
    host.rights.rights = 8;
    widget->manager->OnRefreshSheet(true, QString(), 0, {});
    EXPECT_FALSE(widget->manager->Button()->isEnabled());
    widget->manager->OnTranslateUI();
    host.rights.rights = 0x000F000C;
    widget->manager->OnRefreshSheet(true, QString(), 0, {});
    // isVisible() is false until the parent widget is shown, so this must come before the check.
    widget->manager->GetWidget()->show();
    EXPECT_TRUE(widget->manager->Button()->isEnabled() && widget->manager->KeyField()->isVisible());
    // The folder has to exist before the picture is saved, as save() does not create it.
    QDir().mkpath(QString::fromStdString(kyvtest::TestPath("KYV_ACTION_TEST_OUTPUT")));
    EXPECT_TRUE(widget->manager->GetWidget()->grab().save(
        QString::fromStdString(kyvtest::TestPath("KYV_ACTION_TEST_OUTPUT") + "/printheadrpl01.png")));
}

} // namespace
