/*
 * Tests the wait dialog through its manager, with a real resource manager that reads from a
 * temporary folder. The fixture writes a background picture and small XML files there, one helper
 * loads them for a language, and another builds a manager on top. The manager's host gets a bare
 * pointer to the resources, so a test declares the resources first and lets them outlive the
 * manager. The manager has to be initialised before its dialog is used. The final test drives the
 * chase widget on its own.
 */
#include "../ResourceManager.h"
#include "WizardWaitDialog.h"
#include "qtkit/ChaseWidget.h"
#include "qtkit/WaitDialog.h"

#include "GuiTestSupport.h"
#include "RecordingLogger.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

class WzWaitDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // Widgets need an application object to exist before the first of them is made.
        GuiApp();
        // The slash matters: file names are appended to this text directly.
        base_ = dir_.path() + "/";
        // 250 by 52 is also the size the screenshot test expects of the dialog, so the two must
        // change together.
        QImage background(250, 52, QImage::Format_ARGB32);
        background.fill(Qt::transparent);
        QPainter painter(&background);
        painter.setBrush(QColor(200, 220, 255));
        painter.drawRoundedRect(0, 0, 249, 51, 12, 12);
        // Painting has to end before the image is saved, as the painter itself lives on to the end
        // of the function.
        painter.end();
        background.save(base_ + "wait.png");
        Write("Msg_en.xml", "<R/>");
        Write("Msg_ar.xml", "<R/>");
        // Id 11 leads to the picture; Manager() hands out the same id.
        Write("images.xml", "<R><Data name=\"11\"><Value>wait.png</Value></Data></R>");
        Write("html.xml", "<R/>");
    }
    void Write(const QString& name, const QByteArray& text) {
        QFile file(base_ + name);
        file.open(QIODevice::WriteOnly);
        file.write(text);
    }
    std::unique_ptr<ResourceManager> Resources(const QString& language) {
        // "%1" in the message path stands for the language, so "ar" reads Msg_ar.xml, which SetUp
        // wrote.
        auto resources =
            std::make_unique<ResourceManager>(&logger_, base_, base_ + "images.xml", base_ + "html", base_ + "html.xml",
                                              base_ + "Msg_%1.xml", "en", language, QStringList{"ar"});
        // An ASSERT macro returns without a value, which this function cannot do; a failure is
        // recorded and the object is returned all the same.
        EXPECT_TRUE(resources->Initialize());
        return resources;
    }
    std::unique_ptr<WaitDialogHelperManager> Manager(IResourceManager* resources) {
        // The two lists run in parallel, name against value: both the plain and the RtL picture
        // name get id 11, so both directions show the same picture.
        auto manager = std::make_unique<WaitDialogHelperManager>(
            WizardWaitDialogHost(&logger_, resources), QStringList{"WaitDialogBgImageID", "WaitDialogBgImageIDRtL"},
            QStringList{"11", "11"}, nullptr, WizardWaitDialogOptions());
        return manager;
    }
    QTemporaryDir dir_;
    QString base_;
    RecordingLogger logger_;
};

// Being shown and being visible differ here: Show() sets IsShown() at once, while the window
// itself appears after the delay of 300 ms.
TEST_F(WzWaitDialog, ShowsOnlyAfterTheDelay) {
    auto resources = Resources("en");
    auto manager = Manager(resources.get());
    ASSERT_TRUE(manager->Initialize());
    WaitDialog* dialog = manager->Dialog();

    manager->SetText("Cleaning...");
    manager->Show();
    EXPECT_TRUE(manager->IsShown());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(dialog->IsWaiting());
    manager->Hide(); // within the delay: never shown
    EXPECT_FALSE(manager->IsShown());
    // 400 ms is longer than the delay, so a timer that Hide() had failed to stop would have shown
    // the dialog by now.
    QTest::qWait(400);
    EXPECT_FALSE(dialog->isVisible());

    QElapsedTimer clock;
    clock.start();
    manager->Show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->isVisible(); }, 2000));
    // 290 instead of 300 leaves room for a timer that fires slightly early.
    EXPECT_GE(clock.elapsed(), 290);
    manager->Hide();

    manager->SetShowDelay(0);
    manager->Show();
    QCoreApplication::processEvents();
    // The limit of 50 ms is far below the default 300, so this passes only if the new delay is in
    // use.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->isVisible(); }, 50));
    manager->Hide();
    manager->ResetShowDelay();
    EXPECT_EQ(dialog->ShowDelay(), 300);
}

TEST_F(WzWaitDialog, ScreenshotsBothDirectionsAndButton) {
    // The loop variable is a QString, so the comparisons with "ar" below compare text and not
    // pointers.
    for (const QString language : {"en", "ar"}) {
        auto resources = Resources(language);
        auto manager = Manager(resources.get());
        ASSERT_TRUE(manager->Initialize());
        WaitDialog* dialog = manager->Dialog();
        // The spy records from its creation on, so it has to exist before the click.
        QSignalSpy clicked(manager.get(), &IWaitDialogHelperManager::buttonClicked);
        manager->SetText("Please wait");
        manager->SetButtonText("Stop");
        manager->SetButtonVisible(true);
        // Shows the dialog without the delay, which lets the checks follow directly.
        dialog->ForceShow();
        EXPECT_EQ(dialog->size(), QSize(250, 52));
        EXPECT_TRUE(dialog->Label()->isVisible());
        EXPECT_EQ(dialog->Label()->text(), "Please wait");
        EXPECT_TRUE(dialog->Button()->isVisible());
        EXPECT_TRUE(dialog->BusyIndicator()->IsRunning());
        EXPECT_EQ(dialog->layoutDirection(), language == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        EXPECT_TRUE(dialog->styleSheet().contains(language == "ar" ? "bottom right" : "bottom left"));
        EXPECT_FALSE(dialog->mask().isEmpty());
        const QImage shot = Screenshot(dialog, "wait-" + language);
        // More than three colours means that something was really drawn, not just a flat area.
        EXPECT_GT(ColourCount(shot), 3u);
        QTest::mouseClick(dialog->Button(), Qt::LeftButton);
        EXPECT_EQ(clicked.count(), 1);
        manager->Hide();
    }
}

// With null resources Initialize() fails, Show() has no effect and Dialog() stays null, so callers
// must check the result before they use the dialog.
TEST_F(WzWaitDialog, WithoutResourcesNothingShows) {
    auto manager = Manager(nullptr);
    EXPECT_FALSE(manager->Initialize());
    manager->Show();
    EXPECT_FALSE(manager->IsShown());
    EXPECT_EQ(manager->Dialog(), nullptr);
    EXPECT_TRUE(logger_.Contains("[ERROR  ] [WaitDialogHelperManager] [Initialize] [fail]"));
}

TEST_F(WzWaitDialog, ChaseTurnsAndStops) {
    ChaseWidget chase;
    chase.resize(32, 32);
    chase.setAnimated(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return chase.Segment() >= 2; }, 1000));
    chase.setAnimated(false);
    const int step = chase.Segment();
    QTest::qWait(250);
    // 250 ms after the stop the step is still the one read right after it.
    EXPECT_EQ(chase.Segment(), step);
    // Right to left turns the dots the other way: the two pictures differ.
    chase.setAnimated(true);
    // No event loop runs between the two grabs, so no timer can move the dots and the direction
    // alone makes the difference.
    const QImage ltr = chase.grab().toImage();
    chase.setLayoutDirection(Qt::RightToLeft);
    const QImage rtl = chase.grab().toImage();
    EXPECT_NE(ltr, rtl);
}

} // namespace
