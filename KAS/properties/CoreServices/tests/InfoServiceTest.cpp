// The information service: its parameters and request frame in process, and its refresh, data answers and
// report against an emulated printer read directly, with the host's configuration and resources of the test.
#include "TestPaths.h"
#include "Info01ServiceManager.h"
#include "PrinterTestSupport.h"
#include "ServiceExchange.h"
#include "TestLogger.h"

#include "IAppConfigManager.h"
#include "properties/Include/IResourceManager.h"
#include "properties/Include/ITransversalServicesProvider.h"

#include "WaitUntil.h"

#include "platform/MachineRoot.h"
#include "platform/Registry.h"
#include "platform/Security.h"
#include "platform/SystemInfo.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstdlib>

using namespace coreservices;
using coreservicestest::Exchange;
using coreservicestest::Execute;
using coreservicestest::FunctionText;

namespace {

// Exercises the information service in two fixtures, one without a printer and one with an
// emulated printer. Both hand the service a context of test logger, configuration and resources,
// and two parallel lists of parameter names and values. Requests carry a method number: 3 comes
// with a function text, 13 changes the printer and 16 subscribes to notifications. Printer data is
// answered only after a refresh of its group, as one Base64 text of items split by separators. The
// program folder comes from an environment variable, which the whole process shares and which is
// therefore unset after each test.
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KyvTestSuite_is1";

// The host's configuration: the program folder and data-file values of the test.
class TestConfig : public IAppConfigManager {
public:
    bool Initialize() override { return true; }
    QString GetAppDirPath() override { return appDir; }
    QString GetProcessId() override { return "1"; }
    // A key that was not set reads as an empty string, which is how a test leaves out a setting
    // such as Driver_FileName_1.
    QString GetConfigValue(const QString& key) override { return values.value(key); }
    void SetConfigValue(const QString& key, const QString& value) override { values[key] = value; }
    QString GetParamValue(const QString&) override { return QString(); }
    void SetParamValue(const QString&, const QString&) override {}
    void ReadLanguage() override {}
    void SaveLanguage() override {}

    QString appDir;
    QMap<QString, QString> values;
};

// Every text identifier reads as "<identifier>".
class TestResources : public IResourceManager {
public:
    bool Initialize() override { return true; }
    // Wrapping the identifier lets a test see which text was looked up: ID_textID1 comes back in
    // angle brackets. Kinds other than kText give an empty string.
    QString GetResource(int kind, const QString& identifier) override {
        return kind == kText ? "<" + identifier + ">" : QString();
    }
    bool SetLanguage(const QString&) override { return true; }
    QString GetLanguage() override { return "en"; }
    bool IsRightToLeft() override { return false; }
};

// Hands out pointers to its own members, so it must outlive the managers that use them. It has no
// helpers: registering fails and a lookup gives null.
class InfoContext : public ITransversalServicesProvider {
public:
    bool Initialize() override { return true; }
    bool RegisterHelper(const QString&, void*) override { return false; }
    bool UnregisterHelper(const QString&) override { return false; }
    void* GetHelper(const QString&) override { return nullptr; }
    quillonUI1::ILogger* GetLogger() override { return &logger; }
    IAppConfigManager* GetAppConfigManager() override { return &config; }
    IResourceManager* GetResourceManager() override { return &resources; }

    coreservicestest::TestLogger logger;
    TestConfig config;
    TestResources resources;
};

// The services file's parameters of the information service.
QStringList InfoNames() {
    // These four names must stay first, since InfoValues gives them literal values by position and
    // derives the rest from the names. With the loops below the list has 81 names: 4 + 50 + 17 + 2
    // + 4 + 1 + 3.
    QStringList names{"isInSupervisedMode", "ConnectorsDescription", "SelectReaderDescription",
                      "UIRibbonModeSettingKey"};
    for (int i = 1; i <= 50; ++i)
        names << QString("printerIdtTextID%1").arg(i);
    for (int i = 1; i <= 17; ++i)
        names << QString("ribbonTextID%1").arg(i);
    names << "optionTextID1"
          << "optionTextID2";
    for (int i = 1; i <= 4; ++i)
        names << QString("appTextID%1").arg(i);
    names << "textID1";
    for (int i = 1; i <= 3; ++i)
        names << QString("cleaningTextID%1").arg(i);
    return names;
}
// Builds the values parallel to InfoNames, so that values[i] belongs to names[i]. The supervised
// argument becomes the value of isInSupervisedMode.
QStringList InfoValues(const QString& supervised = "false") {
    QStringList values{supervised, "PRN,R", "PRN", "UIRibbonMode"};
    const QStringList names = InfoNames();
    // Starts behind the four literals: names[4] is printerIdtTextID1 and gets the value
    // ID_printerIdtTextID1.
    for (int i = 4; i < names.size(); ++i) {
        values << "ID_" + names[i];
    }
    return values;
}

// Takes the Base64 layer of the service's own answer off the first parameter; Parameters has
// already removed that of the message. A missing or empty parameter decodes to an empty string.
QString Decoded(const Exchange& exchange) {
    return QString::fromUtf8(QByteArray::fromBase64(exchange.Parameters().value(0).toLatin1()));
}

// An inner manager that records what it is given and answers with a text of its own.
class InnerManager : public IServiceManager {
public:
    explicit InnerManager(bool answers) : answers_(answers) {}
    bool Initialize() override { return true; }
    // Fills the answer even when it returns false, so a test can tell that the outer manager
    // passes on both the text and the result.
    bool ExecuteRequest(const QString& body, const QStringList&, const QStringList&, QString& answer) override {
        received.append(body);
        answer = "inner answer";
        return answers_;
    }
    void OnNotification(QString, int, QStringList) override {}

    QStringList received;

private:
    bool answers_;
};

// Fixture for the service without a printer. Members are constructed before SetUp runs, so the
// temporary machine root already exists when PrepareMachineRoot is called.
class InfoServiceFrame : public ::testing::Test {
protected:
    // The host's program folder is build/bin, whose programs carry the build's version.
    void SetUp() override {
        ASSERT_TRUE(platform::PrepareMachineRoot());
        ::setenv(platform::kProgramDirVariable, kyvtest::BinDir().c_str(), 1);
        context_.config.appDir = QString::fromStdString(kyvtest::BinDir()) + "/";
    }
    // The variable would otherwise carry over into later tests of the same process, also when a
    // test has pointed it elsewhere.
    void TearDown() override { ::unsetenv(platform::kProgramDirVariable); }
    kyvtest::TempMachineRoot root_;
    InfoContext context_;
};

// Each row builds a manager from the full lists less at most one parameter. The rows show that
// printerIdtTextID49 may be missing, that the connectors and the ribbon-mode key are needed only
// in supervised mode, and that True with a capital does not count as supervised.
TEST_F(InfoServiceFrame, InitializeChecksTheRequiredParameters) {
    const QStringList names = InfoNames();
    const struct {
        const char* what;
        QString drop; // parameter removed
        QString supervised;
        bool passes;
    } cases[] = {
        {"all given", "", "false", true},
        {"no printerIdtTextID49", "printerIdtTextID49", "false", true},
        {"no printerIdtTextID1", "printerIdtTextID1", "false", false},
        {"no ribbonTextID17", "ribbonTextID17", "false", false},
        {"no optionTextID2", "optionTextID2", "false", false},
        {"no appTextID4", "appTextID4", "false", false},
        {"no textID1", "textID1", "false", false},
        {"no cleaningTextID3", "cleaningTextID3", "false", false},
        {"no ribbon-mode key, not supervised", "UIRibbonModeSettingKey", "false", true},
        {"no ribbon-mode key, supervised", "UIRibbonModeSettingKey", "true", false},
        {"no connectors, supervised", "ConnectorsDescription", "true", false},
        {"no connectors, \"True\" is not supervised", "ConnectorsDescription", "True", true},
        {"supervised, all given", "", "true", true},
    };
    for (const auto& c : cases) {
        QStringList n = names, v = InfoValues(c.supervised);
        // An empty drop matches no name, so indexOf gives -1 and the lists stay whole. Otherwise
        // the name and the value go at the same index, which keeps the later pairs aligned.
        const int at = n.indexOf(c.drop);
        if (at >= 0) {
            n.removeAt(at);
            v.removeAt(at);
        }
        Info01ServiceManager manager(&context_, n, v, nullptr);
        EXPECT_EQ(manager.Initialize(), c.passes) << c.what;
        EXPECT_EQ(manager.IsInitialized(), c.passes) << c.what;
    }
    // Names keep their case; the first of a twice-given name counts.
    QStringList n = names, v = InfoValues();
    n[n.indexOf("textID1")] = "TextID1";
    EXPECT_FALSE(Info01ServiceManager(&context_, n, v, nullptr).Initialize());
    n = names;
    n.prepend("textID1");
    // The empty value in front wins over the filled one behind it, so Initialize fails: this
    // required parameter must have a text as well as a name.
    v.prepend("");
    EXPECT_FALSE(Info01ServiceManager(&context_, n, v, nullptr).Initialize());

    Info01ServiceManager manager(&context_, names, InfoValues(), nullptr);
    ASSERT_TRUE(manager.Initialize());
    const size_t lines = context_.logger.Count("[Info01ServiceManager] [Initialize]");
    EXPECT_TRUE(manager.Initialize());
    EXPECT_EQ(context_.logger.Count("[Info01ServiceManager] [Initialize]"), lines + 1);
    // Initialize built the system texts: no printer, so no driver entries.
    EXPECT_TRUE(manager.SoftwareVersions().startsWith(";#SEP3#;")) << manager.SoftwareVersions().toStdString();
    EXPECT_FALSE(manager.SoftwareVersions().contains("Driver version "));
    EXPECT_EQ(manager.DisplayText(48), "Microsoft Windows 10 Professional (build 19045), 64-bit");
    EXPECT_EQ(manager.DisplayText(49), QString::fromStdString(platform::MachineName()).left(15));

    QSignalSpy spy(&manager, &IServiceManager::SignalNotification);
    manager.OnNotification("Info01", 1, {"a", "b"});
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][0].toString(), "Info01");
    EXPECT_EQ(spy[0][1].toInt(), 1);
    EXPECT_EQ(spy[0][2].toStringList(), (QStringList{"a", "b"}));

    int code = -1;
    QStringList pn, pv;
    // The text splits at #SEP1#: 3000 follows #FCT#, then come the pairs printerName with P1 and
    // groupIDList with 1;#SEP3#;2. #SEP3# is left inside the value, so the parser does not divide
    // the group list.
    Info01ServiceManager::ParseFunctionRequest(
        ";#FCT#;3000;#SEP1#;printerName;#SEP2#;P1;#SEP1#;groupIDList;#SEP2#;1;#SEP3#;2", code, pn, pv);
    EXPECT_EQ(code, 3000);
    EXPECT_EQ(pn, (QStringList{"printerName", "groupIDList"}));
    EXPECT_EQ(pv, (QStringList{"P1", "1;#SEP3#;2"}));
    // code, pn and pv still hold the first result; an empty text must reset the code to 0 and
    // clear the names.
    Info01ServiceManager::ParseFunctionRequest("", code, pn, pv);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(pn.isEmpty());
}

// A request that cannot be taken up at all, because the manager is not initialized or the text is
// not XML, leaves the answer as it was. A readable request that is refused gets an answer of type
// 3 with one empty parameter.
TEST_F(InfoServiceFrame, RequestShapes) {
    Info01ServiceManager manager(&context_, InfoNames(), InfoValues(), nullptr);
    QString untouched = "before";
    EXPECT_FALSE(manager.ExecuteRequest("<Behavior:Body/>", {}, {}, untouched));
    EXPECT_EQ(untouched, "before");
    ASSERT_TRUE(manager.Initialize());
    EXPECT_FALSE(manager.ExecuteRequest("not xml", {}, {}, untouched));
    EXPECT_EQ(untouched, "before");

    Exchange subscription = Execute(manager, {"NotificationType"}, {"1"}, 16, {});
    EXPECT_TRUE(subscription.handled);
    EXPECT_EQ(subscription.Type(), 2);
    EXPECT_TRUE(subscription.Parameters().isEmpty());
    EXPECT_TRUE(context_.logger.Has("[DEBUG  ] [Info01ServiceManager] [ExecuteRequest] [Info01NtfBehavior] "
                                    "[StdServiceType2Ntf1] {Info01ServiceManager::ExecuteRequest}"));
    // Each row departs from an accepted request in one point: the header, the method number, the
    // function code, the parameters or pairs given, or data that no refresh has read. In the last
    // row group 4 could be answered alone, but the unread group 1 makes the whole request fail.
    const struct {
        const char* what;
        QStringList keys, values;
        int method;
        QStringList parameters;
    } refused[] = {
        {"notification 2", {"NotificationType"}, {"2"}, 16, {}},
        {"second header key", {"NotificationType", "SettingKey"}, {"1", "x"}, 16, {}},
        {"method 5", {}, {}, 5, {}},
        {"two parameters", {}, {}, 3, {FunctionText(3002, {"groupIDList", "4"}), "x"}},
        {"code 3004", {}, {}, 3, {FunctionText(3004)}},
        {"report with a pair", {}, {}, 3, {FunctionText(3001, {"a", "b"})}},
        {"data without its pair", {}, {}, 3, {FunctionText(3002)}},
        {"refresh without the printer", {}, {}, 3, {FunctionText(3000, {"groupIDList", "4"})}},
        {"option with two pairs", {}, {}, 3, {FunctionText(3003, {"printerName", "P", "x", "y"})}},
        {"ribbon data before any refresh", {}, {}, 3, {FunctionText(3002, {"groupIDList", "1"})}},
        {"ribbon and application before any refresh", {}, {}, 3, {FunctionText(3002, {"groupIDList", "4;#SEP3#;1"})}},
    };
    for (const auto& r : refused) {
        Exchange exchange = Execute(manager, r.keys, r.values, r.method, r.parameters);
        EXPECT_FALSE(exchange.handled) << r.what;
        EXPECT_EQ(exchange.Type(), 3) << r.what;
        EXPECT_EQ(exchange.Parameters(), QStringList{""}) << r.what;
    }

    // The application group needs no refresh; "0", "9" and empty parts add nothing.
    Exchange application = Execute(manager, {}, {}, 3, {FunctionText(3002, {"groupIDList", "4"})});
    ASSERT_TRUE(application.handled);
    // Items are split by #SEP1#, and each carries its group and number, then #SEP2#, then the
    // text. The text of 4_1 begins with #SEP3#, as the software versions do.
    const QStringList items = Decoded(application).split(";#SEP1#;");
    ASSERT_EQ(items.size(), 3);
    EXPECT_TRUE(items[0].startsWith("4_1;#SEP2#;;#SEP3#;"));
    EXPECT_EQ(items[2], "4_3;#SEP2#;" + QString::fromStdString(platform::MachineName()).left(15));
    // The list splits into 0, 9 and an empty part. The request still succeeds, with an empty text.
    Exchange nothing = Execute(manager, {}, {}, 3, {FunctionText(3002, {"groupIDList", "0;#SEP3#;9;#SEP3#;"})});
    EXPECT_TRUE(nothing.handled);
    EXPECT_EQ(nothing.Parameters(), QStringList{""});
}

TEST_F(InfoServiceFrame, SuccessfulRequestsRunAgainInTheInnerManager) {
    for (bool answers : {true, false}) {
        auto* inner = new InnerManager(answers);
        Info01ServiceManager manager(&context_, InfoNames(), InfoValues(), inner);
        ASSERT_TRUE(manager.Initialize());
        QString answer;
        const BehaviorBodyMsg request(BehaviorBodyMsg::kRequest, 3,
                                      new QStringList{FunctionText(3002, {"groupIDList", "4"})});
        const QString body = "  " + serialization::WriteBodyText(request) + "\n";
        // The outer manager can answer this request itself in both rounds, yet the result and the
        // text that come back are those of the inner manager.
        EXPECT_EQ(manager.ExecuteRequest(body, {}, {}, answer), answers);
        EXPECT_EQ(answer, "inner answer");
        ASSERT_EQ(inner->received.size(), 1);
        EXPECT_EQ(inner->received[0], body.trimmed());
        // A failed request is not passed on.
        EXPECT_FALSE(Execute(manager, {}, {}, 3, {FunctionText(3004)}).handled);
        EXPECT_EQ(inner->received.size(), 1);
    }
}

TEST_F(InfoServiceFrame, SoftwareVersionsInOrder) {
    const std::string version = platform::BuildVersionText();
    // Driver entries are numbered from 1 to NbDriver. Type 1 stands at index 2 and 3, and index 3
    // has no Driver_LMFileName, so the Language Monitor entry checked below can come only from
    // index 2, the first match.
    context_.config.values = {{"SetupRegPath", kUninstallKey},
                              {"NbDriver", "3"},
                              {"Driver_TypeID_1", "7"},
                              {"Driver_TypeID_2", "1"},
                              {"Driver_RelPath_2", ""},
                              {"Driver_FileName_2", "KyvMcl.dll"},
                              {"Driver_LMFileName_2", "portmem.dll"},
                              {"Driver_TypeID_3", "1"},
                              {"Driver_FileName_3", "KyvBase.dll"}};
    namespace reg = platform::registry;
    ASSERT_EQ(reg::SetString(reg::Root::LocalMachine, kUninstallKey, "DisplayVersion", "4.2.1"), 0u);
    ASSERT_EQ(reg::SetString(reg::Root::LocalMachine, kUninstallKey, "Inno Setup: App Path", kyvtest::BinDir() + "/"),
              0u);

    Info01ServiceManager manager(&context_, InfoNames(), InfoValues("true"), nullptr);
    ASSERT_TRUE(manager.Initialize());
    // A printer of driver type 1: its driver and monitor come from the first index of that type.
    const QString ribbons = QString::fromStdString(kyvtest::TestPath("KYV_SAMPLE_MODEL_DIR"));
    context_.config.appDir = "";
    // Method 13 takes the printer's name, its model folder, a text left empty here, the driver
    // type and the ribbon list file.
    Exchange changed = Execute(manager, {}, {}, 13, {"Some Printer", ribbons, "", "1", "ribbon_list.xml"});
    ASSERT_TRUE(changed.handled);
    const QString v = QString::fromStdString(version);
    QStringList expected{"Setup 4.2.1", "Quillon Service version " + v};
    // Programs of the suite that this build lays in build/bin count; the others are left out.
    QStringList entries = manager.SoftwareVersions().split(";#SEP3#;");
    // The list starts with a separator, so the split yields an empty first entry, which is removed
    // before the labels are read.
    ASSERT_TRUE(entries.size() > 1 && entries[0].isEmpty()) << manager.SoftwareVersions().toStdString();
    entries.removeFirst();
    QStringList labels;
    for (const QString& entry : entries) {
        EXPECT_TRUE(entry.endsWith(" " + v) || entry == "Setup 4.2.1") << entry.toStdString();
        // Cuts at the last blank, since labels hold blanks themselves: Setup 4.2.1 gives Setup,
        // and Driver version with its number gives Driver version.
        labels << entry.left(entry.lastIndexOf(' '));
    }
    const QStringList order{"Setup",
                            "Quillon Service version",
                            "Tarn version",
                            "Quillon User Interface version",
                            "Printer Desk version",
                            "Driver version",
                            "Language Monitor version",
                            "User Interface version",
                            "PortMem version",
                            "KyvBase version",
                            "KyvMcl version",
                            "KyvSetting version"};
    int last = -1;
    for (const QString& label : labels) {
        // Each position must exceed the one before. An unknown label gives -1 and a repeated one
        // the same position, so both fail as well as a wrong order, while left-out programs only
        // leave gaps.
        const int at = order.indexOf(label);
        EXPECT_GT(at, last) << label.toStdString();
        last = at;
    }
    EXPECT_TRUE(labels.contains("Driver version"));
    EXPECT_TRUE(labels.contains("Language Monitor version"));
    EXPECT_TRUE(labels.contains("Quillon Service version"));
    EXPECT_TRUE(labels.contains("KyvSetting version"));

    // Not supervised: no centre programs; no printer: no driver.
    Info01ServiceManager local(&context_, InfoNames(), InfoValues(), nullptr);
    ASSERT_TRUE(local.Initialize());
    EXPECT_FALSE(local.SoftwareVersions().contains("Quillon Service version"));
    EXPECT_FALSE(local.SoftwareVersions().contains("Driver version"));
    // Nothing found at all: empty, not a lone separator.
    ::setenv(platform::kProgramDirVariable, "/nonexistent", 1);
    // Without SetupRegPath the Setup entry goes too, and the folder just set has no programs to
    // list.
    context_.config.values.clear();
    Info01ServiceManager bare(&context_, InfoNames(), InfoValues(), nullptr);
    ASSERT_TRUE(bare.Initialize());
    EXPECT_EQ(bare.SoftwareVersions(), "");
}

// Fixture for the service with an emulated printer behind it. The manager is initialized but has
// no printer until a test calls ChangePrinter.
class InfoServicePrinter : public coreservicestest::EmulatedPrinterTest {
protected:
    void SetUp() override {
        StartPrinter("Info Duvo", false);
        ::setenv(platform::kProgramDirVariable, kyvtest::BinDir().c_str(), 1);
        context_.config.appDir = "";
        manager_ = std::make_unique<Info01ServiceManager>(&context_, InfoNames(), InfoValues(), nullptr);
        ASSERT_TRUE(manager_->Initialize());
    }
    // Sends one function of method 3: 3000 refreshes groups, 3001 gives the report, 3002 reads
    // groups and 3003 queries the options.
    Exchange Function(int code, const QStringList& pairs) {
        return Execute(*manager_, {}, {}, 3, {FunctionText(code, pairs)});
    }
    Exchange ChangePrinter() {
        return Execute(
            *manager_, {}, {}, 13,
            {Name(), QString::fromStdString(kyvtest::TestPath("KYV_SAMPLE_MODEL_DIR")), "", "1", "ribbon_list.xml"});
    }
    void TearDown() override { ::unsetenv(platform::kProgramDirVariable); }
    static QStringList Items(const Exchange& exchange) { return Decoded(exchange).split(";#SEP1#;"); }

    // Declared before the manager, so it is destroyed after it; the manager is given a pointer to
    // this context.
    InfoContext context_;
    std::unique_ptr<Info01ServiceManager> manager_;
};

TEST_F(InfoServicePrinter, ChangePrinterRefreshAndData) {
    QSignalSpy spy(manager_.get(), &IServiceManager::SignalNotification);
    ASSERT_TRUE(ChangePrinter().handled);
    EXPECT_EQ(manager_->DisplayText(0), Name());
    // Not supervised: nothing to show until a refresh.
    EXPECT_FALSE(Function(3002, {"groupIDList", "1"}).handled);
    EXPECT_FALSE(Function(3002, {"groupIDList", "2"}).handled);

    // Group 2 given twice is read twice, as the two log lines show, and the notification lists it
    // twice as well; repeats are not merged.
    Exchange refreshed = Function(3000, {"printerName", Name(), "groupIDList", "2;#SEP3#;2"});
    EXPECT_TRUE(refreshed.handled);
    EXPECT_EQ(refreshed.Parameters(), QStringList{""});
    EXPECT_EQ(context_.logger.Count("[M_REFRESH] [GI_IDENTITY]"), 2u);
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][0].toString(), "Info01");
    EXPECT_EQ(spy[0][1].toInt(), 1);
    EXPECT_EQ(spy[0][2].toStringList(), (QStringList{"2", "2"}));

    Exchange identity = Function(3002, {"groupIDList", "2"});
    ASSERT_TRUE(identity.handled);
    // The answer is well-formed XML whose one value decodes twice (the message layer's Base64, then the
    // answer's own) to the items.
    EXPECT_TRUE(coreservicestest::RunTool("xmllint", {"--noout", "-"}, identity.text.toUtf8()));
    // Captures the value as it stands in the XML, so that the base64 tool decodes both layers
    // without the code that Decoded relies on.
    const QRegularExpressionMatch value =
        QRegularExpression("<parametersList[^>]*>\\s*<item[^>]*>([^<]*)</item>").match(identity.text);
    ASSERT_TRUE(value.hasMatch()) << identity.text.toStdString();
    QByteArray once, twice;
    ASSERT_TRUE(coreservicestest::RunTool("base64", {"-d"}, value.captured(1).toLatin1(), &once));
    ASSERT_TRUE(coreservicestest::RunTool("base64", {"-d"}, once, &twice));
    EXPECT_EQ(QString::fromUtf8(twice), Decoded(identity));
    const QStringList items = Items(identity);
    ASSERT_EQ(items.size(), 37);
    // Items come in number order, with 2_n at index n - 1. An empty value such as that of 2_1
    // still takes its place, so the later positions do not shift.
    for (int n = 1; n <= 37; ++n) {
        EXPECT_TRUE(items[n - 1].startsWith(QString("2_%1;#SEP2#;").arg(n))) << items[n - 1].toStdString();
    }
    EXPECT_EQ(items[0], "2_1;#SEP2#;");
    EXPECT_EQ(items[9], "2_10;#SEP2#;F1301");
    EXPECT_EQ(items[20], "2_21;#SEP2#;" + Name());

    ASSERT_TRUE(Function(3000, {"printerName", Name(), "groupIDList", "1;#SEP3#;3;#SEP3#;5;#SEP3#;7"}).handled);
    EXPECT_EQ(spy.last()[2].toStringList(), (QStringList{"1", "3", "5", "7"}));
    const QStringList ribbon = Items(Function(3002, {"groupIDList", "1"}));
    ASSERT_EQ(ribbon.size(), 11);
    // The value is the character with code 1, not the digit.
    EXPECT_EQ(ribbon[0], QString("1_1;#SEP2#;") + QChar(1));
    EXPECT_EQ(ribbon[8], "1_9;#SEP2#;87 %");
    const QStringList options = Items(Function(3002, {"groupIDList", "3"}));
    EXPECT_EQ(options.size(), 30);
    // Group 4 gives three items, as the request tests show, so five of the eight belong to group
    // 5.
    const QStringList cleaning = Items(Function(3002, {"groupIDList", "5;#SEP3#;4"}));
    EXPECT_EQ(cleaning.size(), 8);

    // The option query refreshes and answers the ten flags.
    Exchange option = Function(3003, {"printerName", Name()});
    ASSERT_TRUE(option.handled);
    const QStringList flags = Items(option);
    ASSERT_EQ(flags.size(), 10);
    EXPECT_TRUE(flags[0].startsWith("1;#SEP2#;"));
    EXPECT_TRUE(flags[9].startsWith("10;#SEP2#;"));
    EXPECT_FALSE(Function(3003, {"printerName", "No Such Printer"}).handled);
}

TEST_F(InfoServicePrinter, AChangeThatLoadsNothingKeepsTheInformationRead) {
    ASSERT_TRUE(ChangePrinter().handled);
    ASSERT_TRUE(Function(3000, {"printerName", Name(), "groupIDList", "1;#SEP3#;2;#SEP3#;3;#SEP3#;5"}).handled);
    const QString identity = Decoded(Function(3002, {"groupIDList", "2"}));
    ASSERT_FALSE(identity.isEmpty());
    // A missing ribbon list fails and four values release the printer: both forget the printer and its model
    // files, but the information read so far is still answered, every group as it was.
    const QStringList missingList = {"Other", QString::fromStdString(kyvtest::TestPath("KYV_SAMPLE_MODEL_DIR")), "",
                                     "1", "none.xml"};
    // The result differs between the two rows although their effect on the data is the same: a
    // missing list is an error, while four values are a valid release.
    struct Case {
        const char* what;
        QStringList values;
        bool handled;
    } cases[] = {{"a missing ribbon list", missingList, false}, {"four values", {"a", "b", "c", "d"}, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(Execute(*manager_, {}, {}, 13, c.values).handled, c.handled) << c.what;
        EXPECT_EQ(manager_->DisplayText(0), "") << c.what;
        for (const char* group : {"1", "2", "3", "5"}) {
            EXPECT_TRUE(Function(3002, {"groupIDList", group}).handled) << c.what << " " << group;
        }
        // The same record, but for the printer's name, which went with the printer.
        QString kept = identity;
        // Empties the value of item 2_21 in the expected text and leaves the other 36 items as
        // they were.
        kept.replace("2_21;#SEP2#;" + Name(), "2_21;#SEP2#;");
        EXPECT_EQ(Decoded(Function(3002, {"groupIDList", "2"})).toStdString(), kept.toStdString()) << c.what;
    }
    // A change that loads its list starts the printer afresh: nothing until a refresh.
    ASSERT_TRUE(ChangePrinter().handled);
    EXPECT_FALSE(Function(3002, {"groupIDList", "2"}).handled);
}

TEST_F(InfoServicePrinter, PrinterValuesLoseTheAnswerSeparators) {
    // Kept as it is, this reply would end its item and add a false 2_99 item, making 38. With each
    // separator removed, HOST, 2_99 and X join to HOST2_99X and the count stays 37.
    ASSERT_TRUE(printer_->Control().SetReply("Rehn", "HOST;#SEP1#;2_99;#SEP2#;X"));
    ASSERT_TRUE(ChangePrinter().handled);
    ASSERT_TRUE(Function(3000, {"printerName", Name(), "groupIDList", "2"}).handled);
    const QStringList items = Items(Function(3002, {"groupIDList", "2"}));
    ASSERT_EQ(items.size(), 37);
    EXPECT_EQ(manager_->DisplayText(22), "HOST2_99X");
}

TEST_F(InfoServicePrinter, ReportMatchesTheGoldenFile) {
    // The printer reports the address the emulator listens on as its own, so the echo reaches it.
    ASSERT_TRUE(ChangePrinter().handled);
    ASSERT_TRUE(Function(3000, {"printerName", Name(), "groupIDList", "1;#SEP3#;2;#SEP3#;3;#SEP3#;5"}).handled);
    // A program folder of a known set of the suite's files, so that the list does not follow the build.
    QTemporaryDir programs;
    ASSERT_TRUE(programs.isValid());
    for (const char* file : {"DKyvUIP", "libportmem.so", "libKyvMcl.so"}) {
        QFile(programs.filePath(file)).open(QIODevice::WriteOnly);
    }
    ::setenv(platform::kProgramDirVariable, programs.path().toUtf8().constData(), 1);
    // Initialize built the system texts from the build's program folder, so group 4 is refreshed
    // to take up the new folder before the report is made.
    ASSERT_TRUE(Function(3000, {"printerName", Name(), "groupIDList", "4"}).handled);
    Exchange report = Function(3001, {});
    ASSERT_TRUE(report.handled);
    // Twice Base64: the message layer's and the answer's own.
    QString text = Decoded(report);
    // What differs from machine to machine: the computer name, the build's versions, the printer's name.
    text.replace(QString::fromStdString(platform::MachineName()).left(15), "@COMPUTER@");
    text.replace(QString::fromStdString(platform::BuildVersionText()), "@VERSION@");
    text.replace(Name(), "@PRINTER@");
    text.replace(QString::fromStdString(printer_->Address().substr(0, printer_->Address().find(':'))), "@ADDRESS@");
    QFile golden(QString::fromStdString(kyvtest::TestPath("GOLDEN_DIR")) + "/info_report.txt");
    // With KYV_WRITE_GOLDEN set, the run writes the file first and then compares with what it has
    // just written, so the comparison tells nothing about the report; look at the changes in the
    // file itself.
    if (std::getenv("KYV_WRITE_GOLDEN") != nullptr) {
        ASSERT_TRUE(golden.open(QIODevice::WriteOnly));
        golden.write(text.toUtf8());
        golden.close();
    }
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(text.toStdString(), QString::fromUtf8(golden.readAll()).toStdString());
    EXPECT_FALSE(text.contains('\r'));
    // Label and value are both text identifiers, shown in brackets by the test resources: textID1
    // is the value when the echo answers.
    EXPECT_TRUE(text.contains("<ID_printerIdtTextID27>: <ID_textID1>\n"));

    // A silent echo (a "ping" that never answers, first on the path) leaves the ping line empty.
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    QFile fake(bin.filePath("ping"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("#!/bin/sh\nexit 1\n");
    // Closing writes the script out and ends write access, which must happen before it can be run
    // as a program.
    fake.close();
    fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Copied into a string before setenv, which may invalidate the pointer from getenv. An unset
    // PATH becomes empty, since a string cannot be built from null.
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.path().toStdString() + ":" + path).c_str(), 1);
    // The report sends its echo anew on each call, so no refresh is needed for the fake ping to
    // take effect.
    const QString silent = Decoded(Function(3001, {}));
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_TRUE(silent.contains("<ID_printerIdtTextID27>: \n")) << silent.toStdString();

    // An address that reads as an option never reaches the command line.
    ASSERT_TRUE(printer_->Control().SetReply("Rip", "-f"));
    // The changed address reaches the service by this refresh of group 2. The ping line then stays
    // empty although the fake ping is no longer on the path.
    ASSERT_TRUE(Function(3000, {"printerName", Name(), "groupIDList", "2"}).handled);
    EXPECT_TRUE(Decoded(Function(3001, {})).contains("<ID_printerIdtTextID27>: \n"));
}

} // namespace
