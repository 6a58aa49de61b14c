// The update wizard's firmware check with the centre service running ("QuillonSvc -csl"): the printer is found
// served by the centre, reached through the broker and its "Rfv" read there.
#include "HttpFixture.h"
#include "UpdatePages.h"

#include "CentreTiming.h"

#include "EventDialog.h"
#include "GuiSeams.h"
#include "MainWizardFrameUI.h"
#include "QLComGlobal.h"
#include "QLSCommLayer.h"
#include "WizardUtils.h"
#include "process_support/CentreProcess.h"

#include "ScopedEnv.h"
#include "TempMachineRoot.h"

#include <platform/Registry.h>

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QWebView>

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <sys/stat.h>

namespace {

// QApplication keeps references to argc and argv for its whole life, so both are static. The
// platform variable is set before the constructor reads it, which lets the test run without a
// display. The object is built on the first call and is not deleted.
QApplication* App() {
    static int argc = 1;
    static char name[] = "wizsoftupdate_centre_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return app;
}

// One object serves as both dialog runner and message boxes. It answers at once, so no modal loop
// can hold up the test: dialogs are rejected and questions get no.
class RejectingDialogs : public wizard::IDialogRunner, public wizard::IMessageBoxes {
public:
    int shown = 0;
    int Exec(QDialog&) override {
        ++shown;
        return QDialog::Rejected;
    }
    bool AskQuestion(const QString&, const QString&, const QString&, const QString&) override { return false; }
};

// The value goes in unescaped, so callers pass text that is already valid XML. Field("type", "1")
// gives <type type="String" version="1.0">1</type>.
std::string Field(const std::string& name, const std::string& value) {
    return "<" + name + " type=\"String\" version=\"1.0\">" + value + "</" + name + ">";
}

// The digest and addresses are fixed because the test offers versions equal to the installed ones
// and expects to reach the last page without fetching a file.
std::string Item(const std::string& type, const std::string& target, const std::string& version) {
    return "<item type=\"CmpItem\" version=\"1.0\">" + Field("type", type) + Field("target", target) +
           Field("criticity", "1") + Field("sha1", "00") + Field("version", version) +
           Field("file", "http://127.0.0.1/f.bin") + Field("changelog", "http://127.0.0.1/c.html") + "</item>";
}

class WizSoftUpdateCentreTest : public ::testing::Test {
protected:
    // The order matters: the printer runs and has its "Rfv" reply before the centre starts to read
    // it, and the wizard's seams are set once the centre serves the printer. A failed ASSERT ends
    // SetUp, but TearDown still runs.
    void SetUp() override {
        App();
        printer_ = std::make_unique<centretest::EmulatedPrinter>("Duvo Centre");
        ASSERT_TRUE(printer_->Ok()) << printer_->Error();
        ASSERT_TRUE(printer_->Control().SetReply("Rfv", "F1400"));
        centre_ = std::make_unique<centretest::CentreService>();
        ASSERT_TRUE(TuneCentre());
        centre_->LinkShippedData();
        ASSERT_TRUE(centre_->Start());
        ASSERT_NE(centre_->WaitForSupervision(printer_->Name(), 15000), "");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Supervision alone is not enough; the wizard's own query must also report the printer as
        // served. qWait keeps the event loop running between the polls, and after 30 s the test
        // fails instead of hanging.
        while (wizard::QLComGlobal(nullptr).IsServiceAvailable(QString::fromStdString(printer_->Name())) != 1) {
            ASSERT_LT(std::chrono::steady_clock::now(), until);
            QTest::qWait(100);
        }
        // The centre's first reading of the printer's information holds the session for a while.
        WaitPrinterFree(printer_->Control(), 1000, 30000);
        bin_ = root_.Path() + "/fakebin";
        QDir().mkpath(QString::fromStdString(bin_));
        {
            // The inner block closes the file, and so flushes its text, before anything can run
            // it.
            QFile ping(QString::fromStdString(bin_ + "/ping"));
            ping.open(QIODevice::WriteOnly);
            ping.write("#!/bin/sh\necho '64 bytes from 127.0.0.1: ttl=64'\n");
        }
        ::chmod((bin_ + "/ping").c_str(), 0755);
        // The folder goes in front, so "ping" is found here first while the shell tools on the old
        // PATH stay reachable.
        path_ = std::make_unique<kyvtest::ScopedEnv>("PATH", bin_ + ":" + std::getenv("PATH"));
        wizard::SetDialogRunner(&dialogs_);
        wizard::SetMessageBoxes(&dialogs_);
        wizard::SoftUpdateData::Install(&data_);
        appPath_ = QString::fromStdString(kyvtest::BinDir()) + "/";
        ASSERT_TRUE(wizard::LoadDataFile(appPath_ + "wizsoftupdate.dat", settings_));
        // The wizard adds the list's name to this address: the test serves the list as
        // /KAS/check.xml.
        settings_.insert("CheckURL", QString::fromStdString(http_.BaseUrl() + "/KAS"));
        namespace reg = platform::registry;
        // The same version as the suite entry in the test's list, so no suite update is offered
        // and the wizard goes on to the printer page.
        ASSERT_EQ(reg::SetString(reg::Root::LocalMachine, settings_.value("SetupRegPath").toStdString(),
                                 "DisplayVersion", "2.1.0.5"),
                  0u);
    }
    void TearDown() override {
        // The frame goes first, while the dialogs and data it may use are still installed. The
        // pointers are then withdrawn before the fixture's members are destroyed.
        frame_.reset();
        wizard::SoftUpdateData::Install(nullptr);
        wizard::SetDialogRunner(nullptr);
        wizard::SetMessageBoxes(nullptr);
        // centre_ is still null when SetUp failed at the printer.
        if (centre_) {
            centre_->Stop();
        }
    }
    // The centre's own reads after a session are over.
    void WaitPrinterIdle() { WaitPrinterFree(printer_->Control(), 400, 4000); }

    kyvtest::TempMachineRoot root_; // first: everything below lives in it
    std::unique_ptr<centretest::EmulatedPrinter> printer_;
    std::unique_ptr<centretest::CentreService> centre_;
    wzupdatetest::HttpFixture http_;
    std::string bin_;
    std::unique_ptr<kyvtest::ScopedEnv> path_;
    RejectingDialogs dialogs_;
    wizard::SoftUpdateData data_;
    QString appPath_;
    wizard::SettingsMap settings_;
    std::unique_ptr<wizard::MainWizardFrameUI> frame_;
};

TEST_F(WizSoftUpdateCentreTest, AnUpToDatePrinterReadThroughTheBroker) {
    const std::string folder = root_.Path() + "/downloads";
    QDir().mkpath(QString::fromStdString(folder));
    wzupdatetest::Route list;
    list.body = "<?xml version=\"1.0\"?><CmpItemList type=\"List\" version=\"1.0\">" + Item("1", "KAS", "2.1.0.5") +
                Item("2", "Kyvern Duvo Card Printer", "F1400") + "</CmpItemList>";
    http_.Set("/KAS/check.xml", list);
    bool passed = false;
    // The centre may hold the printer's session just when the wizard wants it, so a run that
    // misses the last page is repeated, up to four times in all.
    for (int attempt = 0; attempt < 4 && !passed; ++attempt) {
        frame_.reset();
        // Assigning in place clears the last run's results and keeps the address that Install was
        // given.
        data_ = wizard::SoftUpdateData();
        frame_ =
            std::make_unique<wizard::MainWizardFrameUI>(nullptr, QStringList{"WizSoftUpdate"}, appPath_, &settings_);
        WizardShellOptions options;
        options.pagesWithSelection = 7;
        options.pagesWithoutSelection = 7;
        options.withoutPrinter = true;
        options.checkRights = true;
        frame_->SetShellOptions(options);
        ASSERT_TRUE(frame_->Initialize());
        frame_->show();
        dynamic_cast<wizard::Page1UI*>(frame_->Pages()[0].view->getWidget())
            ->ChooseFolder(QString::fromStdString(folder));
        QTest::mouseClick(frame_->NextButton(), Qt::LeftButton);
        ASSERT_EQ(frame_->CurrentIndex(), 3);
        auto* view = dynamic_cast<wizard::Page4UI*>(frame_->Pages()[3].view->getWidget());
        ASSERT_NE(view, nullptr);
        const int at = view->Printers()->findText(QString::fromStdString(printer_->Name()));
        // findText gives -1 for a missing name, and entry 0 is not accepted as a printer either.
        ASSERT_GT(at, 0);
        view->Printers()->setCurrentIndex(at);
        // A change made from code does not count as a user's choice for Qt's activated signal, so
        // the page's handler is called directly with the same index.
        view->PrinterComboBoxIndexChanged(at);
        WaitPrinterIdle();
        QTest::mouseClick(frame_->NextButton(), Qt::LeftButton);
        // Not asserted here, since another page may just mean that the session was taken.
        passed = frame_->CurrentIndex() == 6;
        if (!passed) {
            std::cout << "[ note ] the centre held the session; run " << attempt + 1 << " started again" << std::endl;
        }
    }
    ASSERT_TRUE(passed);
    // A direct read would give F1400 as well; the layer type is what ties the result to the
    // centre.
    EXPECT_EQ(frame_->Context().commLayerType, 1);
    EXPECT_EQ(data_.updateCase, 2);
    EXPECT_EQ(data_.printerFirmwareVersion, "F1400");
}

} // namespace
