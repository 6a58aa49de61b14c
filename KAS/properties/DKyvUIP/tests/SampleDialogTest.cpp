// The main dialog in the test process with the sample data, the real configuration and resources, the local
// services provider with the real behaviour and service plug-ins, the stand-in contents and pages, and a
// spooler printer on the printer emulator.
#include "IBehaviorManagerFactory.h"
#include "PrinterSelectorUIManager.h"
#include "SampleDialogFixture.h"
#include "UiTestSupport.h"
#include "serialization/BehaviorBodyMsg.h"
#include "serialization/BehaviorMessageText.h"

#include <QPluginLoader>
#include <QPushButton>
#include <QTest>

namespace {

// Runs the assembled main dialog inside the test process, with a printer on the emulator, and
// follows a setting, a language switch and a lost printer through it. The fixture's SetUp links
// the plug-ins and starts the emulator; Start then builds the managers and chooses the printer.
// Files a test wants changed must be written before Start, or passed to it. Dialog, services and
// test client share one process, so waiting has to keep the event loop running.
class SampleDialogTest : public sampledialog::Fixture {};

TEST_F(SampleDialogTest, TheEmulatedPrinterIsLoadedAndASetValueMarksAChange) {
    ASSERT_TRUE(Start());
    const QString model = config_->GetAppDirPath() + "Models/KyvernDuvo";
    EXPECT_TRUE(Pages().contains("LoadUIForModel " + model)) << Pages().join('\n').toStdString();
    EXPECT_TRUE(boxes_.shown.isEmpty()) << boxes_.shown.join('\n').toStdString();
    EXPECT_FALSE(PrinterItem()->HasDeviceError());
    EXPECT_TRUE(dialog_->DefaultButton()->isEnabled());
    EXPECT_EQ("Duvo Emulated - Printer properties", dialog_->windowTitle());
    // Loading the printer's values must not count as a change by the user, so Apply is still off;
    // the set value further down switches it on.
    EXPECT_FALSE(dialog_->ApplyButton()->isEnabled()) << Pages().join('\n').toStdString();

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
    // Matched to keys by position. PipeID has to be the id that Start stored under SPID, because
    // the provider was built on that one.
    QStringList values{"SP", config_->GetConfigValue("SPID"), "UIRibbonMode"};
    std::unique_ptr<IBehaviorManager> setting(factory->create(context_.get(), "singlesetting", keys, values));
    // The factory is no longer needed once the manager exists. Deleting the plug-in's root object
    // does not unload the library, so the manager's code stays in place.
    delete loader.instance();
    ASSERT_NE(nullptr, setting);
    ASSERT_TRUE(setting->Initialize());
    QString request = serialization::WriteBodyText(BehaviorBodyMsg(1, 3, new QStringList{"2"})).trimmed();
    ASSERT_TRUE(setting->Post(request));
    // qWaitFor processes events while it waits. The notification is handled in this process, so a
    // plain sleep would keep it from ever arriving.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog_->ApplyButton()->isEnabled(); }, 10000));
    EXPECT_TRUE(Pages().join('\n').contains("OnRefreshPage false|SingleSetting|1|"));

    // The language switches to Arabic: the dialog turns right to left.
    resources_->SetLanguage("ar");
    // The slot is called by its name and, being in the same thread, runs before the call returns,
    // so the direction can be checked straight away.
    QMetaObject::invokeMethod(dialog_.get(), "OnResetUI");
    EXPECT_EQ(Qt::RightToLeft, QApplication::layoutDirection());
    QCoreApplication::processEvents(); // the new direction's layout
    // Mirrored layout: the contents now lie to the right of the pages.
    EXPECT_GT(dialog_->ContentsHost()->x(), dialog_->PagesHost()->x());
    const QImage right = uitest::Screenshot(dialog_.get(), "sample_dialog_rtl");
    // The band has a different colour from the left-to-right one, (160, 70, 28) against (28, 84,
    // 160), so the count also shows that the picture was exchanged.
    EXPECT_GT(uitest::CountColour(right, QColor(160, 70, 28), 12), 10000);
    EXPECT_EQ(resources_->GetResource(IResourceManager::kText, "Apply"), dialog_->ApplyButton()->text());

    // With the printer gone quiet, the next change records the device error.
    ASSERT_TRUE(emulator_.Stop());
    resources_->SetLanguage("en");
    auto* selector = static_cast<PrinterSelectorUIManager*>(dialog_->PrinterSelector());
    // The list is refreshed before an entry is chosen by its index, so that index 1 refers to the
    // current list.
    selector->OnRefreshPrintersPushButtonClicked();
    selector->OnChangePrinter(1);
    // The printer stays chosen although it does not answer: its name is kept and only the error
    // flag is set. Without the name check, a refused printer could pass for a silent one.
    ASSERT_NE(QString(), PrinterItem()->GetPrinterName());
    EXPECT_TRUE(PrinterItem()->HasDeviceError());
}

TEST_F(SampleDialogTest, WithoutTheSingleSettingServiceNoPrinterIsChosen) {
    // Lists the DeviceCom01 service and nothing else, so the dialog has a working services file
    // but no SingleSetting service to ask.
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
    // Start still returns true: without a printer the dialog opens, shows one warning and leaves
    // the default button off.
    ASSERT_TRUE(Start(services));
    ASSERT_EQ(1, boxes_.shown.size());
    EXPECT_EQ("warning|No printer - Printer properties|The printer could not be selected.|OK", boxes_.shown.first());
    EXPECT_EQ(QString(), PrinterItem()->GetPrinterName());
    EXPECT_FALSE(dialog_->DefaultButton()->isEnabled());
}

TEST_F(SampleDialogTest, ABrokenRibbonListIsNamedInTheLogAndThePrinterRefused) {
    // The text breaks off inside an opening item tag, so the list cannot be parsed. It replaces
    // the sample's file before Start, while the rest of the model stays intact.
    const std::string cut = "<?xml version=\"1.0\"?>\n<Data><RibbonItemList type=\"List\" version=\"1.0\"><item";
    program_.Write("Models/KyvernDuvo/ribbon_list.xml", cut);
    ASSERT_TRUE(Start());
    // Exactly one line, with the full path of the file; a second attempt at the same broken list
    // would raise the count.
    EXPECT_EQ(1u, logger_.Count("[ERROR  ] [SingleSettingServiceManager] [ChangePrinter] [" + program_.Path() +
                                "/Models/KyvernDuvo/ribbon_list.xml: the ribbon list does not read] [fail]"));
    EXPECT_EQ(QStringList{"warning|No printer - Printer properties|The printer could not be selected.|OK"},
              boxes_.shown);
    EXPECT_EQ(QString(), PrinterItem()->GetPrinterName());
}

} // namespace
