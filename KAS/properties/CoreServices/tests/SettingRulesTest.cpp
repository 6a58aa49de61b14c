// The setting-rules service in the host's context against an emulated printer: what it intercepts and
// forwards, its UI-state table from the user's rights, and the rules of the dependent settings over a model
// and a ribbon list of their own.
#include "SettingServiceFixture.h"

#include <QCoreApplication>

#include <functional>
#include <thread>

using namespace coreservicestest;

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
        for (const auto& setting :
             {std::make_pair("GRibbonType", "LIST:YMCKO,K_STANDARD,YMCKOK"),
              std::make_pair("IGDuplexPreset", "RANGE:0,40"), std::make_pair("UIMagTrackSettingMode", "LIST:0,1")}) {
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
        rights_ =
            std::make_unique<PrinterUserRightHelperManager>(&logger_, QStringList{"printerName"}, QStringList{Name()});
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

// Through the rules service a function request set as a value stops at the inner service's refusal: no rule
// runs, nothing is notified and the printer data stay as they were.
TEST_F(SettingRules, AFunctionRequestSetAsAValueStoresNothing) {
    using namespace coreservices;
    RegisterRights(true);
    ASSERT_TRUE(RulesChange().handled);
    ASSERT_TRUE(RulesSetting("IComment", M_SETVALUE, {"plain"}).handled);
    ASSERT_TRUE(Execute(*rules_, {}, {}, M_APPLY, {}).handled);
    const QStringList stored = DriverList();
    ASSERT_TRUE(stored.contains("plain"));
    const QString profile = Execute(*rules_, {}, {}, M_SETVALUE, {FunctionText(FC_SAVE)}).Parameters().value(0);
    ASSERT_TRUE(profile.contains(">plain<"));

    QSignalSpy notifications(rules_.get(), &IServiceManager::SignalNotification);
    Exchange set = RulesSetting("IComment", M_SETVALUE, {";#FCT#;1003;#SEP1#;printerName;#SEP2#;X"});
    EXPECT_FALSE(set.handled);
    EXPECT_EQ(set.Type(), 3);
    EXPECT_EQ(set.Parameters(), QStringList{});
    Exchange load =
        Execute(*rules_, {}, {}, M_SETVALUE,
                {FunctionText(FC_LOAD, {"inbuffer", QString(profile).replace(">plain<", ">;#FCT#;1003<")})});
    EXPECT_FALSE(load.handled);
    EXPECT_EQ(load.Type(), 3);
    EXPECT_EQ(load.Parameters(), QStringList{""});
    EXPECT_EQ(RulesSetting("IComment", M_GETVALUE).Parameters(), QStringList{"plain"});
    EXPECT_EQ(notifications.count(), 0);
    ASSERT_TRUE(Execute(*rules_, {}, {}, M_APPLY, {}).handled);
    EXPECT_EQ(DriverList().join(',').toStdString(), stored.join(',').toStdString());
}

// The provider serves each client on a thread of its own: the inner service's notifications of a cycle stay
// filtered there too, and none reaches the host's thread once the cycle is over.
TEST_F(SettingRules, OnAClientsThreadACycleNotifiesOnlyWhatItAnnounces) {
    using namespace coreservices;
    // The host's application object, under which a signal from another thread to an object of the host's
    // thread is queued for it.
    int argc = 1;
    char name[] = "host";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> host(QCoreApplication::instance() == nullptr ? new QCoreApplication(argc, argv)
                                                                                   : nullptr);
    RegisterRights(true);
    QSignalSpy notifications(rules_.get(), &IServiceManager::SignalNotification);
    auto onClientThread = [](const std::function<bool()>& request) {
        bool handled = false;
        std::thread client([&] { handled = request(); });
        client.join();
        QCoreApplication::processEvents(); // whatever the client's thread left for the host's
        return handled;
    };
    ASSERT_TRUE(onClientThread([&] { return RulesChange().handled; }));
    EXPECT_EQ(notifications.count(), 0) << "a printer change notifies nothing";
    ASSERT_TRUE(onClientThread([&] { return RulesSetting("IGDuplexPreset", M_SETVALUE, {"11"}).handled; }));
    ASSERT_EQ(notifications.count(), 1);
    EXPECT_EQ(Notified(notifications, 0), (QStringList{"IGDuplexPreset", "GDuplexType"}));
}

TEST_F(SettingRules, UIStatesFollowTheUsersRightsAndTheModelsSwitch) {
    using namespace coreservices;
    const struct {
        bool administrator;
        bool switchOn;
        const char* driverProperty; // IContrast: "DRV;DRVP"
        const char* device;         // Duplex: "DEV;DEVG"
        const char* other;          // IBrightness: "DRV"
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
    {1,
     "YMCKO",
     1,
     1,
     true,
     true,
     false,
     0,
     {{0, "DUPLEX_CC", 1, 1, false},
      {1, "SIMPLEX_C", 1, 3, false},
      {2, "DUPLEX_CK", 1, 3, false},
      {3, "DUPLEX_CK", 1, 3, false}}},
    {2,
     "YMC",
     2,
     1,
     false,
     false,
     true,
     0,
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
                field("gpdRibbonCode", ribbon.code) +
                field("substituableRibbonID", QString::number(ribbon.substitute)) +
                field("ribbonRangeTypeID", QString::number(ribbon.range)) +
                field("ribbonOverlay", flag(ribbon.overlay)) + field("ribbonK", flag(ribbon.black)) +
                field("ribbonOnlyK", flag(ribbon.range == 0)) + field("ribbonShort", flag(ribbon.shortPanel)) +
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
        QString value = values.startsWith("LIST:")    ? values.mid(5).section(',', 0, 0)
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
        {"GDuplexType", "SIMPLEX_C"},         {"IGDuplexPreset", "1"},
        {"GShortPanelManagement", "OFF"},     {"FBlackManagement", "NOBLACKPOINT"},
        {"BBlackManagement", "NOBLACKPOINT"}, {"FOverlayManagement", "NOVARNISH"},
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
        {"FColorContrast", "0"}, {"FBlackManagement", "0"}, {"FMonochromeContrast", "2"},
        {"FHalftoning", "2"},    {"IFThresholdValue", "0"}, {"IGSendIQLA", "0"},
        {"IGIQLABY", "0"},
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
    Exchange atStart =
        Execute(*rules_, {}, {}, coreservices::M_SETVALUE,
                {FunctionText(coreservices::FC_REFRESHSUPRIBBON, {"printerName", Name(), "isAtStart", "1"})});
    EXPECT_TRUE(atStart.handled);
    EXPECT_EQ(again.count(), before);
    Exchange later =
        Execute(*rules_, {}, {}, coreservices::M_SETVALUE,
                {FunctionText(coreservices::FC_REFRESHSUPRIBBON, {"isAtStart", "0", "printerName", Name()})});
    EXPECT_TRUE(later.handled);
    ASSERT_EQ(again.count(), before + 1);
    EXPECT_EQ(Notified(again, before), QStringList{}) << "ribbon mode off: the passes did not run";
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
