// The single-setting service of build/bin's plug-in in the host's own context, over the direct printer link
// ("kyvsdk") to an emulated spooler printer of a private root: printer change, setting requests, apply,
// profiles, synchronisation and re-reading, with the settings library's card model beside the program.
#include "AppConfigManager.h"
#include "IServiceManagerFactory.h"
#include "PrinterTestSupport.h"
#include "TestSupport.h"
#include "ResourceManager.h"
#include "ServiceExchange.h"
#include "PrinterUserRightHelperManager.h"
#include "SingleSettingRules01ServiceManager.h"
#include "SingleSettingServiceManager.h"
#include "TestLogger.h"
#include "TransversalServicesProvider.h"

#include "printerdata/FactoryPrinterDataGroupManager.h"
#include "printerdata/IPrinterDataGroupManager.h"
#include "printerdata/IPrinterDataManager.h"
#include "printerdata/PrinterDataConstants.h"

#include "platform/MachineRoot.h"
#include "platform/PrinterApi.h"
#include "platform/Registry.h"
#include "platform/WinError.h"

#include <QDir>
#include <QFile>
#include <QPluginLoader>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

using namespace coreservicestest;

namespace {

const QStringList kCardKeys = {"Duplex",   "GDuplexType", "IBrightness", "IComment",  "IContrast",
                               "IDisabled", "INoDefault", "IOverlay",    "Orientation", "PNoQuery",
                               "PStandby", "PaperSize",   "Resolution",  "UILanguage", "UIRibbonMode"};

class SingleSettingPrinter : public EmulatedPrinterTest {
protected:
    void SetUp() override {
        StartPrinter("Setting Duvo", false);
        program_ = QString::fromStdString(root_.Path() + "/program");
        ::setenv(platform::kProgramDirVariable, program_.toUtf8().constData(), 1);
        const QString model = program_ + "/Models/CardModel";
        ASSERT_TRUE(QDir().mkpath(model));
        for (const char* file : {"settings.xml", "formats.xml", "registry_map.xml"}) {
            ASSERT_TRUE(QFile::copy(QString(KYVSETTING_MODELS) + "/CardModel/" + file, model + "/" + file));
        }
        ASSERT_TRUE(QFile::copy(RIBBON_LIST, model + "/ribbons.xml"));
        std::ofstream(program_.toStdString() + "/DKyvUIP.dat")
            << "<?xml version=\"1.0\"?>\n<Config>\n  <Data name=\"NbDriver\"><Value>0</Value></Data>\n</Config>\n";
        ASSERT_TRUE(config_.Initialize());
        // The texts of the supervised-ribbon report, in the host's data-file format.
        WriteDataFile("texts_en.xml", {{"IDS_RIBBON_1", "Ribbon"}, {"IDS_RIBBON_2", "unknown"},
                                       {"IDS_RANGE_COLOR", "Colour"}, {"IDS_RIBBON_YMCKO", "YMCKO"},
                                       {"IDS_RANGE_MONO", "Monochrome"}, {"IDS_RIBBON_K", "Black"},
                                       {"IDS_RIBBON_YMCKOK", "YMCKOK"}});
        WriteDataFile("images.xml", {});
        WriteDataFile("values_en.xml", {});
        resources_ = std::make_unique<ResourceManager>(&logger_, program_ + "/", program_ + "/images.xml",
                                                       program_ + "/texts_%1.xml", program_ + "/values_%1.xml",
                                                       "en", "en", QStringList{});
        ASSERT_TRUE(resources_->Initialize());
        context_ = std::make_unique<TransversalServicesProvider>(&logger_, &config_, resources_.get());
        ASSERT_TRUE(context_->Initialize());

        loader_.setFileName(QString::fromStdString(kyvtest::BinDir() + "/libCoreServices.so"));
        ASSERT_TRUE(loader_.load()) << loader_.errorString().toStdString();
        manager_ = Make(SingleSettingValues());
        ASSERT_NE(manager_, nullptr);
        ASSERT_TRUE(manager_->Initialize());
    }
    std::unique_ptr<IServiceManager> Make(const QStringList& values) {
        auto* factory = qobject_cast<IServiceManagerFactory*>(loader_.instance());
        return std::unique_ptr<IServiceManager>(
            factory->create(context_.get(), "SingleSetting", "SvcSingleSetting", SingleSettingNames(), values));
    }
    void WriteDataFile(const QString& name, const std::vector<std::pair<QString, QString>>& entries) {
        QString text = "<?xml version=\"1.0\"?>\n<Config>\n";
        for (const auto& entry : entries) {
            text += "  <Data name=\"" + entry.first + "\"><Value>" + entry.second + "</Value></Data>\n";
        }
        QFile file(program_ + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((text + "</Config>\n").toUtf8());
    }
    void TearDown() override {
        manager_.reset();
        context_.reset();
        resources_.reset();
        loader_.unload();
        ::unsetenv(platform::kProgramDirVariable);
    }

    Exchange ChangePrinter(const QString& ribbons = "ribbons.xml") {
        return Execute(*manager_, {}, {}, coreservices::M_CHANGEPRINTER, {Name(), "Models\\", "CardModel", ribbons});
    }
    Exchange Setting(const QString& key, int method, const QStringList& parameters = {}) {
        return Execute(*manager_, {"SettingKey"}, {key}, method, parameters);
    }
    Exchange Function(int code, const QStringList& namesAndValues = {}) {
        return Execute(*manager_, {}, {}, coreservices::M_SETVALUE, {FunctionText(code, namesAndValues)});
    }
    QString Value(const QString& key) { return Setting(key, coreservices::M_GETVALUE).Parameters().value(0); }

    // The spooler's "QLSettings" list of the printer: name, value, name, value ...
    QStringList DriverList(const char* list = "QLSettings") {
        platform::PRINTER_DEFAULTSA defaults = {nullptr, nullptr, platform::PRINTER_ACCESS_USE};
        platform::PrinterHandle handle = nullptr;
        QStringList entries;
        if (!platform::OpenPrinterA(Name().toUtf8().constData(), &handle, &defaults)) {
            return entries;
        }
        uint32_t type = 0;
        uint32_t needed = 0;
        platform::GetPrinterDataExA(handle, "DsUser", list, &type, nullptr, 0, &needed);
        std::vector<uint8_t> data(needed);
        if (needed > 0 && platform::GetPrinterDataExA(handle, "DsUser", list, &type, data.data(), needed, &needed) ==
                              platform::kErrorSuccess) {
            QByteArray bytes(reinterpret_cast<const char*>(data.data()), static_cast<int>(needed));
            for (const QByteArray& part : bytes.split('\0')) {
                if (!part.isEmpty()) {
                    entries.append(QString::fromUtf8(part));
                }
            }
        }
        platform::ClosePrinter(handle);
        return entries;
    }
    bool Received(const std::string& command) {
        std::vector<std::string> commands = Commands();
        return std::find(commands.begin(), commands.end(), command) != commands.end();
    }

    QString program_;
    TestLogger logger_;
    AppConfigManager config_{&logger_, "DKyvUIP.dat", "en"};
    std::unique_ptr<ResourceManager> resources_;
    std::unique_ptr<TransversalServicesProvider> context_;
    QPluginLoader loader_;
    std::unique_ptr<IServiceManager> manager_;
};

} // namespace

TEST_F(SingleSettingPrinter, ChangePrinterReadsTheSettingsAndSettingRequestsAnswer) {
    Exchange changed = ChangePrinter();
    ASSERT_TRUE(changed.handled);
    EXPECT_EQ(changed.Type(), 2);
    EXPECT_EQ(changed.Parameters(), QStringList{""});
    auto* service = static_cast<coreservices::SingleSettingServiceManager*>(manager_.get());
    EXPECT_NE(service->GetSettingHandle(), nullptr);
    EXPECT_NE(service->GetRibbonList(), nullptr);
    EXPECT_EQ(Execute(*manager_, {}, {}, coreservices::M_GETKEYCOLLECTION, {}).Parameters(), kCardKeys);

    QSignalSpy notifications(manager_.get(), &IServiceManager::SignalNotification);
    using namespace coreservices;
    const struct {
        const char* what;
        const char* key;
        int method;
        QStringList parameters;
        bool handled;
        QStringList answer;
    } cases[] = {
        {"value", "IContrast", M_GETVALUE, {"ignored"}, true, {"10"}},
        {"default", "IContrast", M_GETDEFVALUE, {}, true, {"10"}},
        {"allowed values", "IContrast", M_GETALLOWEDVALUES, {}, true, {"RANGE:0,20"}},
        {"compatibility", "IContrast", M_GETCMPDESCRIPTION, {}, true, {"DRV;DRVP"}},
        {"item value names its key in the body", "Other", M_GETITEMVALUE, {"IBrightness"}, true, {"0"}},
        {"item allowed values", "Other", M_GETITEMALLOWEDVALUES, {"Duplex"}, true, {"LIST:NONE,HORIZONTAL"}},
        {"item value without a key", "IContrast", M_GETITEMVALUE, {}, false, {}},
        {"item value with two keys", "IContrast", M_GETITEMVALUE, {"IContrast", "IBrightness"}, false, {}},
        {"enabled", "IContrast", M_GETUISTATE, {}, true, {"2"}},
        {"disabled", "IDisabled", M_GETUISTATE, {}, true, {"0"}},
        {"unknown key state", "NoSuchKey", M_GETUISTATE, {}, false, {}},
        {"bound", "IContrast", M_GETBINDSTATE, {}, true, {"true"}},
        {"unknown key value", "NoSuchKey", M_GETVALUE, {}, false, {}},
        {"unknown key default", "NoSuchKey", M_GETDEFVALUE, {}, false, {}},
        {"key collection is no setting request", "IContrast", M_GETKEYCOLLECTION, {}, false, {""}},
        {"set", "IContrast", M_SETVALUE, {"15"}, true, {}},
        {"set refused", "IContrast", M_SETVALUE, {"99"}, false, {}},
        {"set with two values", "IContrast", M_SETVALUE, {"12", "13"}, false, {}},
        {"set a value of the list", "Duplex", M_SETVALUE, {"HORIZONTAL"}, true, {}},
        // Any text but "true" unbinds.
        {"unbind", "IBrightness", M_SETBINDSTATE, {"TRUE"}, true, {}},
        {"unbound", "IBrightness", M_GETBINDSTATE, {}, true, {"false"}},
        {"default again", "IBrightness", M_SETBINDSTATE, {"true"}, true, {}},
        {"bound again", "IBrightness", M_GETBINDSTATE, {}, true, {"true"}},
        {"bind an unknown key", "NoSuchKey", M_SETBINDSTATE, {"true"}, false, {}},
        {"push", "PStandby", M_PUSHVALUE, {}, true, {}},
    };
    for (const auto& c : cases) {
        Exchange exchange = Setting(c.key, c.method, c.parameters);
        EXPECT_EQ(exchange.handled, c.handled) << c.what;
        EXPECT_EQ(exchange.Type(), c.handled ? 2 : 3) << c.what;
        EXPECT_EQ(exchange.Parameters(), c.answer) << c.what;
    }
    EXPECT_EQ(Value("IContrast"), "15");
    EXPECT_EQ(Value("Duplex"), "HORIZONTAL");
    EXPECT_EQ(Value("IBrightness"), "0");
    // One notification per change, with its key; none for a refusal.
    QStringList notified;
    for (const QList<QVariant>& each : notifications) {
        EXPECT_EQ(each[0].toString(), "SingleSetting");
        EXPECT_EQ(each[1].toInt(), 1);
        notified += each[2].toStringList();
    }
    EXPECT_EQ(notified, (QStringList{"IContrast", "Duplex", "IBrightness", "IBrightness"}));
    // Answers are well-formed documents for an independent reader too.
    for (const Exchange& each : {Setting("IContrast", M_GETVALUE), Setting("NoSuchKey", M_GETVALUE),
                                 Execute(*manager_, {}, {}, M_GETKEYCOLLECTION, {})}) {
        EXPECT_TRUE(RunTool("xmllint", {"--noout", "-"}, each.text.toUtf8())) << each.text.toStdString();
    }
    EXPECT_TRUE(logger_.Has("[DEBUG  ] [SingleSettingServiceManager] [ExecuteRequest] [SingleSettingBehavior] "
                            "[M_GETCMPDESCRIPTION] {SingleSettingServiceManager::ExecuteRequest}"));
    EXPECT_TRUE(logger_.Has("[DEBUG  ] [SingleSettingServiceManager] [ExecuteRequest] [SingleSettingMgrBehavior] "
                            "[M_CHANGEPRINTER] {SingleSettingServiceManager::ExecuteRequest}"));

    // Released: no printer, the key list empty, every setting request refused.
    Exchange released = Execute(*manager_, {}, {}, M_CHANGEPRINTER, {Name()});
    EXPECT_TRUE(released.handled);
    EXPECT_EQ(released.Parameters(), QStringList{""});
    EXPECT_EQ(service->GetSettingHandle(), nullptr);
    EXPECT_EQ(service->GetRibbonList(), nullptr);
    EXPECT_FALSE(Setting("IContrast", M_GETVALUE).handled);
    EXPECT_EQ(Execute(*manager_, {}, {}, M_GETKEYCOLLECTION, {}).Parameters(), QStringList{});
}

TEST_F(SingleSettingPrinter, ApplyWritesTheDriverListAndThePrinterAndResetTakesTheDefaults) {
    using namespace coreservices;
    ASSERT_TRUE(ChangePrinter().handled);
    ASSERT_TRUE(Setting("IContrast", M_SETVALUE, {"17"}).handled);
    ASSERT_TRUE(Setting("PStandby", M_SETVALUE, {"900"}).handled);
    ClearCommands();
    Exchange refused = Execute(*manager_, {}, {}, M_APPLY, {"x"});
    EXPECT_FALSE(refused.handled);
    EXPECT_EQ(refused.Parameters(), QStringList{""});
    EXPECT_FALSE(Received("Psdt;900"));

    Exchange applied = Execute(*manager_, {}, {}, M_APPLY, {});
    EXPECT_TRUE(applied.handled);
    EXPECT_EQ(applied.Parameters(), QStringList{""});
    QStringList list = DriverList();
    int contrast = list.indexOf("Contrast");
    ASSERT_GE(contrast, 0) << list.join(",").toStdString();
    EXPECT_EQ(list.value(contrast + 1), "17");
    EXPECT_TRUE(Received("Psdt;900"));

    // A reset changes the collection only.
    ClearCommands();
    Exchange reset = Execute(*manager_, {}, {}, M_RESET, {});
    EXPECT_TRUE(reset.handled);
    EXPECT_EQ(reset.Parameters(), QStringList{""});
    EXPECT_EQ(Value("IContrast"), "10");
    EXPECT_FALSE(Received("Psdt;900"));
    EXPECT_EQ(DriverList().value(contrast + 1), "17");
    EXPECT_FALSE(Execute(*manager_, {}, {}, M_RESET, {"x"}).handled);
}

TEST_F(SingleSettingPrinter, ProfilesKeepTextOutsideAsciiAndLoadNotifiesEveryKey) {
    using namespace coreservices;
    ASSERT_TRUE(ChangePrinter().handled);
    const QString comment = QString::fromUtf8("Caf\xc3\xa9 \xe2\x9c\x93 \xe6\x97\xa5");
    ASSERT_TRUE(Setting("IComment", M_SETVALUE, {comment}).handled);
    EXPECT_EQ(Value("IComment"), comment);

    Exchange saved = Function(FC_SAVE);
    ASSERT_TRUE(saved.handled);
    ASSERT_EQ(saved.Parameters().size(), 1);
    const QString profile = saved.Parameters()[0];
    EXPECT_NE(profile.indexOf(comment), -1);
    EXPECT_FALSE(Function(FC_SAVE, {"inbuffer", "x"}).handled);

    ASSERT_TRUE(Setting("IComment", M_SETVALUE, {"plain"}).handled);
    QSignalSpy notifications(manager_.get(), &IServiceManager::SignalNotification);
    Exchange twoValues = Function(FC_LOAD, {"inbuffer", profile, "other", "x"});
    EXPECT_FALSE(twoValues.handled);
    EXPECT_EQ(twoValues.Parameters(), QStringList{""});
    EXPECT_EQ(Value("IComment"), "plain");
    EXPECT_FALSE(Function(FC_LOAD, {"inbuffer", "not a profile"}).handled);
    EXPECT_EQ(notifications.count(), 0);

    Exchange loaded = Function(FC_LOAD, {"inbuffer", profile});
    EXPECT_TRUE(loaded.handled);
    EXPECT_EQ(loaded.Parameters(), QStringList{""});
    EXPECT_EQ(Value("IComment"), comment);
    ASSERT_EQ(notifications.count(), 1);
    EXPECT_EQ(notifications[0][2].toStringList(), kCardKeys);
    EXPECT_TRUE(logger_.Has("[DEBUG  ] [SingleSettingServiceManager] [ExecuteRequest] [SingleSettingMgrBehavior] "
                            "[M_SETVALUE] [M_LOAD] {SingleSettingServiceManager::ExecuteRequest}"));
}

TEST_F(SingleSettingPrinter, SynchronisationWritesThePrinterAndRefreshReReads) {
    using namespace coreservices;
    ASSERT_TRUE(ChangePrinter().handled);
    ASSERT_TRUE(Setting("PStandby", M_SETVALUE, {"600"}).handled);
    ClearCommands();
    // A part without its separator is skipped: the request is still M_SYNC without values.
    Exchange synced = Execute(*manager_, {}, {}, M_SETVALUE, {FunctionText(FC_SYNC) + ";#SEP1#;loose"});
    EXPECT_TRUE(synced.handled);
    EXPECT_EQ(synced.Parameters(), QStringList{""});
    EXPECT_TRUE(Received("Psdt;600"));
    EXPECT_FALSE(Function(FC_SYNC, {"a", "b"}).handled);
    // The normal writer is back: the driver list takes the next apply.
    ASSERT_TRUE(Setting("IContrast", M_SETVALUE, {"3"}).handled);
    ASSERT_TRUE(Execute(*manager_, {}, {}, M_APPLY, {}).handled);
    int contrast = DriverList().indexOf("Contrast");
    ASSERT_GE(contrast, 0);
    EXPECT_EQ(DriverList().value(contrast + 1), "3");

    QSignalSpy notifications(manager_.get(), &IServiceManager::SignalNotification);
    const struct {
        const char* what;
        QStringList pairs;
        bool handled;
        const char* ribbonMode;
    } cases[] = {
        {"re-read, mode kept", {"uiRibbonModeValue", "1", "forceUIRibbonMode", "0"}, true, "0"},
        {"re-read, mode forced", {"forceUIRibbonMode", "1", "uiRibbonModeValue", "1"}, true, "1"},
        // Re-read: the forced "1" was never applied, so the stored "0" is back.
        {"forced mode refused", {"forceUIRibbonMode", "1", "uiRibbonModeValue", "7"}, false, "0"},
        {"forced again", {"forceUIRibbonMode", "1", "uiRibbonModeValue", "1"}, true, "1"},
        {"one name only", {"forceUIRibbonMode", "0"}, false, "1"},
        {"a third name", {"forceUIRibbonMode", "0", "uiRibbonModeValue", "0", "x", "y"}, false, "1"},
    };
    int expectedNotifications = 0;
    for (const auto& c : cases) {
        Exchange exchange = Function(FC_REFRESH, c.pairs);
        EXPECT_EQ(exchange.handled, c.handled) << c.what;
        EXPECT_EQ(exchange.Parameters(), QStringList{""}) << c.what;
        EXPECT_EQ(Value("UIRibbonMode"), c.ribbonMode) << c.what;
        expectedNotifications += c.handled ? 1 : 0;
        ASSERT_EQ(notifications.count(), expectedNotifications) << c.what;
        if (c.handled) {
            EXPECT_EQ(notifications.last()[2].toStringList(), kCardKeys) << c.what;
        }
    }
    EXPECT_FALSE(Execute(*manager_, {}, {}, M_SETVALUE, {";#FCT#;x1004"}).handled);
}

TEST_F(SingleSettingPrinter, AFailedPrinterChangeLeavesNoSettings) {
    using namespace coreservices;
    auto* service = static_cast<coreservices::SingleSettingServiceManager*>(manager_.get());
    ASSERT_TRUE(ChangePrinter().handled);
    Exchange missing = ChangePrinter("no_such_list.xml");
    EXPECT_FALSE(missing.handled);
    EXPECT_EQ(missing.Type(), 3);
    EXPECT_EQ(missing.Parameters(), QStringList{""});
    EXPECT_EQ(service->GetSettingHandle(), nullptr);
    EXPECT_EQ(service->GetRibbonList(), nullptr);
    EXPECT_FALSE(Setting("IContrast", M_GETVALUE).handled);

    // The connectors description is refused by the library: the ribbon list stays, the settings do not.
    std::unique_ptr<IServiceManager> broken = Make({"NOPE,RW", "NOPE", "NOPE", "NOPE", "false", "", ""});
    ASSERT_TRUE(broken->Initialize());
    Exchange refused = Execute(*broken, {}, {}, M_CHANGEPRINTER, {Name(), "Models\\", "CardModel", "ribbons.xml"});
    EXPECT_FALSE(refused.handled);
    auto* brokenService = static_cast<coreservices::SingleSettingServiceManager*>(broken.get());
    EXPECT_EQ(brokenService->GetSettingHandle(), nullptr);
    EXPECT_NE(brokenService->GetRibbonList(), nullptr);
    EXPECT_TRUE(ChangePrinter().handled);
}

TEST_F(SingleSettingPrinter, SupervisedRibbonReportFromThePublishedRibbonInformation) {
    using namespace coreservices;
    EXPECT_FALSE(Function(FC_REFRESHSUPRIBBON, {"printerName", Name(), "isAtStart", "1"}).handled)
        << "not supervised";
    manager_ = Make(SingleSettingValues("true"));
    ASSERT_TRUE(manager_->Initialize());
    ASSERT_TRUE(ChangePrinter().handled);

    auto publish = [&](const char16_t* brand, const char16_t* code, const char16_t* type, const char16_t* capacity,
                       const char16_t* label) {
        std::unique_ptr<printerdata::IPrinterDataGroupManager> group(
            printerdata::FactoryPrinterDataGroupManager::Build(printerdata::kGroupRibbon, Name16().c_str()));
        ASSERT_NE(group, nullptr);
        group->Load();
        const std::pair<int, const char16_t*> items[] = {{1, brand}, {2, code}, {3, type}, {4, capacity}, {9, label}};
        for (const auto& item : items) {
            group->GetItem(item.first)->SetValue(item.second);
        }
        ASSERT_TRUE(group->Save());
    };
    auto report = [&](const QStringList& pairs = {"isAtStart", "0", "printerName", "Setting Duvo"}) {
        Exchange exchange = Function(FC_REFRESHSUPRIBBON, pairs);
        EXPECT_EQ(exchange.Parameters().size(), 1);
        if (!exchange.handled) {
            return QString("failed");
        }
        const QByteArray encoded = exchange.Parameters().value(0).toLatin1();
        QByteArray decoded;
        // Standard Base64 as any decoder reads it.
        EXPECT_TRUE(RunTool("base64", {"-d"}, encoded, &decoded));
        EXPECT_EQ(decoded, QByteArray::fromBase64(encoded));
        return QString::fromUtf8(decoded);
    };
    // Nothing published yet: no ribbon.
    EXPECT_EQ(report().toStdString(), "1;#SEP2#;0;#SEP1#;3;#SEP2#;unknown;#SEP1#;9;#SEP2#;0");

    const struct {
        const char* what;
        const char16_t* brand;
        const char16_t* code;
        const char16_t* type;
        const char16_t* capacity;
        const char16_t* label;
        const char* items;  // the report with ";" between items and "=" after the number
    } cases[] = {
        {"full", u"1", u"R5", u"1", u"40", u"Label", "1=1;2=1;3=Ribbon (R5);4=Colour;5=YMCKO;6=Label;7=1;8=40;9=0"},
        {"brand 0", u"0", u"R5", u"1", u"40", u"Label", "1=0;3=unknown;9=0"},
        {"no code", u"1", u" ", u"3", u"0", u"Label", "1=1;2=3;3=Ribbon;4=Monochrome;5=Black;6=Label;7=1;8=0;9=0"},
        {"code not read", u"1", u"<re>", u"3", u"5", u"L", "1=1;2=3;3=Ribbon (unknown);4=Monochrome;5=Black;6=L;7=1;8=5;9=0"},
        {"type not read", u"1", u"R5", u"<re>", u"5", u"L", "1=1;2=-1;3=Ribbon (R5);4=unknown;5=unknown;6=L;7=1;8=5;9=0"},
        {"capacity not read", u"1", u"R5", u"1", u"<re>", u"L", "1=1;2=1;3=Ribbon (R5);4=Colour;5=YMCKO;6=L;7=0;9=0"},
        {"label not read", u"1", u"R5", u"1", u"5", u"<re>", "1=1;2=1;3=Ribbon (R5);4=Colour;5=YMCKO;6=unknown;7=1;8=5;9=0"},
        // A type the list lacks has no texts of its own.
        {"type not in the list", u"1", u"R5", u"99", u"5", u"L", "1=1;2=99;3=Ribbon (R5);4=unknown;5=unknown;6=L;7=1;8=5;9=0"},
        // The printer's texts cannot add or replace items.
        {"separators in code and label", u"1", u"A;#SEP1#;9;#SEP2#;1", u"1", u"5", u"x;#SEP2#;y",
         "1=1;2=1;3=Ribbon (A91);4=Colour;5=YMCKO;6=xy;7=1;8=5;9=0"},
    };
    for (const auto& c : cases) {
        publish(c.brand, c.code, c.type, c.capacity, c.label);
        QStringList items;
        for (const QString& each : QString(c.items).split(';')) {
            items.append(each.section('=', 0, 0) + ";#SEP2#;" + each.section('=', 1));
        }
        EXPECT_EQ(report().toStdString(), items.join(";#SEP1#;").toStdString()) << c.what;
    }
    ASSERT_TRUE(Setting("UIRibbonMode", M_SETVALUE, {"1"}).handled);
    EXPECT_TRUE(report().endsWith(";#SEP1#;9;#SEP2#;1"));
    // Names in any order; exactly these two.
    EXPECT_NE(report({"printerName", Name(), "isAtStart", "1"}), "failed");
    EXPECT_EQ(report({"printerName", Name()}), "failed");
    EXPECT_EQ(report({"printerName", Name(), "isAtStart", "1", "x", "y"}), "failed");

    // Without a printer selected the mode reads "0".
    ASSERT_TRUE(Execute(*manager_, {}, {}, M_CHANGEPRINTER, {}).handled);
    EXPECT_TRUE(report().endsWith(";#SEP1#;9;#SEP2#;0"));

    // A text identifier the resources lack gives their placeholder.
    QStringList unknownText = SingleSettingValues("true");
    unknownText[6] = "IDS_NONE";
    manager_ = Make(unknownText);
    ASSERT_TRUE(manager_->Initialize());
    publish(u"0", u" ", u"0", u"0", u" ");
    EXPECT_EQ(report().toStdString(), "1;#SEP2#;0;#SEP1#;3;#SEP2#;Translation missing;#SEP1#;9;#SEP2#;0");
    EXPECT_TRUE(logger_.Has("[DEBUG  ] [SingleSettingServiceManager] [ExecuteRequest] [SingleSettingMgrBehavior] "
                            "[M_SETVALUE] [M_REFRESHSUPRIBBON] {SingleSettingServiceManager::ExecuteRequest}"));
}

namespace {

// The setting-rules service over a copy of the card model that also holds the ribbon, preset and UI-mode
// settings the rules read, with the host's user-right helper for the printer.
class SettingRules : public SingleSettingPrinter {
protected:
    void SetUp() override {
        SingleSettingPrinter::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        const QString model = program_ + "/Models/CardModel/settings.xml";
        QFile file(model);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(file.readAll());
        file.close();
        text.replace("LIST:0,1,2</values>", "LIST:0,1,2,DUPLEX_CC,SIMPLEX_C,DUPLEX_CK,SIMPLEX_K</values>");
        QString extra;
        for (const auto& setting : {std::make_pair("GRibbonType", "LIST:YMCKO,K_STANDARD,YMCKOK"),
                                    std::make_pair("IGDuplexPreset", "RANGE:0,40"),
                                    std::make_pair("UIMagTrackSettingMode", "LIST:0,1")}) {
            const QString value = QString(setting.first) == "GRibbonType" ? "YMCKO" : "0";
            extra += QString("<item type=\"Pair\" version=\"1.0\"><key type=\"String\" version=\"1.0\">%1</key>"
                             "<value type=\"SettingData\" version=\"1.0\"><value type=\"String\" version=\"1.0\">%2"
                             "</value><bound type=\"String\" version=\"1.0\">true</bound><type type=\"SettingType\" "
                             "version=\"1.0\"><compatibility type=\"String\" version=\"1.0\">QL1</compatibility>"
                             "<values type=\"String\" version=\"1.0\">%3</values><enable type=\"String\" "
                             "version=\"1.0\">true</enable></type></value></item>\n")
                         .arg(setting.first, value, setting.second);
        }
        text.replace("</SettingsMap>", extra + "</SettingsMap>");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        file.close();
        rules_ = MakeRules(SingleSettingValues());
        ASSERT_TRUE(rules_->Initialize());
    }
    void TearDown() override {
        rules_.reset();
        if (rights_ != nullptr) {
            context_->UnregisterHelper("PrinterUserRightHelper");
        }
        rights_.reset();
        ::unsetenv("KYVERN_AS_USER");
        SingleSettingPrinter::TearDown();
    }

    std::unique_ptr<IServiceManager> MakeRules(const QStringList& values) {
        auto* factory = qobject_cast<IServiceManagerFactory*>(loader_.instance());
        return std::unique_ptr<IServiceManager>(
            factory->create(context_.get(), "SingleSetting", "SvcSingleSettingRules01", SingleSettingNames(), values));
    }
    // The host's helper for the printer, its rights found as the given user (administrator or not).
    void RegisterRights(bool administrator) {
        if (rights_ != nullptr) {
            context_->UnregisterHelper("PrinterUserRightHelper");
        }
        if (administrator) {
            ::unsetenv("KYVERN_AS_USER");
        } else {
            ::setenv("KYVERN_AS_USER", "1", 1);
        }
        rights_ = std::make_unique<PrinterUserRightHelperManager>(&logger_, QStringList{"printerName"},
                                                                  QStringList{Name()});
        ASSERT_TRUE(rights_->Initialize());
        ASSERT_TRUE(context_->RegisterHelper("PrinterUserRightHelper", rights_.get()));
    }
    Exchange RulesChange(const QString& ribbons = "ribbons.xml") {
        return Execute(*rules_, {}, {}, coreservices::M_CHANGEPRINTER, {Name(), "Models\\", "CardModel", ribbons});
    }
    Exchange RulesSetting(const QString& key, int method, const QStringList& parameters = {}) {
        return Execute(*rules_, {"SettingKey"}, {key}, method, parameters);
    }
    QString UIState(const QString& key) {
        Exchange exchange = RulesSetting(key, coreservices::M_GETUISTATE);
        return exchange.Type() == 2 ? exchange.Parameters().value(0) : QString("type %1").arg(exchange.Type());
    }
    QStringList Notified(const QSignalSpy& spy, int index) { return spy[index][2].toStringList(); }

    std::unique_ptr<PrinterUserRightHelperManager> rights_;
    std::unique_ptr<IServiceManager> rules_;
};

} // namespace

TEST_F(SettingRules, InterceptsWhatMayChangeSettingsAndForwardsTheRest) {
    using namespace coreservices;
    RegisterRights(true);
    // Not initialised: the inner service sees nothing.
    std::unique_ptr<IServiceManager> early = MakeRules(SingleSettingValues());
    QString kept = "kept";
    EXPECT_FALSE(early->ExecuteRequest(serialization::WriteBodyText(BehaviorBodyMsg(1, 11, nullptr)), {}, {}, kept));
    EXPECT_EQ(kept, "kept");

    QSignalSpy notifications(rules_.get(), &IServiceManager::SignalNotification);
    Exchange changed = RulesChange();
    EXPECT_TRUE(changed.handled);
    EXPECT_EQ(changed.Parameters(), QStringList{""});
    EXPECT_EQ(notifications.count(), 0) << "a printer change notifies nothing";
    EXPECT_EQ(UIState("IContrast"), "2");
    EXPECT_EQ(UIState("IDisabled"), "0");
    Exchange unknown = RulesSetting("NoSuchKey", M_GETUISTATE);
    EXPECT_TRUE(unknown.handled);
    EXPECT_EQ(unknown.Type(), 3);
    EXPECT_EQ(unknown.Parameters(), QStringList{});

    // A set value runs the cycle: one notification, the inner one filtered.
    ASSERT_TRUE(RulesSetting("IContrast", M_SETVALUE, {"12"}).handled);
    ASSERT_EQ(notifications.count(), 1);
    EXPECT_EQ(Notified(notifications, 0), QStringList{"IContrast"});
    EXPECT_TRUE(logger_.Has("[DEBUG  ] [SingleSettingRules01ServiceManager] [OnNotification] [Filtered]"
                            "{SingleSettingRules01ServiceManager::OnNotification}"));
    EXPECT_TRUE(logger_.Has("[DEBUG  ] [SingleSettingRules01ServiceManager] [ExecuteRequest] [SingleSettingBehavior] "
                            "[M_SETVALUE] {SingleSettingRules01ServiceManager::ExecuteRequest}"));
    // A preset sets the duplex type to its mode (preset 11: the ribbon's preset under the key 10).
    ASSERT_TRUE(RulesSetting("IGDuplexPreset", M_SETVALUE, {"11"}).handled);
    EXPECT_EQ(Notified(notifications, 1), (QStringList{"IGDuplexPreset", "GDuplexType"}));
    Exchange duplexType = RulesSetting("GDuplexType", M_GETVALUE);
    EXPECT_EQ(duplexType.Parameters(), QStringList{"DUPLEX_CC"});
    // Setting the ribbon or the duplex type resets the preset: both keys, once each.
    ASSERT_TRUE(RulesSetting("GRibbonType", M_SETVALUE, {"K_STANDARD"}).handled);
    EXPECT_EQ(Notified(notifications, 2), (QStringList{"GRibbonType", "IGDuplexPreset"}));
    EXPECT_EQ(RulesSetting("IGDuplexPreset", M_GETVALUE).Parameters(), QStringList{"0"});
    ASSERT_TRUE(RulesSetting("GDuplexType", M_SETVALUE, {"1"}).handled);
    EXPECT_EQ(Notified(notifications, 3), (QStringList{"GDuplexType", "IGDuplexPreset"}));
    // A preset the current ribbon lacks leaves the duplex type alone.
    ASSERT_TRUE(RulesSetting("IGDuplexPreset", M_SETVALUE, {"40"}).handled);
    EXPECT_EQ(Notified(notifications, 4), QStringList{"IGDuplexPreset"});
    EXPECT_EQ(RulesSetting("GDuplexType", M_GETVALUE).Parameters(), QStringList{"1"});

    // Forwarded: a bind state, whose inner notification passes; a refused value; several header keys.
    ASSERT_TRUE(RulesSetting("IBrightness", M_SETBINDSTATE, {"false"}).handled);
    ASSERT_EQ(notifications.count(), 6);
    EXPECT_EQ(Notified(notifications, 5), QStringList{"IBrightness"});
    EXPECT_TRUE(logger_.Has("[DEBUG  ] [SingleSettingRules01ServiceManager] [OnNotification] "
                            "{SingleSettingRules01ServiceManager::OnNotification}"));
    EXPECT_FALSE(RulesSetting("IContrast", M_SETVALUE, {"1", "2"}).handled);
    Exchange twoKeys = Execute(*rules_, {"Other", "SettingKey"}, {"x", "IContrast"}, M_SETVALUE, {"3"});
    EXPECT_FALSE(twoKeys.handled);
    EXPECT_EQ(twoKeys.Parameters(), QStringList{""});
    Exchange refused = RulesSetting("IContrast", M_SETVALUE, {"99"});
    EXPECT_FALSE(refused.handled);
    EXPECT_EQ(notifications.count(), 6);
    // After a failed cycle the inner notifications pass again.
    ASSERT_TRUE(RulesSetting("IBrightness", M_SETBINDSTATE, {"true"}).handled);
    EXPECT_EQ(notifications.count(), 7);

    // Load and refresh announce every key; reset nothing.
    const QString profile = Execute(*rules_, {}, {}, M_SETVALUE, {FunctionText(FC_SAVE)}).Parameters().value(0);
    ASSERT_FALSE(profile.isEmpty());
    ASSERT_TRUE(Execute(*rules_, {}, {}, M_SETVALUE, {FunctionText(FC_LOAD, {"inbuffer", profile})}).handled);
    ASSERT_EQ(notifications.count(), 8);
    EXPECT_EQ(Notified(notifications, 7).size(), kCardKeys.size() + 3);
    ASSERT_TRUE(Execute(*rules_, {}, {}, M_SETVALUE,
                        {FunctionText(FC_REFRESH, {"uiRibbonModeValue", "0", "forceUIRibbonMode", "0"})})
                    .handled);
    ASSERT_EQ(notifications.count(), 9);
    EXPECT_EQ(Notified(notifications, 8).size(), kCardKeys.size() + 3);
    Exchange reset = Execute(*rules_, {}, {}, M_RESET, {});
    EXPECT_TRUE(reset.handled);
    EXPECT_EQ(notifications.count(), 9) << "a reset notifies nothing";
    EXPECT_EQ(RulesSetting("IContrast", M_GETVALUE).Parameters(), QStringList{"10"});
    // Not supervised: the ribbon report is forwarded, and fails there.
    EXPECT_FALSE(Execute(*rules_, {}, {}, M_SETVALUE,
                         {FunctionText(FC_REFRESHSUPRIBBON, {"printerName", Name(), "isAtStart", "0"})})
                     .handled);

    // A change whose ribbon list does not load is forwarded; nothing of the previous printer answers.
    Exchange missing = RulesChange("no_such_list.xml");
    EXPECT_FALSE(missing.handled);
    EXPECT_EQ(UIState("IContrast"), "type 3");
    ASSERT_TRUE(RulesChange().handled);
    EXPECT_EQ(UIState("IContrast"), "2");
    // A release clears the table.
    EXPECT_TRUE(Execute(*rules_, {}, {}, M_CHANGEPRINTER, {"a", "b", "c"}).handled);
    EXPECT_EQ(UIState("IContrast"), "type 3");
}

TEST_F(SettingRules, UIStatesFollowTheUsersRightsAndTheModelsSwitch) {
    using namespace coreservices;
    const struct {
        bool administrator;
        bool switchOn;
        const char* driverProperty;  // IContrast: "DRV;DRVP"
        const char* device;          // Duplex: "DEV;DEVG"
        const char* other;           // IBrightness: "DRV"
    } cases[] = {
        {true, false, "2", "2", "2"},
        {true, true, "2", "2", "2"},
        {false, false, "1", "2", "1"},
        {false, true, "2", "2", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.administrator ? "administrator" : "user") + (c.switchOn ? ", switch on" : ""));
        ::unsetenv("KYVERN_AS_USER"); // the machine-wide registry takes an administrator's writes
        ASSERT_EQ(platform::registry::SetDword(platform::registry::Root::LocalMachine, "Software\\KyvDrv", "CardModel",
                                               c.switchOn ? 1 : 0),
                  0u);
        RegisterRights(c.administrator);
        ASSERT_TRUE(RulesChange().handled);
        EXPECT_EQ(UIState("IContrast"), c.driverProperty);
        EXPECT_EQ(UIState("Duplex"), c.device);
        EXPECT_EQ(UIState("IBrightness"), c.other);
        EXPECT_EQ(UIState("IDisabled"), "0");
        auto* rules = static_cast<coreservices::SingleSettingRules01ServiceManager*>(rules_.get());
        EXPECT_EQ(rules->GetEditableKeys().value("IContrast"), QString(c.driverProperty) == "2");
        EXPECT_EQ(rules->GetBaseUIStates().value("IBrightness"), QString(c.other).toInt());
        // Not supervised: flip-over and magnetic encoder, no JIS2.
        EXPECT_TRUE(rules->HasFlipOverOption());
        EXPECT_TRUE(rules->HasMagneticOption());
        EXPECT_FALSE(rules->HasJis2MagneticOption());
    }
    // No rights helper: forwarded (the inner service takes the printer), and no state is left.
    context_->UnregisterHelper("PrinterUserRightHelper");
    rights_.reset();
    EXPECT_TRUE(RulesChange().handled);
    EXPECT_EQ(UIState("IContrast"), "type 3");
}

namespace {

struct PresetSample {
    int key;
    const char* mode;
    int recto;
    int verso;
    bool custom;
};
struct RibbonSample {
    int id;
    const char* code;
    int substitute;
    int range;
    bool overlay;
    bool black;
    bool shortPanel;
    int defaultPreset;
    std::vector<PresetSample> presets;
};

// Colour ribbons with and without black panel, overlay and short panel, a monochrome one, a substitute and
// the item 1004 that stands for a ribbon the printer does not report.
const RibbonSample kRibbons[] = {
    {1, "YMCKO", 1, 1, true, true, false, 0,
     {{0, "DUPLEX_CC", 1, 1, false}, {1, "SIMPLEX_C", 1, 3, false}, {2, "DUPLEX_CK", 1, 3, false},
      {3, "DUPLEX_CK", 1, 3, false}}},
    {2, "YMC", 2, 1, false, false, true, 0,
     {{0, "SIMPLEX_C", 2, 2, false}, {1, "DUPLEX_CC", 2, 2, true}, {2, "DUPLEX_CC", 2, 2, false}}},
    {3, "KBLACK", 3, 0, false, true, false, 0, {{0, "SIMPLEX_K", 3, 3, false}}},
    {4, "YMCKOK", 1, 1, true, true, true, 0, {{0, "DUPLEX_CK", 4, 3, false}}},
    {1004, "AUTO", 3, 1, true, true, false, 0, {}},
};

QString RibbonListXml() {
    auto field = [](const char* name, const QString& value) {
        return QString("<%1 type=\"String\" version=\"1.0\">%2</%1>").arg(name, value);
    };
    auto flag = [](bool on) { return on ? QString("true") : QString("false"); };
    QString text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Data><RibbonItemList type=\"List\" version=\"1.0\">\n";
    for (const RibbonSample& ribbon : kRibbons) {
        text += "<item type=\"RibbonItem\" version=\"1.0\">" + field("ribbonID", QString::number(ribbon.id)) +
                field("translationRibbonID", QString("IDS_R_") + ribbon.code) +
                field("translationRange1RibbonID", "IDS_RANGE") + field("translationRange2RibbonID", "IDS_RANGE2") +
                field("gpdRibbonCode", ribbon.code) + field("substituableRibbonID", QString::number(ribbon.substitute)) +
                field("ribbonRangeTypeID", QString::number(ribbon.range)) + field("ribbonOverlay", flag(ribbon.overlay)) +
                field("ribbonK", flag(ribbon.black)) + field("ribbonOnlyK", flag(ribbon.range == 0)) +
                field("ribbonShort", flag(ribbon.shortPanel)) +
                field("defaultUIDuplexPresetID", QString::number(ribbon.defaultPreset)) +
                field("uiSimplexPresetID", QString::number(ribbon.defaultPreset)) +
                "<duplexPresetItemManagerMap type=\"List\" version=\"1.0\">";
        for (const PresetSample& preset : ribbon.presets) {
            text += "<item type=\"Pair\" version=\"1.0\">" + field("key", QString::number(preset.key)) +
                    "<value type=\"DuplexPresetItem\" version=\"1.0\">" +
                    field("duplexPresetID", QString::number(preset.key * 10)) +
                    field("translationDuplexPresetID", "IDS_DP") + field("descriptionDuplexPresetID", "IDS_DPD") +
                    field("gpdDuplexModeCode", preset.mode) +
                    field("rectoVirtualPrinterRibbonID", QString::number(preset.recto)) +
                    field("versoVirtualPrinterRibbonID", QString::number(preset.verso)) +
                    field("duplexPresetCustom", flag(preset.custom)) + "</value></item>";
        }
        text += "</duplexPresetItemManagerMap></item>\n";
    }
    return text + "</RibbonItemList></Data>\n";
}

// The settings the rules read and write, all kept in the printer's user-interface list.
const std::pair<const char*, const char*> kRuleSettings[] = {
    {"BBlackManagement", "LIST:NOBLACKPOINT,ALLBLACKPOINT,TEXTINBLACK"},
    {"BColorContrast", "RANGE:0,20"},
    {"BOverlayManagement", "LIST:NOVARNISH,FULLVARNISH"},
    {"Duplex", "LIST:NONE,HORIZONTAL"},
    {"FBlackManagement", "LIST:NOBLACKPOINT,ALLBLACKPOINT,TEXTINBLACK"},
    {"FColorContrast", "RANGE:0,20"},
    {"FHalftoning", "LIST:DITHERING,THRESHOLD"},
    {"FMonochromeContrast", "RANGE:0,20"},
    {"FOverlayManagement", "LIST:NOVARNISH,FULLVARNISH"},
    {"GDuplexType", "LIST:SIMPLEX_C,DUPLEX_CC,DUPLEX_CK,SIMPLEX_K"},
    {"GMagT1Encoding", "LIST:ISO1,ISO2,ISO3,JIS2,NONE"},
    {"GMagT2Encoding", "LIST:ISO1,ISO2,ISO3,JIS2,NONE"},
    {"GMagT3Encoding", "LIST:ISO1,ISO2,ISO3,JIS2,NONE"},
    {"GPipeDetection", "LIST:OFF,DEFAULT,CUSTOM"},
    {"GRibbonType", "LIST:YMCKO,YMC,KBLACK,YMCKOK,AUTO"},
    {"GShortPanelManagement", "LIST:OFF,ON,CUSTOM"},
    {"IFThresholdValue", "RANGE:0,255"},
    {"IFTextRegion", "TEXT"},
    {"IGDuplexPreset", "RANGE:0,99"},
    {"IGIQLABY", "RANGE:0,100"},
    {"IGSendIQLA", "LIST:OFF,ON"},
    {"IBOverlayDefaultContent", "TEXT"},
    {"IFOverlayDefaultContent", "TEXT"},
    {"IOverlayCustomContentAfnor", "TEXT"},
    {"IPipeDefinition", "TEXT"},
    {"UIMagTrackSettingMode", "LIST:0,1"},
    {"UIRibbonMode", "LIST:0,1"},
};

QString RuleSettingsXml() {
    QString text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Data><SettingsMap type=\"List\" version=\"1.0\">\n";
    for (const auto& setting : kRuleSettings) {
        const QString values = setting.second;
        QString value = values.startsWith("LIST:") ? values.mid(5).section(',', 0, 0)
                        : values.startsWith("RANGE:") ? values.mid(6).section(',', 0, 0)
                                                      : QString("x");
        if (QString(setting.first) == "GDuplexType") {
            value = "DUPLEX_CK";
        }
        text += QString("<item type=\"Pair\" version=\"1.0\"><key type=\"String\" version=\"1.0\">%1</key>"
                        "<value type=\"SettingData\" version=\"1.0\"><value type=\"String\" version=\"1.0\">%2"
                        "</value><bound type=\"String\" version=\"1.0\">true</bound><type type=\"SettingType\" "
                        "version=\"1.0\"><compatibility type=\"String\" version=\"1.0\">QL1</compatibility>"
                        "<values type=\"String\" version=\"1.0\">%3</values><enable type=\"String\" "
                        "version=\"1.0\">true</enable></type></value></item>\n")
                    .arg(setting.first, value, values);
    }
    return text + "</SettingsMap></Data>\n";
}

// The rules over a model of their own: the ribbons above and the settings they depend on.
class DependencyRules : public SettingRules {
protected:
    void SetUp() override {
        SettingRules::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        const QString model = program_ + "/Models/RulesModel";
        ASSERT_TRUE(QDir().mkpath(model));
        for (const auto& file : {std::make_pair(QString("settings.xml"), RuleSettingsXml()),
                                 std::make_pair(QString("ribbons.xml"), RibbonListXml())}) {
            QFile out(model + "/" + file.first);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(file.second.toUtf8());
        }
        for (const char* file : {"formats.xml", "registry_map.xml"}) {
            ASSERT_TRUE(QFile::copy(program_ + "/Models/CardModel/" + file, model + "/" + file));
        }
        RegisterRights(true);
    }
    // Starts the rules service (supervised or not) on the rules model.
    void Start(bool supervised) {
        // Every setting of the model lives in the user-interface list: its connector alone reads and writes.
        QStringList values = SingleSettingValues(supervised ? "true" : "false");
        values[0] = "QL1,RW";
        values[1] = values[2] = values[3] = "QL1";
        rules_ = MakeRules(values);
        ASSERT_TRUE(rules_->Initialize());
        Exchange changed =
            Execute(*rules_, {}, {}, coreservices::M_CHANGEPRINTER, {Name(), "Models\\", "RulesModel", "ribbons.xml"});
        ASSERT_TRUE(changed.handled) << changed.text.toStdString();
    }
    bool Set(const QString& key, const QString& value) {
        return RulesSetting(key, coreservices::M_SETVALUE, {value}).handled;
    }
    QString Get(const QString& key) { return RulesSetting(key, coreservices::M_GETVALUE).Parameters().value(0); }
    void PublishGroup(int group, const std::map<int, std::u16string>& items) {
        std::unique_ptr<printerdata::IPrinterDataGroupManager> data(
            printerdata::FactoryPrinterDataGroupManager::Build(group, Name16().c_str()));
        ASSERT_NE(data, nullptr);
        data->Load();
        for (const auto& item : items) {
            data->GetItem(item.first)->SetValue(item.second.c_str());
        }
        ASSERT_TRUE(data->Save());
    }
};

} // namespace

TEST_F(DependencyRules, ARibbonChangeTakesTheDefaultPresetAndThePanelsFollowTheRibbon) {
    Start(false);
    // The printer change found "DUPLEX_CK" among the presets of "YMCKO": the last of the two that offer it.
    EXPECT_EQ(Get("IGDuplexPreset"), "4");
    EXPECT_EQ(Get("GDuplexType"), "DUPLEX_CK");

    QSignalSpy notifications(rules_.get(), &IServiceManager::SignalNotification);
    ASSERT_TRUE(Set("GRibbonType", "YMC"));
    ASSERT_EQ(notifications.count(), 1);
    const QStringList notified = Notified(notifications, 0);
    EXPECT_EQ(notified.mid(0, 2), (QStringList{"GRibbonType", "IGDuplexPreset"}));
    EXPECT_EQ(QStringList(notified).removeDuplicates(), 0);
    for (const char* key : {"GDuplexType", "GShortPanelManagement", "FBlackManagement", "FOverlayManagement"}) {
        EXPECT_TRUE(notified.contains(key)) << key;
    }
    const struct {
        const char* key;
        const char* value;
    } afterYmc[] = {
        {"GDuplexType", "SIMPLEX_C"},        {"IGDuplexPreset", "1"},         {"GShortPanelManagement", "OFF"},
        {"FBlackManagement", "NOBLACKPOINT"}, {"BBlackManagement", "NOBLACKPOINT"}, {"FOverlayManagement", "NOVARNISH"},
        {"BOverlayManagement", "NOVARNISH"},
    };
    for (const auto& c : afterYmc) {
        EXPECT_EQ(Get(c.key), c.value) << c.key;
    }
    // A colour ribbon without black panel: black management disabled for an editor.
    EXPECT_EQ(UIState("FBlackManagement"), "3");
    EXPECT_EQ(UIState("FColorContrast"), "2");
    EXPECT_EQ(UIState("GShortPanelManagement"), "2");
    EXPECT_EQ(UIState("FOverlayManagement"), "0");
    // Duplex off: the back is not possible, its settings hidden; the preset and duplex type too.
    EXPECT_EQ(UIState("BColorContrast"), "0");
    EXPECT_EQ(UIState("IGDuplexPreset"), "0");
    EXPECT_EQ(UIState("Duplex"), "2");

    // Preset search: a mode the ribbon offers twice, the custom one first, stops at the custom one.
    ASSERT_TRUE(Set("GDuplexType", "DUPLEX_CC"));
    EXPECT_EQ(Get("IGDuplexPreset"), "2");
    EXPECT_EQ(Get("GDuplexType"), "DUPLEX_CC");
    // A mode it does not offer: the default preset's mode and key.
    ASSERT_TRUE(Set("GDuplexType", "SIMPLEX_K"));
    EXPECT_EQ(Get("GDuplexType"), "SIMPLEX_C");
    EXPECT_EQ(Get("IGDuplexPreset"), "1");
    // A preset sets the duplex type.
    ASSERT_TRUE(Set("IGDuplexPreset", "3"));
    EXPECT_EQ(Get("GDuplexType"), "DUPLEX_CC");

    // A monochrome ribbon: colour hidden, halftoning shown, the threshold only with "THRESHOLD".
    ASSERT_TRUE(Set("GRibbonType", "KBLACK"));
    const struct {
        const char* key;
        const char* state;
    } monochrome[] = {
        {"FColorContrast", "0"}, {"FBlackManagement", "0"},   {"FMonochromeContrast", "2"}, {"FHalftoning", "2"},
        {"IFThresholdValue", "0"}, {"IGSendIQLA", "0"},       {"IGIQLABY", "0"},
    };
    for (const auto& c : monochrome) {
        EXPECT_EQ(UIState(c.key), c.state) << c.key;
    }
    ASSERT_TRUE(Set("FHalftoning", "THRESHOLD"));
    EXPECT_EQ(UIState("IFThresholdValue"), "2");
    // "IGSendIQLA" hidden: the IQLA values stay hidden even when it is on.
    ASSERT_TRUE(Set("IGSendIQLA", "ON"));
    EXPECT_EQ(UIState("IGIQLABY"), "0");
    ASSERT_TRUE(Set("GRibbonType", "YMCKO"));
    EXPECT_EQ(UIState("IGSendIQLA"), "2");
    EXPECT_EQ(UIState("IGIQLABY"), "2");
    EXPECT_EQ(UIState("FBlackManagement"), "2");
    EXPECT_EQ(UIState("FColorContrast"), "2");
    ASSERT_TRUE(Set("FBlackManagement", "TEXTINBLACK"));
    EXPECT_EQ(UIState("IFTextRegion"), "2");
    ASSERT_TRUE(Set("FBlackManagement", "NOBLACKPOINT"));
    EXPECT_EQ(UIState("IFTextRegion"), "0");

    // The pipe definition: its default delimiter and disabled with "DEFAULT", editable with "CUSTOM", hidden
    // with "OFF".
    const struct {
        const char* detection;
        const char* state;
    } pipes[] = {{"DEFAULT", "3"}, {"CUSTOM", "2"}, {"OFF", "0"}};
    for (const auto& c : pipes) {
        ASSERT_TRUE(Set("GPipeDetection", c.detection)) << c.detection;
        EXPECT_EQ(UIState("IPipeDefinition"), c.state) << c.detection;
    }
    EXPECT_EQ(Get("IPipeDefinition"), "||");
    // A reset runs the rules and notifies nothing.
    const int before = notifications.count();
    EXPECT_TRUE(Execute(*rules_, {}, {}, coreservices::M_RESET, {}).handled);
    EXPECT_EQ(notifications.count(), before);
}

TEST_F(DependencyRules, ASupervisedPrinterFollowsItsOptionsAndItsInstalledRibbon) {
    // No flip-over module, a magnetic encoder with JIS2; "YMCKOK" installed.
    PublishGroup(printerdata::kGroupOption, {{1, u"1"}, {2, u"1"}, {3, u"0"}, {4, u"0"}});
    PublishGroup(printerdata::kGroupRibbon, {{1, u"1"}, {2, u"YMCKOK"}, {3, u"4"}, {4, u"80"}, {9, u"L"}});
    Start(true);
    auto* rules = static_cast<coreservices::SingleSettingRules01ServiceManager*>(rules_.get());
    EXPECT_FALSE(rules->HasFlipOverOption());
    EXPECT_TRUE(rules->HasMagneticOption());
    EXPECT_TRUE(rules->HasJis2MagneticOption());
    EXPECT_EQ(UIState("Duplex"), "3");
    ASSERT_TRUE(Set("Duplex", "HORIZONTAL"));
    EXPECT_EQ(Get("Duplex"), "NONE");
    EXPECT_EQ(UIState("GDuplexType"), "0");

    // Automatic magnetic mode on a JIS2 encoder.
    QSignalSpy notifications(rules_.get(), &IServiceManager::SignalNotification);
    ASSERT_TRUE(Set("UIMagTrackSettingMode", "1"));
    EXPECT_EQ(Get("GMagT1Encoding"), "JIS2");
    EXPECT_EQ(Get("GMagT2Encoding"), "NONE");
    EXPECT_EQ(Get("GMagT3Encoding"), "NONE");
    EXPECT_EQ(UIState("GMagT1Encoding"), "3");
    ASSERT_EQ(notifications.count(), 1);
    EXPECT_TRUE(Notified(notifications, 0).contains("GMagT2Encoding"));
    // An encoder without JIS2 gets the ISO encodings.
    PublishGroup(printerdata::kGroupOption, {{1, u"1"}, {2, u"0"}, {3, u"0"}, {4, u"0"}});
    Start(true);
    QSignalSpy again(rules_.get(), &IServiceManager::SignalNotification);
    ASSERT_TRUE(Set("UIMagTrackSettingMode", "1"));
    EXPECT_EQ(Get("GMagT1Encoding"), "ISO1");
    EXPECT_EQ(Get("GMagT3Encoding"), "ISO3");

    // Automatic ribbon mode: the installed ribbon's substitute wins over the chosen one.
    ASSERT_TRUE(Set("UIRibbonMode", "1"));
    EXPECT_EQ(Get("GRibbonType"), "YMCKO");
    EXPECT_EQ(UIState("GRibbonType"), "0");
    ASSERT_TRUE(Set("GRibbonType", "KBLACK"));
    EXPECT_EQ(Get("GRibbonType"), "YMCKO");
    // A printer that reports no ribbon: item 1004 and its substitute decide.
    PublishGroup(printerdata::kGroupRibbon, {{1, u"0"}, {2, u" "}, {3, u"-1"}, {4, u"-1"}, {9, u" "}});
    ASSERT_TRUE(Set("GRibbonType", "YMC"));
    EXPECT_EQ(Get("GRibbonType"), "KBLACK");
    // A reported type the list lacks resolves to nothing: the chosen code stays.
    PublishGroup(printerdata::kGroupRibbon, {{1, u"1"}, {2, u"R"}, {3, u"77"}, {4, u"5"}, {9, u"L"}});
    ASSERT_TRUE(Set("GRibbonType", "YMC"));
    EXPECT_EQ(Get("GRibbonType"), "YMC");
    // Mode off again: the ribbon type is shown.
    ASSERT_TRUE(Set("UIRibbonMode", "0"));
    EXPECT_EQ(UIState("GRibbonType"), "2");

    // The supervised-ribbon report: at start the inner service alone, later a cycle with its notification.
    const int before = again.count();
    Exchange atStart = Execute(*rules_, {}, {}, coreservices::M_SETVALUE,
                               {FunctionText(coreservices::FC_REFRESHSUPRIBBON, {"printerName", Name(), "isAtStart", "1"})});
    EXPECT_TRUE(atStart.handled);
    EXPECT_EQ(again.count(), before);
    Exchange later = Execute(*rules_, {}, {}, coreservices::M_SETVALUE,
                             {FunctionText(coreservices::FC_REFRESHSUPRIBBON, {"isAtStart", "0", "printerName", Name()})});
    EXPECT_TRUE(later.handled);
    ASSERT_EQ(again.count(), before + 1);
    EXPECT_EQ(Notified(again, before), QStringList{}) << "ribbon mode off: the passes did not run";
}

// The centre service in the console supervising the emulated printer: the report is made of what it
// publishes; outside supervised mode the report is refused.
class SupervisedSetting : public SingleSettingPrinter {
protected:
    void SetUp() override {
        SingleSettingPrinter::SetUp();
        printer_.reset();
        StartPrinter("Supervised Setting Duvo", true);
    }
};

TEST_F(SupervisedSetting, TheReportDecodesTheRibbonTheCentrePublishes) {
    using namespace coreservices;
    centretest::CentreService centre;
    ASSERT_TRUE(centre.Start());
    ASSERT_FALSE(centre.WaitForSupervision(printer_->Name(), 30000).empty()) << centre.DebugLog();
    const QStringList pairs = {"printerName", Name(), "isAtStart", "1"};
    EXPECT_FALSE(Function(FC_REFRESHSUPRIBBON, pairs).handled) << "not supervised";

    manager_ = Make(SingleSettingValues("true"));
    ASSERT_TRUE(manager_->Initialize());
    ASSERT_TRUE(ChangePrinter().handled);
    QString report;
    // The centre publishes the ribbon once it has read the printer.
    ASSERT_TRUE(quillontest::WaitUntil(
        [&] {
            Exchange exchange = Function(FC_REFRESHSUPRIBBON, pairs);
            report = QString::fromUtf8(QByteArray::fromBase64(exchange.Parameters().value(0).toLatin1()));
            return exchange.handled && report.startsWith("1;#SEP2#;1;#SEP1#;");
        },
        30000))
        << report.toStdString();
    QStringList names;
    QStringList values;
    for (const QString& item : report.split(";#SEP1#;")) {
        names.append(item.section(";#SEP2#;", 0, 0));
        values.append(item.section(";#SEP2#;", 1));
    }
    EXPECT_EQ(names.mid(0, 7), (QStringList{"1", "2", "3", "4", "5", "6", "7"}));
    // The type as the centre published it; one the model's list does not resolve reads as not read.
    std::unique_ptr<printerdata::IPrinterDataGroupManager> published(
        printerdata::FactoryPrinterDataGroupManager::Build(printerdata::kGroupRibbon, Name16().c_str()));
    ASSERT_NE(published, nullptr);
    published->Load();
    const QString type = QString::fromStdU16String(published->GetItem(3)->GetValue());
    EXPECT_EQ(values.value(names.indexOf("2")), type == "<re>" ? "-1" : type);
    const bool known = type == "4";
    EXPECT_EQ(values.value(names.indexOf("3")), "Ribbon (R5F008E1)");
    EXPECT_EQ(values.value(names.indexOf("4")), known ? "Colour" : "unknown");
    EXPECT_EQ(values.value(names.indexOf("5")), known ? "YMCKOK" : "unknown");
    EXPECT_EQ(values.value(names.indexOf("6")), "YMCKO colour ribbon");
    EXPECT_EQ(values.value(names.indexOf("9")), "0");
    EXPECT_EQ(centre.Stop(), 0);
}

TEST_F(DependencyRules, ReadOnlySettingsStayReadOnlyThroughTheTransitions) {
    // A user who may use the printer but not administer it: the user-interface settings are read-only.
    RegisterRights(false);
    Start(false);
    EXPECT_EQ(UIState("FBlackManagement"), "1");
    EXPECT_EQ(UIState("Duplex"), "1");
    ASSERT_TRUE(Set("GRibbonType", "YMC"));
    // Disable and Force enabled leave a read-only setting read-only; Hide and Show bring it back read-only.
    EXPECT_EQ(UIState("FBlackManagement"), "1");
    EXPECT_EQ(UIState("Duplex"), "1");
    EXPECT_EQ(UIState("FOverlayManagement"), "0");
    ASSERT_TRUE(Set("GRibbonType", "YMCKO"));
    EXPECT_EQ(UIState("FOverlayManagement"), "1");
    // Value rules only touch what the user may change: the panels keep their values.
    ASSERT_TRUE(Set("FBlackManagement", "TEXTINBLACK"));
    ASSERT_TRUE(Set("GRibbonType", "YMC"));
    EXPECT_EQ(Get("FBlackManagement"), "TEXTINBLACK");
}

TEST_F(DependencyRules, AutomaticRibbonModeCountsOnlyWhereTheUserMayChangeIt) {
    PublishGroup(printerdata::kGroupRibbon, {{1, u"1"}, {2, u"YMCKOK"}, {3, u"4"}, {4, u"80"}, {9, u"L"}});
    RegisterRights(false);
    Start(true);
    EXPECT_EQ(UIState("UIRibbonMode"), "1");
    // The request itself turns the mode on: the installed ribbon's substitute is taken at once.
    ASSERT_TRUE(Set("UIRibbonMode", "1"));
    EXPECT_EQ(Get("GRibbonType"), "YMCKO");
    // Later requests do not read a mode the user may not change: the chosen ribbon stays.
    ASSERT_TRUE(Set("GRibbonType", "KBLACK"));
    EXPECT_EQ(Get("GRibbonType"), "KBLACK");
}

TEST_F(DependencyRules, APrinterChangeByAnAdministratorResetsTheOverlayContents) {
    using namespace coreservices;
    Start(false);
    // Stored for the printer: a content that is not empty stays, the Afnor content is always reset.
    ASSERT_TRUE(Set("IFOverlayDefaultContent", "kept"));
    ASSERT_TRUE(Set("IOverlayCustomContentAfnor", "mine"));
    ASSERT_TRUE(Execute(*rules_, {}, {}, M_APPLY, {}).handled);
    // A user who may not administer the printer: nothing is pushed, nothing reset.
    RegisterRights(false);
    Start(false);
    EXPECT_EQ(Get("IOverlayCustomContentAfnor"), "mine");
    // An administrator: the Afnor content back to its default, and written out.
    RegisterRights(true);
    Start(false);
    EXPECT_EQ(Get("IFOverlayDefaultContent"), "kept");
    EXPECT_EQ(Get("IOverlayCustomContentAfnor"), "x");
    RegisterRights(false);
    Start(false);
    EXPECT_EQ(Get("IOverlayCustomContentAfnor"), "x") << "pushed by the printer change";
}
