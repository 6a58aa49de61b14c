// The information widgets in a real dialog: the pages plug-in builds "sheetui02" frames around them, each with
// an "info01" behaviour of the behaviour plug-in, which carries their requests over the host's services pipe
// to the scripted service.
#include "TestPaths.h"
#include "IAppConfigManager.h"
#include "IPagesUIManager.h"
#include "IPagesUIManagerFactory.h"
#include "IPrinterItemHelperManager.h"
#include "../../Include/IResourceManager.h"
#include "LocalServicesProvider.h"
#include "TempMachineRoot.h"
#include "../../Host/TransversalServicesProvider.h"
#include "platform/MachineRoot.h"

#include "UiTestSupport.h"

#include <QApplication>
#include <QByteArray>
#include <QComboBox>
#include <QLayout>
#include <QRadioButton>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QMetaObject>
#include <QPluginLoader>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

class TableConfig : public IAppConfigManager {
public:
    bool Initialize() override { return true; }
    QString GetAppDirPath() override { return QString(); }
    QString GetProcessId() override { return QString::number(::getpid()); }
    // A key that was not set reads as an empty string.
    QString GetConfigValue(const QString& key) override { return values.value(key); }
    void SetConfigValue(const QString& key, const QString& value) override { values[key] = value; }
    QString GetParamValue(const QString&) override { return QString(); }
    void SetParamValue(const QString&, const QString&) override {}
    void ReadLanguage() override {}
    void SaveLanguage() override {}
    // The preset model file name matches the file that the fixture writes into the Model folder.
    QMap<QString, QString> values{{"UIModelFileName", "Model.xml"}};
};

// Texts are their identifiers (with a Hebrew letter in front in a right-to-left language); no images.
class TableResources : public IResourceManager {
public:
    bool Initialize() override { return true; }
    QString GetResource(int kind, const QString& id) override {
        if (kind != kText) {
            return QString();
        }
        // With identifiers as texts, a test can find a widget by the ID in the model. The
        // right-to-left prefix is why the sample page test compares with endsWith and filter and
        // not with whole strings.
        return rightToLeft ? QString::fromUtf8("\u05d0 ") + id : id;
    }
    bool SetLanguage(const QString&) override { return true; }
    QString GetLanguage() override { return QStringLiteral("en"); }
    bool IsRightToLeft() override { return rightToLeft; }
    bool rightToLeft = false;
};

// A fixed printer; its name "P1" reappears in the refresh request that the first test looks for.
class Printer : public IPrinterItemHelperManager {
public:
    bool Initialize() override { return true; }
    QString GetPrinterName() override { return QStringLiteral("P1"); }
    QString GetModelPath() override { return QString(); }
    QString GetModelFileName() override { return QString(); }
    QString GetSettingsFileName() override { return QString(); }
    QString GetRibbonFileName() override { return QString(); }
    QString GetFullModelPath() override { return QString(); }
    QString GetDriverTypeID() override { return QString(); }
    bool HasDeviceError() override { return false; }
};

// Name and text go in unescaped, so callers must pass text without XML markup characters. The
// base64 answer put through here meets that.
std::string Str(const std::string& name, const std::string& text) {
    return "<" + name + " type=\"String\" version=\"1.0\">" + text + "</" + name + ">";
}

// An empty list still yields the paramList element, just without items; the behaviour in InfoSheet
// relies on this form.
std::string Pairs(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string text = "<paramList type=\"List\" version=\"1.0\">";
    for (const auto& pair : pairs) {
        text += "<item type=\"Pair\" version=\"1.0\">" + Str("key", pair.first) + Str("value", pair.second) + "</item>";
    }
    return text + "</paramList>";
}

// One widget wrapped in a "sheetui02" frame, with a single "info01" behaviour that has no
// parameters of its own. The params belong to the widget alone.
std::string InfoSheet(const std::string& type, const std::vector<std::pair<std::string, std::string>>& params) {
    return "<item type=\"SheetUIItem\" version=\"1.0\">" + Str("factoryType", "sheetui02") + Str("type", type) +
           Str("file", "CoreSheetUI.dll") + Str("containerID", "") + Str("hostContainerID", "") + Pairs(params) +
           "<behaviorItemList type=\"List\" version=\"1.0\"><item type=\"BehaviorItem\" version=\"1.0\">" +
           Str("type", "info01") + Str("file", "CoreBehavior.dll") + Pairs({}) + "</item></behaviorItemList></item>";
}

// A page with a title, a label and a list. Label and list both use function 3002 and differ in the
// group they ask for: group 2, key 1 for the label and group 3, key 1 for the list. The title's
// button has function 3000 and names both groups, "2,3". These numbers must agree with the
// scripted answer in SetUp and with the requests the first test expects.
std::string Model() {
    const std::string sheets =
        InfoSheet("title01", {{"textID", "Information"},
                              {"hasRefreshButton", "true"},
                              {"refreshButtonImageID", "R"},
                              {"refreshButtonTextID", "Refresh"},
                              {"refreshButtonFunctionID", "3000"},
                              {"groupInfoKeyIDList", "2,3"},
                              {"fctTextID1", "F1"},
                              {"fctTextID2", "F2"},
                              {"fctTextID3", "F3"},
                              {"fctTextID4", "F4"}}) +
        InfoSheet("label01", {{"FunctionID", "3002"}, {"groupInfoKeyID", "2"}, {"infoKeyID", "1"}}) +
        InfoSheet("list01", {{"textID1", "Options"},
                             {"FunctionID", "3002"},
                             {"groupInfoKeyID", "3"},
                             {"infoKeyID", "1"},
                             {"listHeight", "60"}});
    return "<Model><PageUIItemList type=\"List\" version=\"1.0\"><item type=\"PageUIItem\" version=\"1.0\">" +
           Str("pageID", "1") + Str("titleBgImageID", "T") + Str("titleBgImageIDRtL", "T") + Str("iconID", "I") +
           Str("descriptionID", "Page") + Str("minWidth", "410") + Str("hasFixedSize", "true") +
           Str("minHostHeight", "380") + Str("defaultSheetUIMinWidth", "404") +
           Str("defaultSheetUIHasFixedSize", "true") + "<sheetUIItemList type=\"List\" version=\"1.0\">" + sheets +
           "</sheetUIItemList></item></PageUIItemList></Model>";
}

// Members are destroyed in reverse order of declaration. The context holds pointers to the config,
// resources and printer, so these come before it, and the provider and the pages, which are built
// on the context, come after.
class ThroughTheFrame : public ::testing::Test {
protected:
    void SetUp() override {
        program_ = root_.Path() + "/program";
        platform::MakeFolders(program_ + "/Model");
        ::setenv(platform::kProgramDirVariable, program_.c_str(), 1);
        // The plug-ins are linked into the temporary program folder, which the environment
        // variable has just named as the program's directory, so they sit beside the model and
        // service files written below.
        for (const char* plugin : {"libCoreBehavior.so", "libCoreSheetUI.so", "libPagesView1.so"}) {
            ASSERT_EQ(::symlink((kyvtest::BinDir() + "/" + plugin).c_str(), (program_ + "/" + plugin).c_str()), 0);
        }
        ASSERT_EQ(::symlink((kyvtest::TestsDir() + "/libPagesTestService.so").c_str(),
                            (program_ + "/libPagesTestService.so").c_str()),
                  0);
        // The scripted answer to function 3002. #SEP1# divides the entries, #SEP2# a key from its
        // value, and #SEP3# the items of a value. So "2_1", group 2 key 1, gives the label
        // SN-0042, and "3_1" gives the list two rows, Encoder and Laminator.
        const QByteArray information =
            QByteArray("2_1;#SEP2#;SN-0042;#SEP1#;3_1;#SEP2#;Encoder;#SEP3#;Laminator").toBase64();
        std::string services = "<ServiceItemList type=\"List\" version=\"1.0\">";
        // Registers the same library and the same answer under two service types, with the names
        // ScriptedInfo01 and ScriptedSingleSetting.
        for (const char* type : {"Info01", "SingleSetting"}) {
            services += "<item type=\"ServiceItem\" version=\"1.0\">" + Str("name", std::string("Scripted") + type) +
                        Str("type", type) + Str("file", "PagesTestService.dll") +
                        Pairs({{"Function3002", information.toStdString()}}) + "</item>";
        }
        // Each temporary stream is closed at the end of its statement, so the files are complete
        // on disk before the provider and the pages manager are created.
        std::ofstream(program_ + "/services.xml") << services + "</ServiceItemList>";
        std::ofstream(program_ + "/Model/Model.xml") << Model();
        std::ofstream(program_ + "/Model/TransIDModel.xml") << "<Config/>";
        // The process ID keeps the pipe name apart from that of another test process running at
        // the same time. The provider below receives the same value as its PipeID, so both ends
        // meet on one pipe.
        config_.values["SPID"] = QStringLiteral("wi%1").arg(::getpid());
        context_ = std::make_unique<TransversalServicesProvider>(nullptr, &config_, &resources_);
        ASSERT_TRUE(context_->Initialize());
        ASSERT_TRUE(context_->RegisterHelper("PrinterItemHelper", static_cast<IPrinterItemHelperManager*>(&printer_)));
        provider_ = std::make_unique<LocalServicesProvider>(context_.get(),
                                                            QStringList{"PipeRoot", "PipeID", "ServiceFileName"},
                                                            QStringList{"SP", config_.values["SPID"], "services.xml"});
        // The provider must be up before the pages are made, since their behaviours send requests
        // over its pipe.
        ASSERT_TRUE(provider_->Initialize());
        QPluginLoader loader(QString::fromStdString(program_ + "/libPagesView1.so"));
        QObject* root = loader.instance();
        auto* factory = qobject_cast<IPagesUIManagerFactory*>(root);
        ASSERT_NE(factory, nullptr) << loader.errorString().toStdString();
        QStringList names;
        QStringList values;
        pages_.reset(factory->create(context_.get(), &names, &values));
        // Deletes the plug-in's factory object only. The library stays loaded, because the
        // loader's destructor does not unload it, so the code behind pages_ remains valid.
        delete root;
        ASSERT_TRUE(pages_ != nullptr && pages_->Initialize());
    }
    // The pages go first, while the services they talk to still exist; the context follows later
    // with the members.
    void TearDown() override {
        pages_.reset();
        provider_.reset();
        ::unsetenv(platform::kProgramDirVariable);
    }
    // Loads the service library by the path it has in the program folder and gets the root object
    // that Qt shares between loaders in a process. The method is called by name, so the test needs
    // no header of the service. If the call does not go through, the list stays empty.
    QStringList Records() {
        QStringList records;
        QMetaObject::invokeMethod(
            QPluginLoader(QString::fromStdString(program_ + "/libPagesTestService.so")).instance(), "Records",
            Q_RETURN_ARG(QStringList, records));
        return records;
    }

    kyvtest::TempMachineRoot root_;
    std::string program_;
    TableConfig config_;
    TableResources resources_;
    Printer printer_;
    std::unique_ptr<TransversalServicesProvider> context_;
    std::unique_ptr<LocalServicesProvider> provider_;
    std::unique_ptr<IPagesUIManager> pages_;
};

TEST_F(ThroughTheFrame, AnInformationPageFillsOnRefreshAndItsTitleSendsTheRefresh) {
    // Loading builds the widgets, translating gives them their texts, and the refresh makes them
    // ask the service for their values.
    ASSERT_TRUE(pages_->LoadUIForModel(QString::fromStdString(program_ + "/Model")));
    pages_->OnTranslateUI();
    pages_->OnRefreshPage(true, QString(), 0, {});
    QWidget* page = pages_->GetWidget();
    ASSERT_NE(page, nullptr);
    QStringList texts;
    for (QLabel* label : page->findChildren<QLabel*>()) {
        texts << label->text();
    }
    EXPECT_TRUE(texts.contains("SN-0042")) << texts.join('|').toStdString();
    auto* list = page->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "Encoder");
    EXPECT_EQ(list->item(1)->text(), "Laminator");
    const QStringList requests = Records().filter(";#FCT#;");
    // The filter matches substrings, and one or more hits suffice, so a repeated request does not
    // fail the test.
    EXPECT_TRUE(requests.filter(";#FCT#;3002;#SEP1#;groupIDList;#SEP2#;2").size() >= 1)
        << requests.join('\n').toStdString();
    EXPECT_TRUE(requests.filter(";#FCT#;3002;#SEP1#;groupIDList;#SEP2#;3").size() >= 1);
    QPushButton* refresh = nullptr;
    for (QPushButton* button : page->findChildren<QPushButton*>()) {
        // The button is found by its tool tip: the model's refreshButtonTextID is "Refresh", and
        // the resources return the ID as the text.
        if (button->toolTip() == "Refresh") {
            refresh = button;
        }
    }
    ASSERT_NE(refresh, nullptr);
    // click() does nothing on a disabled button, so this check separates that case from a request
    // that was never sent.
    ASSERT_TRUE(refresh->isEnabled());
    refresh->click();
    // Exactly one request per click. The title's "2,3" has become a #SEP3# list, and the printer
    // name comes from the Printer helper.
    EXPECT_EQ(Records().filter(";#FCT#;3000;#SEP1#;printerName;#SEP2#;P1;#SEP1#;groupIDList;#SEP2#;2;#SEP3#;3").size(),
              1)
        << Records().join('\n').toStdString();
}

// Copies a page file of this test's data (a setting page and an information page) into the program's model
// folder under the name the dialog reads.
void CopySample(const std::string& name, const std::string& to) {
    // The output stream truncates its target, so the file SetUp wrote is replaced. A source that
    // does not open leaves an empty file there.
    std::ifstream in(kyvtest::TestPath("KYV_WIDGET_PAGES_DIR") + "/" + name, std::ios::binary);
    std::ofstream(to, std::ios::binary) << in.rdbuf();
}

TEST_F(ThroughTheFrame, TheSamplePagesInBothDirections) {
    CopySample("WidgetPages.xml", program_ + "/Model/Model.xml");
    CopySample("TransIDWidgetPages.xml", program_ + "/Model/TransIDModel.xml");
    for (const bool rightToLeft : {false, true}) {
        // Text and layout direction are separate switches; both are set before loading, so that
        // the widgets are built for the direction under test.
        resources_.rightToLeft = rightToLeft;
        QApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        ASSERT_TRUE(pages_->LoadUIForModel(QString::fromStdString(program_ + "/Model")));
        pages_->OnTranslateUI();
        pages_->OnRefreshPage(true, QString(), 0, {});
        QWidget* pages = pages_->GetWidget();
        pages->resize(430, 720);
        pages->show();
        const QString suffix = rightToLeft ? "-rtl" : "-ltr";
        pages_->OnChangePage(1);
        QApplication::processEvents();
        // value(0) returns null on an empty list, which the next line catches.
        QComboBox* combo = pages->findChildren<QComboBox*>().value(0);
        ASSERT_NE(combo, nullptr);
        EXPECT_TRUE(combo->currentText().endsWith("ValAllBlack")) << combo->currentText().toStdString();
        const QMargins margins = combo->parentWidget()->layout()->contentsMargins();
        // The margins swap sides with the direction: 12 and 4 from left to right, 4 and 12 from
        // right to left.
        EXPECT_EQ(margins.left(), rightToLeft ? 4 : 12);
        EXPECT_EQ(margins.right(), rightToLeft ? 12 : 4);
        EXPECT_TRUE(pages->findChildren<QRadioButton*>().value(1)->isChecked()); // ALLBLACKPOINT is the second
        const QImage settings = uitest::Screenshot(pages, "sample-settings" + suffix);
        EXPECT_FALSE(settings.isNull());
        pages_->OnChangePage(2);
        // Lets pending layout and paint events run after the page change, before texts are read
        // and the screenshot is taken.
        QApplication::processEvents();
        QStringList texts;
        for (QLabel* label : pages->findChildren<QLabel*>()) {
            texts << label->text();
        }
        EXPECT_TRUE(texts.contains("SN-0042"));
        EXPECT_TRUE(texts.filter("ValAllBlack").size() >= 1) << texts.join('|').toStdString(); // the setting label
        const QImage information = uitest::Screenshot(pages, "sample-information" + suffix);
        EXPECT_FALSE(information.isNull());
        pages->hide();
        // The same pages manager loads the model again in the next round, so the current interface
        // is cleared first.
        pages_->ResetUI();
    }
    // The direction belongs to the whole application and would otherwise carry over into later
    // tests in this process.
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

} // namespace
