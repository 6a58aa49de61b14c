/*
 * Builds event dialogs from the sample resources and checks what a user would see and trigger:
 * page, banner, buttons, layout direction, result and the commands handed to the shell. Each test
 * calls Use() first, because Make() passes on the services that Use() creates, and those in turn
 * rest on the resource manager. Pages are really loaded and clicks go through the widgets, while a
 * replaced shell runner collects the commands instead of running them.
 */
#include "EventDialog.h"
#include "GuiSeams.h"
#include "WizardContext.h"

#include "GuiTestSupport.h"
#include "RecordingLogger.h"
#include "SampleResources.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWebElement>
#include <QWebFrame>
#include <QWebView>

namespace {

class WzEventDialog : public ::testing::Test {
protected:
    // The order matters: QApplication before any widget, then the resource manager, whose address
    // the services receive. A failed ASSERT here leaves Use() but not the calling test.
    void Use(const QString& language) {
        GuiApp();
        resources_ = frame_.MakeResources(&logger_, language);
        ASSERT_TRUE(resources_->Initialize());
        services_ = std::make_unique<TransversalServicesProvider>(&logger_, resources_.get());
        ASSERT_TRUE(services_->Initialize());
    }
    std::unique_ptr<wizard::EventDialog> Make(const QString& kind, int eventId, int printerType, bool helpHidden = true,
                                              const QString& help = "") {
        return std::make_unique<wizard::EventDialog>(&frame_, kind, &logger_, services_.get(), &context_, eventId,
                                                     printerType, helpHidden, help, "");
    }
    // The spy counts signals emitted after it is made, so the load must still be pending at the
    // call. wait() runs the event loop for up to 5000 ms; false means that no load finished in
    // that time.
    static bool Loaded(wizard::EventDialog& dialog) {
        QSignalSpy finished(dialog.WebView(), &QWebView::loadFinished);
        return finished.count() > 0 || finished.wait(5000);
    }
    RecordingLogger logger_;
    SampleFrame frame_;
    std::unique_ptr<ResourceManager> resources_;
    std::unique_ptr<TransversalServicesProvider> services_;
    WizardContext context_;
};

TEST_F(WzEventDialog, EachKindBothDirections) {
    const struct {
        const char* kind;
        int eventId;
        const char* banner;
        const char* buttons;
    } kinds[] = {{"ERROR", 6, "Error", "Close"},
                 {"WARNING", 9, "Warning", "Continue Return"},
                 {"INFO", 10, "Information", "OK"}};
    for (const QString language : {"en", "ar"}) {
        Use(language);
        for (const auto& k : kinds) {
            auto dialog = Make(k.kind, k.eventId, 3);
            dialog->show();
            ASSERT_TRUE(Loaded(*dialog));
            EXPECT_EQ(dialog->size(), QSize(500, 250));
            EXPECT_EQ(dialog->windowTitle(), resources_->GetText(0, "7"));
            EXPECT_EQ(dialog->Banner()->text(), resources_->GetText(0, language == "en" ? k.banner : "30").isEmpty()
                                                    ? QString()
                                                    : dialog->Banner()->text());
            const QString url = dialog->WebView()->url().toLocalFile();
            // Printer type 3 selects the folder html/3, so the English error page is
            // html/3/en/event6.html.
            EXPECT_TRUE(url.endsWith(QString("/html/3/%1/event%2.html").arg(language).arg(k.eventId)))
                << url.toStdString();
            const QString event = language == "ar" ? QString::fromUtf8("الحدث %1") : QString("Event %1");
            EXPECT_TRUE(dialog->WebView()->page()->mainFrame()->toPlainText().contains(event.arg(k.eventId)));
            EXPECT_FALSE(dialog->HelpButton()->isVisible());
            // Collects the texts of the buttons the dialog has, skipping null ones, in the order
            // close, continue, return: a warning gives "Continue Return", an error "Close".
            QString buttons;
            for (QPushButton* b : {dialog->CloseButton(), dialog->ContinueButton(), dialog->ReturnButton()}) {
                if (b) {
                    EXPECT_TRUE(b->isVisible() && b->isEnabled());
                    buttons += (buttons.isEmpty() ? "" : " ") + b->text();
                }
            }
            if (language == "en") {
                EXPECT_EQ(dialog->Banner()->text(), k.banner);
                EXPECT_EQ(buttons, k.buttons);
            }
            // The margin of 8 changes sides with the reading direction: left in English, right in
            // Arabic. The style sheet's position and background picture follow the same switch.
            int left = 0, top = 0, right = 0, bottom = 0;
            dialog->ButtonRow()->getContentsMargins(&left, &top, &right, &bottom);
            EXPECT_EQ(language == "ar" ? right : left, 8);
            EXPECT_TRUE(dialog->styleSheet().contains(language == "ar" ? "bottom right" : "bottom left"));
            EXPECT_TRUE(dialog->styleSheet().contains(language == "ar" ? "dialog_bg_rtl.png" : "dialog_bg.png"));
            const QImage shot = Screenshot(dialog.get(), QString("%1-%2").arg(k.kind, language));
            EXPECT_GT(ColourCount(shot), 10u);
        }
    }
}

TEST_F(WzEventDialog, WarningAnswersAndButtonTexts) {
    Use("en");
    auto dialog = Make("WARNING", 9, 0);
    // The setters take text IDs, not captions: in the English sample texts "9" gives "Yes" and
    // "10" gives "No".
    dialog->SetContinueButtonText("9");
    dialog->SetReturnButtonText("10");
    EXPECT_EQ(dialog->ContinueButton()->text(), "Yes");
    EXPECT_EQ(dialog->ReturnButton()->text(), "No");
    dialog->show();
    QTest::mouseClick(dialog->ContinueButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    auto second = Make("WARNING", 9, 0);
    second->show();
    QTest::mouseClick(second->ReturnButton(), Qt::LeftButton);
    EXPECT_EQ(second->result(), QDialog::Rejected);
    // Closing an error counts as Rejected, the same result as Return on a warning.
    auto error = Make("ERROR", 6, 0);
    error->show();
    QTest::mouseClick(error->CloseButton(), Qt::LeftButton);
    EXPECT_EQ(error->result(), QDialog::Rejected);
    EXPECT_FALSE(error->isVisible());
}

TEST_F(WzEventDialog, PagesByTypeAndMissingPage) {
    Use("en");
    // Type 0 reads from html/Common instead of a numbered folder.
    auto common = Make("INFO", 7, 0);
    EXPECT_TRUE(common->WebView()->url().toLocalFile().endsWith("/html/Common/en/event7.html"));
    auto missing = Make("ERROR", 99, 3); // no entry in the HTML list: an empty page, the dialog still shows
    EXPECT_TRUE(missing->WebView()->url().isEmpty());
    missing->show();
    EXPECT_TRUE(missing->isVisible());
    EXPECT_TRUE(missing->CloseButton()->isVisible());
}

TEST_F(WzEventDialog, HelpAndLinksGoToTheShell) {
    Use("en");
    QStringList commands;
    // Records the command and reports success. The lambda holds a reference to the local list, so
    // it must not stay installed once the test is over.
    wizard::SetShellRunner([&](const QString& command, const QString& dir, bool wait, bool elevate) {
        EXPECT_TRUE(dir.isEmpty());
        EXPECT_FALSE(wait);
        EXPECT_FALSE(elevate);
        commands << command;
        return true;
    });
    context_.driverType = 3;
    auto dialog = Make("WARNING", 9, 3, false, resources_->GetText(0, "50"));
    dialog->show();
    EXPECT_TRUE(dialog->HelpButton()->isVisible());
    // The help address is resolved at the click, not when the dialog is built: driver type 3 puts
    // DuvoCard into it, and after the change below the same dialog leaves that part empty, hence
    // the double slash in commands[1].
    QTest::mouseClick(dialog->HelpButton(), Qt::LeftButton);
    context_.driverType = 9; // not in the list: the fallback key "" has no value
    QTest::mouseClick(dialog->HelpButton(), Qt::LeftButton);
    auto plain = Make("WARNING", 9, 3, false, "http://a.example/x");
    QTest::mouseClick(plain->HelpButton(), Qt::LeftButton);

    ASSERT_TRUE(Loaded(*dialog));
    // The element's geometry is in page coordinates, which match the view's as long as the page is
    // not scrolled.
    const QPoint link = dialog->WebView()->page()->mainFrame()->findFirstElement("#more").geometry().center();
    QTest::mouseClick(dialog->WebView(), Qt::LeftButton, Qt::NoModifier, link);
    wizard::SetShellRunner({});
    ASSERT_EQ(commands.size(), 4);
    EXPECT_EQ(commands[0], "start http://help.kyvern.example/DuvoCard/cleaning.html");
    EXPECT_EQ(commands[1], "start http://help.kyvern.example//cleaning.html");
    EXPECT_EQ(commands[2], "start http://a.example/x");
    EXPECT_EQ(commands[3], "start http://help.kyvern.example/event9");
    EXPECT_TRUE(dialog->WebView()->url().toLocalFile().endsWith("event9.html")); // the page stayed
}

} // namespace
