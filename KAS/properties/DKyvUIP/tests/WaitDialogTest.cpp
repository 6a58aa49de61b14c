// The wait dialog: its delay, its look in both text directions and the busy indicator's greys.
#include "HostTestSupport.h"
#include "UiTestSupport.h"
#include "../../Host/WaitDialogFactory.h"
#include "qtkit/ChaseWidget.h"
#include "qtkit/WaitDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

class WaitDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        leftImage_ = folder_.path() + QStringLiteral("/Images\\wait_ltr.png");
        rightImage_ = folder_.path() + QStringLiteral("/Images\\wait_rtl.png");
        uitest::WriteShapeImage(QString(leftImage_).replace('\\', '/'), 250, 52, QColor(20, 60, 160));
        uitest::WriteShapeImage(QString(rightImage_).replace('\\', '/'), 250, 52, QColor(160, 40, 40));
        resources_.images[QStringLiteral("30")] = leftImage_;
        resources_.images[QStringLiteral("31")] = rightImage_;
    }

    std::unique_ptr<WaitDialogHelperManager> MakeHelper(const QStringList& names, const QStringList& values) {
        auto* helper = static_cast<WaitDialogHelperManager*>(
            FactoryWaitDialogHelperManager::Build(&logger_, &resources_, names, values, nullptr).release());
        return std::unique_ptr<WaitDialogHelperManager>(helper);
    }
    std::unique_ptr<WaitDialogHelperManager> MakeStandardHelper() {
        auto helper =
            MakeHelper({"WaitDialogBgImageID", "WaitDialogBgImageIDRtL", "DefaultTextColor"}, {"30", "31", "#ffffff"});
        EXPECT_TRUE(helper->Initialize());
        return helper;
    }

    QTemporaryDir folder_;
    QString leftImage_;
    QString rightImage_;
    uitest::TableResources resources_;
    hosttest::RecordingLogger logger_;
};

TEST_F(WaitDialogTest, AppearsOnlyWhenTheDelayRunsOutBeforeHide) {
    auto helper = MakeStandardHelper();
    WaitDialog* dialog = helper->Dialog();

    // Hidden again within 300 ms: never seen.
    bool everVisible = false;
    helper->Show();
    uitest::WaitFor(
        [&] {
            everVisible = everVisible || dialog->isVisible();
            return false;
        },
        150);
    helper->Hide();
    uitest::WaitFor(
        [&] {
            everVisible = everVisible || dialog->isVisible();
            return false;
        },
        400);
    EXPECT_FALSE(everVisible);

    // Left running, it appears after the delay, and Hide takes it away.
    helper->Show();
    EXPECT_TRUE(uitest::WaitFor([&] { return dialog->isVisible(); }, 2000));
    helper->Hide();
    EXPECT_FALSE(dialog->isVisible());

    // Delay 0: shown at the first turn of the event loop, and the delay stays until reset.
    helper->SetShowDelay(0);
    helper->Show();
    EXPECT_FALSE(dialog->isVisible());
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog->isVisible());
    helper->Hide();
    helper->Show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog->isVisible());
    helper->Hide();
    EXPECT_EQ(0, dialog->ShowDelay());
    helper->ResetShowDelay();
    EXPECT_EQ(300, dialog->ShowDelay());
    EXPECT_TRUE(dialog->isModal() || dialog->windowModality() == Qt::ApplicationModal);
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::SplashScreen));
}

// A window with a button and a field, shown.
struct Window {
    Window() {
        auto* layout = new QVBoxLayout(&widget);
        layout->addWidget(button);
        layout->addWidget(field);
        widget.show();
    }
    QWidget widget;
    QPushButton* button = new QPushButton(QStringLiteral("Act"));
    QLineEdit* field = new QLineEdit();
    QSignalSpy clicks{button, &QPushButton::clicked};
    // Clicked, pressed with Space and typed into: the clicks and text that came through.
    QString Use() {
        clicks.clear();
        field->clear();
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(button, Qt::Key_Space);
        QTest::keyClicks(field, QStringLiteral("ab"));
        return QString::number(clicks.count()) + QLatin1Char('|') + field->text();
    }
};

TEST_F(WaitDialogTest, AnOperationTakesNoInputFromShowOnAndNestedShowsJoinIt) {
    auto helper = MakeStandardHelper();
    WaitDialog* dialog = helper->Dialog();
    Window page;
    EXPECT_EQ(QStringLiteral("2|ab"), page.Use());

    // During the delay, before the dialog is visible, the page takes no input; a window opened by the
    // operation (a message box) does.
    helper->SetShowDelay(3600000);
    helper->Show();
    EXPECT_TRUE(helper->IsActive());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(QStringLiteral("0|"), page.Use());
    Window box;
    EXPECT_EQ(QStringLiteral("2|ab"), box.Use());
    helper->Hide();
    EXPECT_FALSE(helper->IsActive());
    EXPECT_EQ(QStringLiteral("2|ab"), page.Use());
    EXPECT_EQ(QStringLiteral("2|ab"), box.Use());

    // A second Show inside the operation does not start the delay again (an hour would hide the dialog for
    // good), and its Hide ends nothing: the dialog stays and the page still takes no input.
    helper->SetShowDelay(0);
    helper->Show();
    helper->SetShowDelay(3600000);
    helper->Show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog->isVisible());
    helper->Hide();
    EXPECT_TRUE(helper->IsActive());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(QStringLiteral("0|"), page.Use());
    helper->Hide();
    EXPECT_FALSE(helper->IsActive());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(QStringLiteral("2|ab"), page.Use());

    // A Hide too many changes nothing for the next operation.
    helper->Hide();
    helper->Show();
    EXPECT_EQ(QStringLiteral("0|"), page.Use());
    helper->Hide();
    EXPECT_EQ(QStringLiteral("2|ab"), page.Use());
}

TEST_F(WaitDialogTest, BackgroundMaskAndTextFollowTheTextDirection) {
    auto helper = MakeStandardHelper();
    WaitDialog* dialog = helper->Dialog();
    helper->SetText(QStringLiteral("Please wait..."));
    helper->SetTitle(QStringLiteral("Busy"));
    EXPECT_EQ(QSize(250, 52), dialog->size());
    EXPECT_EQ(QStringLiteral(" QLabel { color: #ffffff}"), dialog->Label()->styleSheet());
    EXPECT_EQ(QStringLiteral("Please wait..."), dialog->Label()->text());
    EXPECT_EQ(QStringLiteral("Busy"), dialog->windowTitle());

    const QString leftPath = QString(leftImage_).replace('\\', '/');
    EXPECT_EQ(QStringLiteral("QDialog{background-image: url(") + leftPath +
                  QStringLiteral(");background-position: bottom left; background-origin: content; "
                                 "background-repeat: none;}"),
              dialog->styleSheet());
    // The window takes the outline of the image: the rounded corners are cut away.
    const QRegion mask = dialog->mask();
    EXPECT_FALSE(mask.isEmpty());
    EXPECT_TRUE(mask.contains(QPoint(125, 26)));
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));

    helper->SetShowDelay(0);
    helper->Show();
    ASSERT_TRUE(uitest::WaitFor([&] { return dialog->isVisible(); }, 1000));
    const QImage left = uitest::Screenshot(dialog, QStringLiteral("wait_dialog_ltr"));
    EXPECT_GT(uitest::CountColour(left, QColor(20, 60, 160)), 250 * 52 / 3);
    EXPECT_GT(uitest::CountColour(left, Qt::white, 60), 20); // the message
    EXPECT_TRUE(dialog->BusyIndicator()->isVisible());
    helper->Hide();

    // A change of language between two appearances: the next one takes the other image and position.
    resources_.rightToLeft = true;
    helper->Show();
    ASSERT_TRUE(uitest::WaitFor([&] { return dialog->isVisible(); }, 1000));
    EXPECT_TRUE(dialog->styleSheet().contains(QString(rightImage_).replace('\\', '/') +
                                              QStringLiteral(");background-position: bottom right;")));
    const QImage right = uitest::Screenshot(dialog, QStringLiteral("wait_dialog_rtl"));
    EXPECT_GT(uitest::CountColour(right, QColor(160, 40, 40)), 250 * 52 / 3);
    EXPECT_LT(uitest::CountColour(right, QColor(20, 60, 160)), 50);
    helper->Hide();
}

TEST_F(WaitDialogTest, DefaultsAndTwoPhaseRules) {
    // No parameters: identifier "0" is asked of the resources and the label has no style.
    auto bare = MakeHelper({}, {});
    bare->Show(); // before Initialize: nothing
    EXPECT_EQ(nullptr, bare->Dialog());
    ASSERT_TRUE(bare->Initialize());
    EXPECT_TRUE(resources_.asked.contains(QStringLiteral("1:0")));
    EXPECT_TRUE(bare->Dialog()->Label()->styleSheet().isEmpty());
    WaitDialog* first = bare->Dialog();
    EXPECT_TRUE(bare->Initialize());
    EXPECT_EQ(first, bare->Dialog());
    EXPECT_EQ(1u, logger_.Count("[WaitDialogHelperManager] [Initialize] [pass]"));

    // Missing resources fail both layers with their error lines.
    std::unique_ptr<IWaitDialogHelperManager> broken(
        FactoryWaitDialogHelperManager::Build(&logger_, nullptr, {}, {}, nullptr));
    EXPECT_FALSE(broken->Initialize());
    EXPECT_TRUE(logger_.Has("[ERROR  ] [WaitDialogHelperManager] [Initialize] [fail] "
                            "{WaitDialogHelperManager::Initialize}"));
    WaitDialog lone(HostWaitDialogHost(&logger_, nullptr), {}, {}, nullptr, HostWaitDialogOptions());
    EXPECT_FALSE(lone.Initialize());
    EXPECT_TRUE(logger_.Has("[ERROR  ] [WaitDialog] [Initialize] [fail] {WaitDialog::Initialize}"));
    lone.Show();
    lone.SetText(QStringLiteral("x"));
    EXPECT_FALSE(lone.isVisible());
    EXPECT_EQ(nullptr, lone.Label());
}

TEST(ChaseWidgetTest, GreysRunFromWhiteToDarkAndTheBrightDotMoves) {
    const int expected[] = {255, 227, 199, 171, 143, 115, 87, 59, 31};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(expected[i], ChaseWidget::GreyLevel(i, 0)) << i;
        EXPECT_EQ(expected[(i + 1) % 9], ChaseWidget::GreyLevel(i, 1)) << i;
    }
    ChaseWidget chase;
    chase.setFixedSize(32, 32);
    EXPECT_EQ(QSize(32, 32), chase.sizeHint());
    chase.SetRunning(true);
    chase.show();
    EXPECT_TRUE(uitest::WaitFor([&] { return chase.Segment() >= 2; }, 2000));
    const QImage image = uitest::Screenshot(&chase, QStringLiteral("chase_widget"));
    EXPECT_GT(uitest::CountColour(image, QColor(31, 31, 31), 30), 0);
    EXPECT_GT(uitest::CountColour(image, QColor(230, 230, 230), 26), 0);
    chase.SetRunning(false);
    const int stopped = chase.Segment();
    uitest::Spin(250);
    EXPECT_EQ(stopped, chase.Segment());
}

} // namespace
