#pragma once
// Drives a firmware wizard in the test process: a private machine root, the emulator's printer registered as
// "Duvo", the frame built from the sample model set in build/bin with "prnname=Duvo" (and "fwfile=" when
// given), scripted dialogs, and a sleeper that records the waits asked for and runs a test's hook at each.
#include "SpoolerPrinter.h"
#include "EventDialog.h"
#include "FirmwareData.h"
#include "FirmwarePages.h"
#include "GuiSeams.h"
#include "MainWizardFrameUI.h"
#include "WizardSleep.h"
#include "WizardUtils.h"

#include "TempMachineRoot.h"

#include <emulator/EmulatorControl.h>
#include <emulator/EmulatorProcess.h>
#include <platform/Spooler.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QWebView>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

inline QApplication* FirmwareTestApp() {
    static int argc = 1;
    static char name[] = "firmware_wizard_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return app;
}

// Records every dialog the wizard runs (the event dialogs' message numbers) and rejects it.
class RecordingDialogs : public wizard::IDialogRunner, public wizard::IMessageBoxes {
public:
    // The page file of each event dialog; "" for another dialog (a message box).
    std::vector<QString> pages;
    int Exec(QDialog& dialog) override {
        auto* event = qobject_cast<wizard::EventDialog*>(&dialog);
        pages.push_back(event ? event->WebView()->url().toLocalFile() : QString());
        return QDialog::Rejected;
    }
    bool AskQuestion(const QString&, const QString&, const QString&, const QString&) override { return false; }
};

class FirmwareWizardDriver : public ::testing::Test {
public:
    void SetUp() override {
        FirmwareTestApp();
        ASSERT_TRUE(emulator_.Start()) << emulator_.LastError();
        ASSERT_TRUE(control_.Connect(emulator_.ControlPath()));
        ASSERT_EQ(kyvtest::AddTcpPrinter("Duvo", emulator_.Address()), 0u);
        wizard::SetDialogRunner(&dialogs_);
        wizard::SetMessageBoxes(&dialogs_);
        wizard::SetSleeper([this](int ms) {
            std::function<void(int, int)> hook;
            int count = 0;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                sleeps_.push_back(ms);
                count = static_cast<int>(sleeps_.size());
                hook = onSleep_;
            }
            if (hook) {
                hook(count, ms);
            }
        });
        wizard::FirmwareWizardData::Install(&data_);
        appPath_ = QString::fromStdString(kyvtest::BinDir()) + "/";
    }
    void TearDown() override {
        frame_.reset();
        wizard::FirmwareWizardData::Install(nullptr);
        wizard::SetSleeper({});
        wizard::SetDialogRunner(nullptr);
        wizard::SetMessageBoxes(nullptr);
    }

    // Builds and shows the frame of the settings file datFile with "prnname=Duvo" and, when not empty, a
    // "fwfile=" argument.
    bool Start(const QString& datFile, const WizardShellOptions& options, const QString& file = QString()) {
        if (!wizard::LoadDataFile(appPath_ + datFile, settings_)) {
            return false;
        }
        for (auto it = extraSettings_.cbegin(); it != extraSettings_.cend(); ++it) {
            settings_.insert(it.key(), it.value());
        }
        QStringList arguments{"Wizard", "prnname=Duvo"};
        if (!file.isEmpty()) {
            arguments << "fwfile=" + file;
        }
        data_.firmwarePath = wizard::FirmwarePathArgument(arguments);
        frame_ = std::make_unique<wizard::MainWizardFrameUI>(nullptr, arguments, appPath_, &settings_);
        frame_->SetShellOptions(options);
        if (!frame_->Initialize()) {
            return false;
        }
        frame_->show();
        return true;
    }
    void Next() { QTest::mouseClick(frame_->NextButton(), Qt::LeftButton); }
    int Index() const { return frame_->CurrentIndex(); }
    bool Closed() const { return !frame_->isVisible(); }
    wizard::FirmwareFilePage* FilePage(int index) {
        return qobject_cast<wizard::FirmwareFilePage*>(frame_->Pages()[index].page);
    }
    std::vector<int> Sleeps() {
        std::lock_guard<std::mutex> lock(mutex_);
        return sleeps_;
    }
    void OnSleep(std::function<void(int count, int ms)> hook) {
        std::lock_guard<std::mutex> lock(mutex_);
        onSleep_ = std::move(hook);
    }
    // The bytes of every "Df" block the printer received. The printer's parser takes the "." after the block's
    // CR as the block's end mark and journals the block without it; it is put back here.
    std::vector<std::string> Blocks() {
        std::vector<kyvemu::EmulatorJournalEntry> entries;
        control_.Journal(&entries);
        std::vector<std::string> blocks;
        for (const auto& e : entries) {
            if (e.bytes.compare(0, 4,
                                "\x1b"
                                "Df;") == 0) {
                blocks.push_back(e.bytes + (e.complete ? "." : ""));
            }
        }
        return blocks;
    }
    // The message files of the event dialogs shown, by number ("event5.html" gives 5).
    std::vector<int> Events() const {
        std::vector<int> ids;
        for (const QString& page : dialogs_.pages) {
            const int at = page.lastIndexOf("event");
            ids.push_back(at < 0 ? 0 : page.mid(at + 5, page.indexOf('.', at) - at - 5).toInt());
        }
        return ids;
    }
    QString WriteFile(const QString& name, const QByteArray& bytes) {
        const QString path = QString::fromStdString(root_.Path()) + "/" + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    kyvtest::TempMachineRoot root_;
    kyvemu::EmulatorProcess emulator_;
    kyvemu::EmulatorControl control_;
    RecordingDialogs dialogs_;
    wizard::FirmwareWizardData data_;
    QString appPath_;
    wizard::SettingsMap settings_;
    wizard::SettingsMap extraSettings_; // laid over the settings file by Start
    std::unique_ptr<wizard::MainWizardFrameUI> frame_;
    std::mutex mutex_;
    std::vector<int> sleeps_;
    std::function<void(int, int)> onSleep_;
};
