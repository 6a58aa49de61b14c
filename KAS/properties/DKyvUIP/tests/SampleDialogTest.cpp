// The main dialog in the test process with the sample data, the real configuration and resources, the local
// services provider with the real behaviour and service plug-ins, the stand-in contents and pages, and a
// spooler printer on the printer emulator.
#include "AppConfigManager.h"
#include "HostTestSupport.h"
#include "IBehaviorManagerFactory.h"
#include "IPrinterItemHelperManager.h"
#include "LocalServicesProvider.h"
#include "MainUIManager.h"
#include "MessageBoxes.h"
#include "PluginRecorder.h"
#include "PrinterSelectorUIManager.h"
#include "ResourceManager.h"
#include "TransversalServicesProvider.h"
#include "UiTestSupport.h"
#include "emulator/EmulatorProcess.h"
#include "platform/Spooler.h"
#include "serialization/BehaviorBodyMsg.h"
#include "serialization/BehaviorMessageText.h"

#include <QApplication>
#include <QPluginLoader>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const QString kPrinter = QStringLiteral("Duvo Emulated");

class SampleDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path bin = kyvtest::BinDir();
        const fs::path program = program_.Path();
        for (const char* file : {"DKyvUIP.dat", "QluiLng.xml", "DKyvUIPMainUI.xml", "DKyvUIPServices.xml"}) {
            fs::copy_file(bin / file, program / file);
        }
        for (const char* folder : {"Texts", "Images", "Models"}) {
            fs::copy(bin / folder, program / folder, fs::copy_options::recursive);
        }
        for (const auto& link : std::vector<std::pair<fs::path, const char*>>{
                 {bin / "libCoreBehavior.so", "libCoreBehavior.so"},
                 {bin / "libCoreServices.so", "libCoreServices.so"},
                 {fs::path(kyvtest::TestsDir()) / "libDKyvUIPTestContents.so", "libContentsUI1.so"},
                 {fs::path(kyvtest::TestsDir()) / "libDKyvUIPTestPages.so", "libPagesView1.so"}}) {
            fs::create_symlink(link.first, program / link.second);
        }
        ASSERT_TRUE(emulator_.Start()) << emulator_.LastError();
        namespace sp = platform::spooler;
        sp::DriverRecord driver;
        driver.name = "Kyvern Duvo Card Printer";
        ASSERT_EQ(0u, sp::AddDriverRecord(driver));
        sp::PortRecord port;
        port.name = "IP_emulated";
        port.monitor = sp::kMonitorTcp;
        port.address = emulator_.Address();
        ASSERT_EQ(0u, sp::AddPortRecord(port));
        sp::PrinterRecord printer;
        printer.name = kPrinter.toStdString();
        printer.driver = driver.name;
        printer.port = port.name;
        ASSERT_EQ(0u, sp::AddPrinterRecord(printer));
    }
    void TearDown() override {
        dialog_.reset();
        provider_.reset();
        context_.reset();
        resources_.reset();
        config_.reset();
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }

    // The program's managers in its order, the dialog last; services of the services file, or those given.
    bool Start(const std::string& servicesFile = "") {
        if (!servicesFile.empty()) {
            program_.Write("DKyvUIPServices.xml", servicesFile);
        }
        config_ = FactoryAppConfigManager::Build(&logger_, "DKyvUIP.dat", "en");
        if (!config_->Initialize()) {
            return false;
        }
        const QString pipeId = QStringLiteral("%1t%2").arg(::getpid()).arg(++starts_);
        config_->SetConfigValue("SPID", pipeId);
        const QString dir = config_->GetAppDirPath();
        resources_ = FactoryResourceManager::Build(&logger_, dir, dir + "Images/Images.xml", dir + "Texts/Texts_%1.xml",
                                                   dir + "Texts/Values_%1.xml", "en",
                                                   config_->GetParamValue("LanguageID"), {"ar"});
        if (!resources_->Initialize()) {
            return false;
        }
        context_ = FactoryTransversalServicesProvider::Build(&logger_, config_.get(), resources_.get());
        context_->Initialize();
        QStringList names{"PipeRoot", "PipeID", "ServiceFileName"};
        QStringList values{"SP", pipeId, config_->GetConfigValue("ServiceFileName")};
        provider_ = FactoryServicesProvider::Build(context_.get(), "Local", &names, &values);
        if (provider_ == nullptr || !provider_->Initialize()) {
            return false;
        }
        dialog_ = FactoryMainUIManager::Build(context_.get(), config_->GetConfigValue("UISettingsFileName"), &boxes_);
        dialog_->SetScreenGeometry(QRect(0, 0, 1280, 1024));
        return dialog_->Initialize(false, kPrinter);
    }
    IPrinterItemHelperManager* PrinterItem() {
        return static_cast<IPrinterItemHelperManager*>(context_->GetHelper("PrinterItemHelper"));
    }
    QStringList Pages() { return pages_.List("Calls"); }

    hosttest::ProgramFolder program_;
    kyvemu::EmulatorProcess emulator_;
    hosttest::RecordingLogger logger_;
    std::unique_ptr<IAppConfigManager> config_;
    std::unique_ptr<IResourceManager> resources_;
    std::unique_ptr<ITransversalServicesProvider> context_;
    std::unique_ptr<IServicesProvider> provider_;
    ScriptedMessageBoxes boxes_;
    uitest::PluginRecorder pages_{"libDKyvUIPTestPages.so"};
    std::unique_ptr<MainUIManager> dialog_;
    int starts_ = 0;
};

TEST_F(SampleDialogTest, TheEmulatedPrinterIsLoadedAndASetValueMarksAChange) {
    ASSERT_TRUE(Start());
    const QString model = config_->GetAppDirPath() + "Models/KyvernDuvo";
    EXPECT_TRUE(Pages().contains("LoadUIForModel " + model)) << Pages().join('\n').toStdString();
    EXPECT_TRUE(boxes_.shown.isEmpty()) << boxes_.shown.join('\n').toStdString();
    EXPECT_FALSE(PrinterItem()->HasDeviceError());
    EXPECT_TRUE(dialog_->DefaultButton()->isEnabled());
    EXPECT_EQ("Duvo Emulated - Printer properties", dialog_->windowTitle());
    EXPECT_FALSE(dialog_->ApplyButton()->isEnabled());

    dialog_->Show();
    const QImage left = uitest::Screenshot(dialog_.get(), "sample_dialog_ltr");
    EXPECT_EQ(QSize(660, 540), left.size());
    EXPECT_GT(uitest::CountColour(left, QColor(28, 84, 160), 12), 10000); // the background band
    EXPECT_EQ("Apply", dialog_->ApplyButton()->text());

    // A client of the same services sets a value: the service's notification reaches the dialog.
    QPluginLoader loader(QString::fromStdString(kyvtest::BinDir() + "/libCoreBehavior.so"));
    auto* factory = qobject_cast<IBehaviorManagerFactory*>(loader.instance());
    ASSERT_NE(nullptr, factory);
    QStringList keys{"PipeRoot", "PipeID", "SettingKey"};
    QStringList values{"SP", config_->GetConfigValue("SPID"), "UIRibbonMode"};
    std::unique_ptr<IBehaviorManager> setting(factory->create(context_.get(), "singlesetting", keys, values));
    delete loader.instance();
    ASSERT_NE(nullptr, setting);
    ASSERT_TRUE(setting->Initialize());
    QString request = serialization::WriteBodyText(BehaviorBodyMsg(1, 3, new QStringList{"2"})).trimmed();
    ASSERT_TRUE(setting->Post(request));
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog_->ApplyButton()->isEnabled(); }, 10000));
    EXPECT_TRUE(Pages().join('\n').contains("OnRefreshPage false|SingleSetting|1|"));

    // The language switches to Arabic: the dialog turns right to left.
    resources_->SetLanguage("ar");
    QMetaObject::invokeMethod(dialog_.get(), "OnResetUI");
    EXPECT_EQ(Qt::RightToLeft, QApplication::layoutDirection());
    QCoreApplication::processEvents(); // the new direction's layout
    EXPECT_GT(dialog_->ContentsHost()->x(), dialog_->PagesHost()->x());
    const QImage right = uitest::Screenshot(dialog_.get(), "sample_dialog_rtl");
    EXPECT_GT(uitest::CountColour(right, QColor(160, 70, 28), 12), 10000);
    EXPECT_EQ(resources_->GetResource(IResourceManager::kText, "Apply"), dialog_->ApplyButton()->text());

    // With the printer gone quiet, the next change records the device error.
    ASSERT_TRUE(emulator_.Stop());
    resources_->SetLanguage("en");
    auto* selector = static_cast<PrinterSelectorUIManager*>(dialog_->PrinterSelector());
    selector->OnRefreshPrintersPushButtonClicked();
    selector->OnChangePrinter(1);
    ASSERT_NE(QString(), PrinterItem()->GetPrinterName());
    EXPECT_TRUE(PrinterItem()->HasDeviceError());
}

TEST_F(SampleDialogTest, WithoutTheSingleSettingServiceNoPrinterIsChosen) {
    const std::string services =
        "<?xml version=\"1.0\"?>\n<ServiceItemList type=\"List\" version=\"1.0\"><item type=\"ServiceItem\" "
        "version=\"1.0\"><name type=\"String\" version=\"1.0\">SvcDeviceCom01</name><type type=\"String\" "
        "version=\"1.0\">DeviceCom01</type><file type=\"String\" version=\"1.0\">CoreServices.dll</file><paramList "
        "type=\"List\" version=\"1.0\">"
        "<item type=\"Pair\" version=\"1.0\"><key type=\"String\" version=\"1.0\">ConnectorsDescription</key>"
        "<value type=\"String\" version=\"1.0\">PRN,RW</value></item>"
        "<item type=\"Pair\" version=\"1.0\"><key type=\"String\" version=\"1.0\">SelectWriterDescription</key>"
        "<value type=\"String\" version=\"1.0\">PRN</value></item>"
        "<item type=\"Pair\" version=\"1.0\"><key type=\"String\" version=\"1.0\">SelectReaderDescription</key>"
        "<value type=\"String\" version=\"1.0\">PRN</value></item>"
        "</paramList></item></ServiceItemList>\n";
    ASSERT_TRUE(Start(services));
    ASSERT_EQ(1, boxes_.shown.size());
    EXPECT_EQ("warning|No printer - Printer properties|The printer could not be selected.|OK", boxes_.shown.first());
    EXPECT_EQ(QString(), PrinterItem()->GetPrinterName());
    EXPECT_FALSE(dialog_->DefaultButton()->isEnabled());
}

} // namespace
