#pragma once
// Drives the advanced-cleaning wizard in the test process: a private machine root, the emulator's printer
// registered as "Duvo" (driver type 3: force entry, adhesive card) and "Solo" (driver type 4: cleaning type 1),
// the frame built from the sample model set in build/bin, and scripted dialogs and question boxes.
#include "EventDialog.h"
#include "GuiSeams.h"
#include "MainWizardFrameUI.h"
#include "WizardUtils.h"

#include "TempMachineRoot.h"

#include <emulator/EmulatorControl.h>
#include <emulator/EmulatorProcess.h>
#include <platform/Spooler.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFontMetrics>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>
#include <QWebFrame>
#include <QWebView>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

inline QApplication* WizardApp() {
    static int argc = 1;
    static char name[] = "wizdeepclean_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return app;
}

// One event dialog the wizard showed.
struct ShownEvent {
    QString kind; // "ERROR", "WARNING", "INFO"
    int eventId = 0;
    QString page; // the page file the dialog loaded
};

class ScriptedDialogs : public wizard::IDialogRunner, public wizard::IMessageBoxes {
public:
    // Answers the next dialogs in order; an answer may change the printer before it returns. Unscripted
    // dialogs are rejected.
    std::deque<std::function<int()>> answers;
    std::vector<ShownEvent> shown;
    std::deque<bool> questionAnswers;
    int questions = 0;
    std::function<void(QDialog&)> onShow;

    int Exec(QDialog& dialog) override {
        ShownEvent event;
        auto* eventDialog = qobject_cast<wizard::EventDialog*>(&dialog);
        if (eventDialog) {
            event.kind = eventDialog->ContinueButton()              ? "WARNING"
                         : eventDialog->Banner()->text() == "Error" ? "ERROR"
                                                                    : "INFO";
            event.page = eventDialog->WebView()->url().toLocalFile();
            const QString file = QFileInfo(event.page).baseName();
            event.eventId = file.startsWith("event") ? file.mid(5).toInt() : 0;
        }
        shown.push_back(event);
        if (onShow) {
            onShow(dialog);
        }
        if (answers.empty()) {
            return QDialog::Rejected;
        }
        auto answer = answers.front();
        answers.pop_front();
        return answer();
    }
    bool AskQuestion(const QString&, const QString&, const QString&, const QString&) override {
        ++questions;
        if (questionAnswers.empty()) {
            return false;
        }
        const bool answer = questionAnswers.front();
        questionAnswers.pop_front();
        return answer;
    }
};

class WizardDriver : public ::testing::Test {
protected:
    void SetUp() override {
        WizardApp();
        ASSERT_TRUE(emulator_.Start()) << emulator_.LastError();
        ASSERT_TRUE(control_.Connect(emulator_.ControlPath()));
        namespace spl = platform::spooler;
        for (const char* name : {"Kyvern Duvo Card Printer", "Kyvern Solo Card Printer"}) {
            spl::DriverRecord driver;
            driver.name = name;
            ASSERT_EQ(spl::AddDriverRecord(driver), 0u);
        }
        spl::PortRecord port;
        port.name = "IP_127.0.0.1";
        port.monitor = "TCPMON.DLL";
        port.address = emulator_.Address();
        ASSERT_EQ(spl::AddPortRecord(port), 0u);
        AddPrinter("Duvo", "Kyvern Duvo Card Printer");
        AddPrinter("Solo", "Kyvern Solo Card Printer");
        // A printer ready for cleaning: ribbon out, cover closed, no card inside, recent firmware.
        ASSERT_TRUE(control_.SetFlag("no_ribbon", true));
        ASSERT_TRUE(control_.SetReply("Rfv", "V1215A"));
        wizard::SetDialogRunner(&dialogs_);
        wizard::SetMessageBoxes(&dialogs_);
        appPath_ = QString::fromStdString(kyvtest::BinDir()) + "/";
        ASSERT_TRUE(wizard::LoadDataFile(appPath_ + "wizdeepclean.dat", settings_));
    }
    void TearDown() override {
        frame_.reset();
        wizard::SetDialogRunner(nullptr);
        wizard::SetMessageBoxes(nullptr);
    }
    void AddPrinter(const std::string& name, const std::string& driver) {
        platform::spooler::PrinterRecord printer;
        printer.name = name;
        printer.driver = driver;
        printer.port = "IP_127.0.0.1";
        ASSERT_EQ(platform::spooler::AddPrinterRecord(printer), 0u);
    }

    // Builds and shows the frame; arguments after the program name.
    bool Start(const QStringList& arguments = {}) {
        frame_ = std::make_unique<wizard::MainWizardFrameUI>(nullptr, QStringList{"WizDeepClean"} + arguments, appPath_,
                                                             &settings_);
        if (!frame_->Initialize()) {
            return false;
        }
        frame_->show();
        return true;
    }
    // Chooses a printer on the printer-selection page as the user would.
    void Choose(const QString& printer);
    void Next() { QTest::mouseClick(frame_->NextButton(), Qt::LeftButton); }
    void Previous() { QTest::mouseClick(frame_->PreviousButton(), Qt::LeftButton); }
    int Index() const { return frame_->CurrentIndex(); }
    bool Closed() const { return !frame_->isVisible(); }
    // Moves from the current page to the given index with Next (each step must pass).
    void NextUntil(int index) {
        while (Index() < index && !Closed()) {
            const int before = Index();
            Next();
            ASSERT_NE(Index(), before) << "stuck on page " << before;
        }
    }
    std::vector<std::string> Commands() {
        std::vector<kyvemu::EmulatorJournalEntry> entries;
        control_.Journal(&entries);
        std::vector<std::string> texts;
        for (const auto& e : entries) {
            if (e.kind == "command") {
                texts.push_back(e.text);
            }
        }
        return texts;
    }
    int Count(const std::string& text) {
        const auto texts = Commands();
        return static_cast<int>(std::count(texts.begin(), texts.end(), text));
    }
    static std::function<int()> Accept(std::function<void()> fix = {}) {
        return [fix] {
            if (fix) {
                fix();
            }
            return static_cast<int>(QDialog::Accepted);
        };
    }
    static std::function<int()> Reject() {
        return [] { return static_cast<int>(QDialog::Rejected); };
    }
    std::vector<int> Events(const QString& kind) const {
        std::vector<int> ids;
        for (const auto& e : dialogs_.shown) {
            if (e.kind == kind) {
                ids.push_back(e.eventId);
            }
        }
        return ids;
    }

    // What the window reads out in the language: the steps, the banner and the buttons shown, each in that
    // language's script (Arabic for "ar", Latin otherwise), none missing.
    void ExpectWindowTexts(const QString& language) const {
        QStringList texts = {frame_->TitleLabel()->text(), frame_->SubtitleLabel()->text(), frame_->windowTitle()};
        for (int i = 0; i < frame_->GetStepTree()->topLevelItemCount(); ++i) {
            texts << frame_->GetStepTree()->topLevelItem(i)->text(0);
        }
        for (QPushButton* button :
             {frame_->NextButton(), frame_->PreviousButton(), frame_->AbortButton(), frame_->HelpButton()}) {
            if (button->isVisible()) {
                texts << button->text();
            }
        }
        ExpectStepsWhole();
        for (const QString& text : texts) {
            const bool arabic = std::any_of(text.begin(), text.end(),
                                            [](QChar c) { return c.unicode() >= 0x0600 && c.unicode() <= 0x06FF; });
            EXPECT_FALSE(text.trimmed().isEmpty()) << language.toStdString();
            EXPECT_FALSE(text.contains("Translation missing")) << text.toStdString();
            EXPECT_FALSE(text.contains(QChar(0xFFFD))) << text.toStdString();
            EXPECT_EQ(arabic, language == "ar") << text.toStdString();
        }
    }

    // Every step of the list is read whole, in the font it is shown in (the current one bold): its row is as
    // tall as its text wrapped in the width the row leaves beside its icon, and no word is wider than that.
    void ExpectStepsWhole() const {
        QTreeWidget* tree = frame_->GetStepTree();
        const int margin = tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
        const int width = tree->viewport()->width() - tree->indentation() - tree->iconSize().width() - 4 * margin;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = tree->topLevelItem(i);
            const QString text = item->text(0);
            const QFontMetrics metrics(item->font(0));
            const QRect row = tree->visualItemRect(item);
            const QRect wrapped = metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, text);
            EXPECT_LE(wrapped.height(), row.height()) << text.toStdString();
            for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
                EXPECT_LE(metrics.horizontalAdvance(word), width) << word.toStdString();
            }
        }
    }

    kyvtest::TempMachineRoot root_;
    kyvemu::EmulatorProcess emulator_;
    kyvemu::EmulatorControl control_;
    ScriptedDialogs dialogs_;
    QString appPath_;
    wizard::SettingsMap settings_;
    std::unique_ptr<wizard::MainWizardFrameUI> frame_;
};

#include "Page0K.h"
#include "Page0UI.h"

#include <QComboBox>

inline void WizardDriver::Choose(const QString& printer) {
    auto* page = static_cast<wizard::Page0K*>(frame_->Pages()[0].page);
    QComboBox* combo = page->View()->PrinterComboBox();
    const int index = printer.isEmpty() ? 0 : combo->findText(printer);
    ASSERT_GE(index, 0) << printer.toStdString();
    combo->setCurrentIndex(index);
    page->View()->PrinterComboBoxIndexChanged(index);
}
