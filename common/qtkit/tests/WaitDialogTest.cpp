// The kit's wait dialog under each way of waiting a program chooses, its helper over both kinds of helper
// interface, and the busy indicator's choice of text direction.
#include "qtkit/ChaseWidget.h"
#include "qtkit/WaitDialog.h"
#include "qtkit/WaitDialogHelperManager.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fixture whose host callbacks record what the dialog logs and asks for. The callbacks capture
// this, so a dialog built over host_ has to end before the fixture does, as the local dialogs of
// the tests do.
class KitWaitDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        // The corners outside the rounded rectangle stay fully transparent, so the picture has a
        // shape of its own for the mask test.
        QImage image(250, 52, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setBrush(QColor(20, 60, 160));
        painter.drawRoundedRect(0, 0, 249, 51, 12, 12);
        // The painter has to let go of the image before it is saved.
        painter.end();
        ASSERT_TRUE(image.save(folder_.path() + QStringLiteral("/wait.png")));
        // Format, level and method are kept apart by "|" and not formatted, so a test can compare
        // each piece as it was handed over.
        host_.log = [this](const char16_t* format, const char16_t* level, const char16_t* method) {
            lines_ << QString::fromUtf16(format) + QLatin1Char('|') + QString::fromUtf16(level) + QLatin1Char('|') +
                          QString::fromUtf16(method);
        };
        // Every identifier gets the same picture; only asked_ tells which one was wanted. The path
        // carries a backslash before the file name, so loading has to cope with that separator.
        host_.imagePath = [this](const QString& identifier) {
            asked_ << identifier;
            return folder_.path() + QStringLiteral("\\wait.png");
        };
        // Read at each call, so a test can turn the direction after the dialog was built.
        host_.rightToLeft = [this] { return rightToLeft_; };
    }

    QTemporaryDir folder_;
    qtkit::WaitDialogHost host_;
    QStringList lines_;
    QStringList asked_;
    bool rightToLeft_ = false;
};

// Two Shows, two Hides, then the forced show: each step is compared with the row's flags, and the
// dialog must be gone at the end whatever the options.
TEST_F(KitWaitDialog, EachWayOfWaitingKeepsItsOwnRules) {
    struct Case {
        const char* what;
        qtkit::WaitDialogOptions options;
        // Covers both the Escape key and close(), which have to follow the same rule.
        bool closesOnEscape;
        bool secondShowRestartsDelay; // a second Show during the delay starts it again
        bool firstHideEnds;           // after two Shows, the first Hide takes the dialog away
    };
    qtkit::WaitDialogOptions framed;
    framed.frameOperations = true;
    qtkit::WaitDialogOptions kept;
    kept.keepUntilHidden = true;
    kept.withButton = true;
    const Case cases[] = {
        {"plain", {}, true, true, true},
        {"framed operations", framed, true, false, false},
        {"kept until hidden", kept, false, true, true},
    };
    for (const Case& c : cases) {
        WaitDialog dialog(host_, {}, {}, nullptr, c.options);
        ASSERT_TRUE(dialog.Initialize()) << c.what;
        EXPECT_EQ(c.options.withButton, dialog.Button() != nullptr) << c.what;
        dialog.SetButtonText(QStringLiteral("Stop")); // nothing to do without the button

        // The first Show asks for no delay and the second for an hour (3600000 ms), before any
        // event is processed. If the second restarts the delay, processEvents finds nothing due
        // and the dialog stays hidden; if it does not, the zero delay runs out there and the
        // dialog appears.
        dialog.SetShowDelay(0);
        dialog.Show();
        dialog.SetShowDelay(3600000);
        dialog.Show();
        QCoreApplication::processEvents();
        EXPECT_EQ(!c.secondShowRestartsDelay, dialog.isVisible()) << c.what;
        EXPECT_EQ(c.options.frameOperations, dialog.IsActive()) << c.what;
        dialog.Hide();
        // With framed operations two Shows need two Hides, so one is still open here. Otherwise
        // the first Hide ends everything, and the next one must do no harm.
        EXPECT_EQ(!c.firstHideEnds, dialog.IsActive() || dialog.IsWaiting() || dialog.isVisible()) << c.what;
        dialog.Hide();
        EXPECT_FALSE(dialog.IsActive() || dialog.IsWaiting() || dialog.isVisible()) << c.what;

        // Visible at once, with no event processed, although the delay is still set to an hour.
        dialog.ForceShow();
        ASSERT_TRUE(dialog.isVisible()) << c.what;
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_EQ(!c.closesOnEscape, dialog.isVisible()) << c.what;
        // Escape may have closed the dialog, so it is brought back before close() is tried.
        dialog.ForceShow();
        dialog.close();
        EXPECT_EQ(!c.closesOnEscape, dialog.isVisible()) << c.what;
        dialog.Hide();
        EXPECT_FALSE(dialog.isVisible()) << c.what;
    }
}

TEST_F(KitWaitDialog, ParametersLayoutAndTextDirection) {
    // The first occurrence of a name counts; the message stands at a fixed width beside the indicator unless
    // it shares a column with the button.
    for (const bool withButton : {false, true}) {
        qtkit::WaitDialogOptions options;
        options.withButton = withButton;
        options.followTextDirection = withButton;
        // Names and values pair by position: the first "WaitDialogBgImageID" gets "30", its repeat
        // "40" and the right-to-left name "31". Initialize must therefore ask for "30" alone.
        WaitDialog dialog(host_, {"WaitDialogBgImageID", "WaitDialogBgImageID", "WaitDialogBgImageIDRtL"},
                          {"30", "40", "31"}, nullptr, options);
        // asked_ lives as long as the fixture; without this the second round would still hold the
        // identifiers of the first.
        asked_.clear();
        ASSERT_TRUE(dialog.Initialize());
        EXPECT_EQ(QStringList{"30"}, asked_);
        EXPECT_EQ(withButton ? QSizePolicy::Preferred : QSizePolicy::Fixed,
                  dialog.Label()->sizePolicy().horizontalPolicy());
        EXPECT_EQ(withButton ? ChaseWidget::Direction::Widget : ChaseWidget::Direction::Application,
                  dialog.BusyIndicator()->GetDirection());

        // Turned only after Initialize, so the dialog has to look at the direction again when it
        // is shown.
        rightToLeft_ = true;
        dialog.ForceShow();
        EXPECT_EQ(QStringLiteral("31"), asked_.last());
        EXPECT_TRUE(dialog.styleSheet().contains(QStringLiteral("bottom right")));
        // The picture and the style sheet turn in both rounds, but the layout turns only where
        // followTextDirection is set.
        EXPECT_EQ(withButton ? Qt::RightToLeft : Qt::LeftToRight, dialog.layoutDirection()) << withButton;
        EXPECT_FALSE(dialog.mask().isEmpty());
        dialog.Hide();
        // The second round has to initialise left to right again, as it too expects "30".
        rightToLeft_ = false;
    }
}

TEST(KitChaseWidget, TurnsWithTheDirectionItFollows) {
    // The widget's own direction against the application's: only the indicator that follows the widget turns.
    for (const auto direction : {ChaseWidget::Direction::Widget, ChaseWidget::Direction::Application}) {
        ChaseWidget chase;
        chase.setFixedSize(32, 32);
        chase.SetDirection(direction);
        chase.SetRunning(true);
        // No event loop runs between the two grabs, so no timer can move the animation on and the
        // layout direction is the only change.
        const QImage leftToRight = chase.grab().toImage();
        chase.setLayoutDirection(Qt::RightToLeft);
        const QImage rightToLeft = chase.grab().toImage();
        // Compares two truths: the pictures must differ for Widget and be identical for
        // Application.
        EXPECT_EQ(direction == ChaseWidget::Direction::Widget, leftToRight != rightToLeft);
    }
    // A picture given and enabled replaces the dots.
    QPixmap picture(32, 32);
    picture.fill(QColor(200, 10, 10));
    ChaseWidget pictured(nullptr, picture, true);
    pictured.setFixedSize(32, 32);
    pictured.SetRunning(true);
    // The centre of the 32 by 32 widget must show the picture's plain colour.
    EXPECT_EQ(QColor(200, 10, 10), pictured.grab().toImage().pixelColor(16, 16));
}

// A helper interface without Qt, as the properties dialog's, and one that is a QObject, as the wizards'.
class PlainInterface {
public:
    // Needed because the test below deletes a helper through a pointer to this interface.
    virtual ~PlainInterface() = default;
    virtual bool Initialize() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void SetTitle(const QString& title) = 0;
    virtual void SetText(const QString& text) = 0;
    virtual void SetShowDelay(int milliseconds) = 0;
    virtual void ResetShowDelay() = 0;
};

// QObject has to come first among the bases for moc. As the class is declared in a .cpp file, its
// generated code is included at the end of that file.
class SignalInterface : public QObject, public PlainInterface {
    Q_OBJECT
signals:
    void buttonClicked();

public slots:
    virtual void onButtonClicked() { emit buttonClicked(); }
};

TEST_F(KitWaitDialog, HelperOverEitherInterface) {
    qtkit::WaitDialogOptions options;
    options.withButton = true;
    options.logLifetime = true;
    options.modality = Qt::WindowModal;
    options.windowFlags = Qt::SplashScreen | Qt::FramelessWindowHint;
    qtkit::WaitDialogHelper<SignalInterface> helper(host_, {}, {}, nullptr, options);
    helper.Show(); // before Initialize: nothing
    EXPECT_FALSE(helper.IsShown());
    ASSERT_TRUE(helper.Initialize());
    EXPECT_EQ(Qt::WindowModal, helper.Dialog()->windowModality());
    EXPECT_TRUE(helper.Dialog()->windowFlags().testFlag(Qt::FramelessWindowHint));
    // The helper is itself the interface's QObject, so the spy listens on it and not on the
    // dialog.
    QSignalSpy clicked(&helper, &SignalInterface::buttonClicked);
    helper.SetButtonVisible(true);
    helper.SetShowDelay(0);
    helper.Show();
    EXPECT_TRUE(helper.IsShown());
    // IsShown is already true right after Show, while the window itself may need the event loop,
    // hence the wait of up to two seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return helper.Dialog()->isVisible(); }, 2000));
    QTest::mouseClick(helper.Dialog()->Button(), Qt::LeftButton);
    EXPECT_EQ(1, clicked.count());
    helper.Hide();
    EXPECT_FALSE(helper.IsShown());

    // Without resources neither the plain helper nor its dialog starts, and the failure is logged.
    lines_.clear();
    {
        // This host has a log but no picture or direction callback, which makes Initialize fail;
        // Show must then do nothing.
        qtkit::WaitDialogHost bare;
        bare.log = host_.log;
        std::unique_ptr<PlainInterface> plain(new qtkit::WaitDialogHelper<PlainInterface>(bare, {}, {}, nullptr));
        EXPECT_FALSE(plain->Initialize());
        plain->Show();
    }
    // The plain helper is already destroyed here, so the list also proves that neither Show nor
    // its destruction logged a line. The first helper is still alive and adds none.
    EXPECT_EQ((QStringList{"[%s] [WaitDialogHelperManager] [Creating] {%s}|INFO   |"
                           "WaitDialogHelperManager::WaitDialogHelperManager",
                           "[%s] [WaitDialogHelperManager] [Initialize] [fail] {%s}|ERROR  |"
                           "WaitDialogHelperManager::Initialize"}),
              lines_);
}

} // namespace

#include "WaitDialogTest.moc"
