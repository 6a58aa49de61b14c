#pragma once
// Drives a maintenance wizard in the test process with the centre service running ("QuillonSvc -csl"): an
// emulated printer supervised by the centre and reached through its broker, the wizard built from the sample
// data in build/bin with the printer named on its command line, scripted dialogs, and the wizard's sleeps
// recorded (and slept only when a test asks for it).
//
// The centre holds the printer's session for its own reads now and then; a wizard that asks for it at that
// moment is refused ("session not free") and ends with its link error. Run() starts such a run again.
#include "WizardDriver.h"

#include "CentreTiming.h"
#include "../../WzCommon/DebugLogger.h"
#include "QLComGlobal.h"
#include "QLSCommLayer.h"
#include "WizardSleep.h"
#include "process_support/CentreProcess.h"

#include <platform/PrinterApi.h>

#include <QThread>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <mutex>
#include <vector>

class CentreWizardDriver : public ::testing::Test {
protected:
    // Starts the printer, lets prepare set its state (before the centre first reads it), starts the centre and
    // waits until the broker offers the printer and the centre's first reads let its session go. Called from a
    // test's body: wrap it in ASSERT_NO_FATAL_FAILURE.
    void StartCentre(const std::function<void(kyvemu::EmulatorControl&)>& prepare = {},
                     const centretest::PrinterOptions& options = centretest::PrinterOptions()) {
        WizardApp();
        printer_ = std::make_unique<centretest::EmulatedPrinter>("Duvo Centre", options);
        ASSERT_TRUE(printer_->Ok()) << printer_->Error();
        if (prepare) {
            prepare(printer_->Control());
            ASSERT_FALSE(HasFatalFailure());
        }
        centre_ = std::make_unique<centretest::CentreService>();
        centretest::CentreService::EnableDebugLog();
        ASSERT_TRUE(TuneCentre());
        centre_->LinkShippedData();
        ASSERT_TRUE(centre_->Start());
        id_ = centre_->WaitForSupervision(printer_->Name(), 15000);
        ASSERT_NE(id_, "");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (wizard::QLComGlobal(nullptr).IsServiceAvailable(QString::fromStdString(printer_->Name())) != 1) {
            ASSERT_LT(std::chrono::steady_clock::now(), until) << centre_->DebugLog();
            QTest::qWait(100);
        }
        for (;;) {
            wizard::QLSCommLayer layer(nullptr, "", 1, 0, 0, 0, 0);
            if (layer.Open(QString::fromStdString(printer_->Name()))) {
                layer.Close();
                break;
            }
            ASSERT_LT(std::chrono::steady_clock::now(), until) << centre_->DebugLog();
            QTest::qWait(100);
        }
        ASSERT_TRUE(sleepControl_.Connect(printer_->Emulator().ControlPath()));
        wizard::SetSleeper([this](int ms) {
            int count = 0;
            {
                std::lock_guard<std::mutex> lock(sleepsMutex_);
                sleeps_.push_back(ms);
                count = static_cast<int>(sleeps_.size());
            }
            if (onSleep_) {
                onSleep_(count, ms);
            }
            if (statusSleeps_) {
                WaitFreshStatus(ms);
            }
        });
        wizard::SetDialogRunner(&dialogs_);
        wizard::SetMessageBoxes(&dialogs_);
        appPath_ = QString::fromStdString(kyvtest::BinDir()) + "/";
    }
    void TearDown() override {
        frame_.reset();
        wizard::SetSleeper({});
        wizard::SetDialogRunner(nullptr);
        wizard::SetMessageBoxes(nullptr);
        if (centre_) {
            centre_->Stop();
        }
    }

    // Builds and shows the wizard's frame for the printer; pages: with and without the selection page (0: the
    // frame's own counts).
    bool Start(const QString& program, const QString& dataFile, int pages, int pagesWithoutSelection) {
        // The centre's first reading of the printer's information, which holds the session for a while, begins
        // a few hundred milliseconds after a session: waited for before the first wizard, so that it does not
        // meet it (not when the test stopped the centre).
        if (centre_ && !firstReadingOver_) {
            WaitPrinterFree(printer_->Control(), 1000, 30000);
            firstReadingOver_ = true;
        }
        settings_.clear();
        if (!wizard::LoadDataFile(appPath_ + dataFile, settings_)) {
            return false;
        }
        logger_.Enable();
        frame_ = std::make_unique<wizard::MainWizardFrameUI>(
            &logger_, QStringList{program, "prnname=" + QString::fromStdString(printer_->Name())}, appPath_,
            &settings_);
        if (pages > 0) {
            frame_->SetPageCounts(pages, pagesWithoutSelection);
        }
        if (!frame_->Initialize()) {
            return false;
        }
        frame_->show();
        return true;
    }
    // Runs attempt (which starts the wizard and goes through it) until it returns true, at most attempts times;
    // each attempt starts without a frame, with no dialog shown or scripted and no sleep recorded.
    bool Run(const std::function<bool()>& attempt, int attempts = 10) {
        for (int i = 0; i < attempts; ++i) {
            frame_.reset();
            dialogs_.shown.clear();
            dialogs_.answers.clear();
            Sleeps();
            if (attempt()) {
                return true;
            }
            std::cout << "[ note ] the centre held the session; run " << i + 1 << " started again (page "
                      << (frame_ ? Index() : -1) << ", dialogs";
            for (const ShownEvent& e : dialogs_.shown) {
                std::cout << " " << e.kind.toStdString() << " " << e.eventId;
            }
            std::cout << ")" << std::endl;
        }
        return false;
    }

    // A value of the printer's "DsUser" data as the centre stored it (empty: none).
    std::vector<uint8_t> StoredGroup(const char16_t* value) {
        platform::PRINTER_DEFAULTSW defaults = {nullptr, nullptr, platform::PRINTER_ACCESS_USE};
        platform::PrinterHandle handle = nullptr;
        const std::u16string name(printer_->Name().begin(), printer_->Name().end());
        if (!platform::OpenPrinterW(name.c_str(), &handle, &defaults)) {
            return {};
        }
        std::vector<uint8_t> bytes(16384, 0);
        uint32_t type = 0;
        uint32_t needed = 0;
        const uint32_t error = platform::GetPrinterDataExW(handle, u"DsUser", value, &type, bytes.data(),
                                                           static_cast<uint32_t>(bytes.size()), &needed);
        platform::ClosePrinter(handle);
        bytes.resize(error == 0 ? needed : 0);
        return bytes;
    }

    // The printer's commands since the journal was last cleared (the centre's own among them).
    std::vector<std::string> Commands() {
        std::vector<kyvemu::EmulatorJournalEntry> entries;
        printer_->Control().Journal(&entries);
        std::vector<std::string> texts;
        for (const auto& e : entries) {
            if (e.kind == "command") {
                texts.push_back(e.text);
            }
        }
        return texts;
    }
    // Those of the commands that are in texts, in order.
    std::vector<std::string> CommandsOf(const std::vector<std::string>& texts) {
        std::vector<std::string> chosen;
        for (const std::string& c : Commands()) {
            if (std::find(texts.begin(), texts.end(), c) != texts.end()) {
                chosen.push_back(c);
            }
        }
        return chosen;
    }
    int Count(const std::string& text) {
        const auto texts = Commands();
        return static_cast<int>(std::count(texts.begin(), texts.end(), text));
    }
    std::vector<int> Sleeps() {
        std::lock_guard<std::mutex> lock(sleepsMutex_);
        std::vector<int> taken;
        taken.swap(sleeps_);
        return taken;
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
    int Index() const { return frame_->CurrentIndex(); }

    // Waits until the centre has read the printer's status four times since the call, at most ms: one of its
    // supervision passes (one or two reads each) then began and ended within the wait, so that the broker
    // answers with the printer as it was at the call. On the wizard's worker thread.
    void WaitFreshStatus(int ms) {
        std::vector<kyvemu::EmulatorJournalEntry> entries;
        uint64_t next = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        if (!sleepControl_.Journal(&entries, 0, &next)) {
            QThread::msleep(static_cast<unsigned long>(ms));
            return;
        }
        int reads = 0;
        while (reads < 4 && std::chrono::steady_clock::now() < until) {
            QThread::msleep(20);
            if (!sleepControl_.Journal(&entries, next, &next)) {
                return;
            }
            reads += static_cast<int>(
                std::count_if(entries.begin(), entries.end(),
                              [](const kyvemu::EmulatorJournalEntry& e) { return e.kind == "status"; }));
        }
    }

    // Waits until the centre has finished its own exchanges with the printer (it reads the printer after every
    // client session).
    void WaitPrinterIdle() { WaitPrinterFree(printer_->Control(), 400, 4000); }
    void Next() {
        WaitPrinterIdle();
        QTest::mouseClick(frame_->NextButton(), Qt::LeftButton);
    }
    // Next until the page of that index is current; false when a page stayed or the wizard ended.
    bool NextUntil(int index) {
        while (frame_->isVisible() && Index() < index) {
            const int before = Index();
            Next();
            if (Index() == before) {
                return false;
            }
        }
        return Index() == index;
    }

    kyvtest::TempMachineRoot root_;
    std::unique_ptr<centretest::EmulatedPrinter> printer_;
    std::unique_ptr<centretest::CentreService> centre_;
    std::string id_; // the printer's ID at the centre
    ScriptedDialogs dialogs_;
    wizard::DebugLogger logger_;
    QString appPath_;
    wizard::SettingsMap settings_;
    std::unique_ptr<wizard::MainWizardFrameUI> frame_;
    std::mutex sleepsMutex_;
    std::vector<int> sleeps_;
    // On the wizard's worker thread, after each recorded sleep (count: the sleeps recorded so far).
    std::function<void(int count, int ms)> onSleep_;
    // The wizard's sleeps last until the centre's status reads have followed the printer (at most their time):
    // the broker answers status reads from the centre's own reads, which follow a change of the printer only
    // after a while.
    bool statusSleeps_ = false;
    bool firstReadingOver_ = false;
    kyvemu::EmulatorControl sleepControl_; // the sleeper's own connection to the emulator
};
