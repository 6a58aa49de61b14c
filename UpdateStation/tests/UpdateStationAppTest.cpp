// The update tool's shell, offscreen: the window and its three pages (with screenshots), the translation
// chosen by the locale, the tool's log lines, and the real program started against a private root.
#include "Application.h"
#include "HomeWidget.h"
#include "InstallWidget.h"
#include "MainWindow.h"
#include "MessageLog.h"
#include "UpdateWidget.h"

#include "kyvprn/processor/raw/DefaultTables.h"
#include "kyvprn/processor/raw/ModelIds.h"

#include "ChildProcess.h"
#include "TempMachineRoot.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QMovie>
#include <QRegularExpression>
#include <QPushButton>
#include <QStackedLayout>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

namespace {

// Every test shares the one QApplication built on the first call, and it is never deleted. The
// platform variable has to be set before the constructor runs, since Qt picks its platform plugin
// there. argc and argv are static because QApplication keeps referring to them for its whole life.
QApplication* App() {
    static int argc = 1;
    static char name[] = "UpdateStationTest";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return app;
}

// A file that cannot be opened reads as a null string, so a log that does not exist yet simply
// contains nothing. The polling loop in TheProgramStartsAndLogs relies on that.
QString ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// googletest builds a new fixture for each test, so each gets its own root and an unloaded
// translator. The application and the message handler outlive the fixture, which is why TearDown
// resets what a test left in them.
class UpdateStationApp : public ::testing::Test {
protected:
    void SetUp() override { App(); }
    void TearDown() override {
        QCoreApplication::removeTranslator(&translator_);
        qInstallMessageHandler(nullptr);
    }
    kyvtest::TempMachineRoot root_;
    QTranslator translator_;
};

TEST_F(UpdateStationApp, TheWindowWalksItsThreePagesForward) {
    ASSERT_FALSE(updatestation::startUp(&translator_, QLocale("zh_CN"))); // cn.qm is not zh: English
    updatestation::MainWindow window;
    window.show();
    EXPECT_EQ(window.windowTitle(), "Kyvern Update tool");
    EXPECT_TRUE(window.windowFlags() & Qt::Dialog);
    EXPECT_TRUE(window.windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(window.minimumSize(), window.maximumSize()); // cannot be resized
    ASSERT_EQ(window.pages()->count(), 3);
    EXPECT_EQ(window.pages()->widget(0), window.home());
    EXPECT_EQ(window.pages()->widget(1), window.update());
    EXPECT_EQ(window.pages()->widget(2), window.install());
    EXPECT_EQ(window.pages()->currentIndex(), 0);
    EXPECT_EQ(window.update()->actionButton()->text(), "Next");
    EXPECT_FALSE(window.update()->actionButton()->isEnabled());
    EXPECT_EQ(window.install()->textLabel()->text(), "Install procedure completion in progress.");
    // An assertion rather than an expectation, because the next line dereferences the movie.
    ASSERT_NE(window.install()->iconLabel()->movie(), nullptr);
    EXPECT_TRUE(window.install()->iconLabel()->movie()->isValid());

    const QString out = QString::fromStdString(kyvtest::TestsDir()) + "/../test-output/UpdateStationTest";
    QDir().mkpath(out);
    const char* const names[] = {"home", "update", "install"};
    // Page 0 is checked as the window opens and page 1 after a real click. Page 2 is reached by
    // emitting the signal, because the update page's button is still disabled and a click on it
    // would do nothing.
    for (int page = 0; page < 3; ++page) {
        if (page == 1) {
            QTest::mouseClick(window.home()->nextButton(), Qt::LeftButton);
        } else if (page == 2) {
            emit window.update()->next();
        }
        // Pending events are handled before the page index, the picture and the texts are looked
        // at.
        QCoreApplication::processEvents();
        EXPECT_EQ(window.pages()->currentIndex(), page);
        const QImage shot = window.grab().toImage();
        EXPECT_FALSE(shot.isNull());
        EXPECT_GE(shot.width(), 300);
        EXPECT_TRUE(shot.save(out + "/" + names[page] + ".png"));
        // Samples every fourth pixel both ways against the top left one and stops at the first
        // difference; a 300 pixel wide picture gives 75 samples a row. A null image never enters
        // the loops and so stays blank, which fails too.
        bool blank = true;
        for (int y = 0; y < shot.height() && blank; y += 4) {
            for (int x = 0; x < shot.width() && blank; x += 4) {
                blank = shot.pixel(x, y) == shot.pixel(0, 0);
            }
        }
        EXPECT_FALSE(blank) << names[page];
        // What the page shows in words, as a person reads it on the screenshot.
        QStringList texts;
        // isVisible() also takes the parents into account, so a widget hidden with its container
        // is left out. Labels are gathered before buttons, and the expected lists follow that
        // order. The comparison is of whole lists, so an extra visible text fails as well as a
        // missing one.
        QWidget* shown = window.pages()->currentWidget();
        for (auto* label : shown->findChildren<QLabel*>()) {
            if (label->isVisible() && !label->text().isEmpty()) {
                texts << label->text();
            }
        }
        for (auto* button : shown->findChildren<QPushButton*>()) {
            if (button->isVisible()) {
                texts << button->text();
            }
        }
        const QStringList expected[] = {
            {"Make sure that the printer is switched on before starting this wizard.", "Next"},
            {"Next"},
            {"The installer could not be started.", "Close"}, // the test program has no "Suite" beside it
        };
        EXPECT_EQ(texts, expected[page]) << names[page] << ": " << texts.join(" | ").toStdString();
    }
    // Read only after the walk, since the warning comes from the failed start on the last page.
    const QString log = ReadAll(updatestation::logFilePath());
    EXPECT_TRUE(log.contains("[INFO]\t\t-\t===== Start installation :  Kyvern =====")) << log.toStdString();
    EXPECT_TRUE(log.contains("[DEBUG]\t\t-\tLoading update UI")) << log.toStdString();
    EXPECT_TRUE(log.contains("[WARNING]\t-\tInstall setup could not be started:")) << log.toStdString();
    EXPECT_EQ(window.install()->iconLabel()->movie(), nullptr); // the error icon in place of the animation
}

TEST_F(UpdateStationApp, TheProcessorTablesLiveAsLongAsTheProgram) {
    using namespace kyvprn::processor::raw;
    // The built state is global to the process, so it must be false beforehand for the next checks
    // to prove anything. The inner block then ends the object's life, and the tables must go with
    // it.
    ASSERT_FALSE(defaultTablesBuilt());
    {
        const updatestation::ProcessorTables tables;
        EXPECT_TRUE(defaultTablesBuilt());
        EXPECT_NE(defaultTableOf(model::kOravin), nullptr);
    }
    EXPECT_FALSE(defaultTablesBuilt());
}

TEST_F(UpdateStationApp, FrenchForAFrenchLocale) {
    ASSERT_TRUE(updatestation::startUp(&translator_, QLocale("fr_FR")));
    updatestation::MainWindow window;
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("Outil de mise à jour Kyvern"));
    EXPECT_EQ(window.home()->nextButton()->text(), "Suivant");
}

// What the window says when a close waits for a firmware download is in every language the tool ships, and
// in that language's words.
TEST_F(UpdateStationApp, EveryLanguageSaysWhyTheWindowStays) {
    updatestation::startUp(&translator_, QLocale("en_US")); // the resources
    // This text is the lookup key together with the class name, so it has to match the translated
    // source character for character. When either differs, translate() finds nothing and the
    // emptiness check below fails.
    const char* const source = "A firmware download to the printer is under way. The window will close when it "
                               "has ended, so that the printer is not left with an incomplete firmware.";
    const QStringList english = QString(source).toLower().split(QRegularExpression("[^a-z]+"), Qt::SkipEmptyParts);
    for (const char* language : {"cn", "de", "es", "fr", "it", "ja", "pt", "ru"}) {
        // Loaded but not installed: asking the translator directly gives an empty result for a
        // missing entry, where tr() would fall back to the English text.
        QTranslator translation;
        ASSERT_TRUE(translation.load(QString(":/i18n/%1.qm").arg(language))) << language;
        const QString text = translation.translate("updatestation::UpdateWidget", source);
        EXPECT_FALSE(text.isEmpty()) << language;
        // A word the languages share with English is one of the trade's ("firmware"), never a sentence's.
        int shared = 0;
        // Without the Unicode option \W also matches accented and non-Latin letters, so
        // "téléchargement" splits into "t", "l" and "chargement". The length limit drops such
        // scraps, and short words like "a" that several languages have.
        for (const QString& word : text.toLower().split(QRegularExpression("\\W+"), Qt::SkipEmptyParts)) {
            shared += word.size() > 2 && word != "firmware" && english.contains(word) ? 1 : 0;
        }
        EXPECT_EQ(shared, 0) << language << ": " << text.toStdString();
    }
}

TEST_F(UpdateStationApp, LogLinesCarryTheTimeAndTheLevel) {
    qInstallMessageHandler(updatestation::messageHandler);
    qDebug() << "printer" << QString("Oravin Net") << 3;
    qWarning() << "careful";
    qCritical() << "bad";
    const QStringList lines = ReadAll(updatestation::logFilePath()).split('\n', Qt::SkipEmptyParts);
    // The count must hold before lines[0] to lines[2] are indexed below.
    ASSERT_EQ(lines.size(), 3);
    const QRegularExpression head("^\\[\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d\\]\t-\t");
    for (const QString& line : lines) {
        EXPECT_TRUE(head.match(line).hasMatch()) << line.toStdString();
    }
    // qDebug() puts a space between items and quotes a QString but not a plain literal, hence the
    // quotes around the printer's name only.
    EXPECT_TRUE(lines[0].endsWith("[DEBUG]\t\t-\tprinter \"Oravin Net\" 3"));
    EXPECT_TRUE(lines[1].endsWith("[WARNING]\t-\tcareful"));
    EXPECT_TRUE(lines[2].endsWith("[CRITICAL]\t-\tbad"));
}

TEST_F(UpdateStationApp, AFatalMessageIsWrittenBeforeTheAbort) {
    GTEST_FLAG_SET(death_test_style, "fast"); // the child writes into this test's root
    // The block runs in a forked child, so both the handler and the abort stay there. The parent
    // survives to read the line from the file.
    EXPECT_DEATH(
        {
            qInstallMessageHandler(updatestation::messageHandler);
            qFatal("the end");
        },
        "");
    EXPECT_TRUE(ReadAll(updatestation::logFilePath()).contains("[FATAL]\t\t-\tthe end"));
}

TEST_F(UpdateStationApp, TheProgramStartsAndLogs) {
    kyvtest::ChildProcess program(kyvtest::BinDir() + "/UpdateStation", {}, {{"QT_QPA_PLATFORM", "offscreen"}});
    const QString log = updatestation::logFilePath();
    // Waits at most 250 times 20 ms, about 5 seconds, and leaves as soon as the line shows up.
    for (int i = 0; i < 250 && !ReadAll(log).contains("Loading update UI"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(ReadAll(log).contains("Start installation : "));
    // Checked before the signal, to tell a program that stayed up from one that had already ended
    // by itself.
    EXPECT_TRUE(program.Running());
    program.Kill(SIGTERM);
    int code = 0;
    EXPECT_TRUE(program.Wait(5000, &code));
}

} // namespace
