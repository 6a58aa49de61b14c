// The single-setting service in the host's context against an emulated printer: printer change, setting
// requests, apply, reset, profiles, synchronisation, re-reading and the supervised-ribbon report.
#include "SettingServiceFixture.h"
#include "WaitUntil.h"

using namespace coreservicestest;

// The table's rows run in order against one service, so a row sees what the rows before it stored:
// the reads of defaults have to come before the rows that set values.
TEST_F(SingleSettingPrinter, ChangePrinterReadsTheSettingsAndSettingRequestsAnswer) {
    Exchange changed = ChangePrinter();
    ASSERT_TRUE(changed.handled);
    EXPECT_EQ(changed.Type(), 2);
    EXPECT_EQ(changed.Parameters(), QStringList{""});
    // The handle and the ribbon list are reached through the concrete class. The pointer holds as
    // long as manager_ is not replaced.
    auto* service = static_cast<coreservices::SingleSettingServiceManager*>(manager_.get());
    EXPECT_NE(service->GetSettingHandle(), nullptr);
    EXPECT_NE(service->GetRibbonList(), nullptr);
    EXPECT_EQ(Execute(*manager_, {}, {}, coreservices::M_GETKEYCOLLECTION, {}).Parameters(), kCardKeys);

    // Attached after the printer change, so it records only what the rows below cause.
    QSignalSpy notifications(manager_.get(), &IServiceManager::SignalNotification);
    using namespace coreservices;
    // An empty answer list means a reply without parameters, while a list with one empty string
    // means one empty parameter; the two are told apart throughout.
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
    // Type 2 marks a handled reply and type 3 a refused one.
    for (const auto& c : cases) {
        Exchange exchange = Setting(c.key, c.method, c.parameters);
        EXPECT_EQ(exchange.handled, c.handled) << c.what;
        EXPECT_EQ(exchange.Type(), c.handled ? 2 : 3) << c.what;
        EXPECT_EQ(exchange.Parameters(), c.answer) << c.what;
    }
    // The 15 survives the two later rows: 99 lies outside the allowed range 0 to 20, and a request
    // with two values is refused whole. IBrightness is back at its default after being unbound and
    // bound again.
    EXPECT_EQ(Value("IContrast"), "15");
    EXPECT_EQ(Value("Duplex"), "HORIZONTAL");
    EXPECT_EQ(Value("IBrightness"), "0");
    // One notification per change, with its key; none for a refusal.
    QStringList notified;
    // A notification carries the service's name, the number 1 and the list of changed keys;
    // joining the lists keeps the order of the changes.
    for (const QList<QVariant>& each : notifications) {
        EXPECT_EQ(each[0].toString(), "SingleSetting");
        EXPECT_EQ(each[1].toInt(), 1);
        notified += each[2].toStringList();
    }
    // IBrightness appears twice, once for unbinding and once for binding again. The push of
    // PStandby was handled but is absent, since it changes no value.
    EXPECT_EQ(notified, (QStringList{"IContrast", "Duplex", "IBrightness", "IBrightness"}));
    // Answers are well-formed documents for an independent reader too.
    for (const Exchange& each : {Setting("IContrast", M_GETVALUE), Setting("NoSuchKey", M_GETVALUE),
                                 Execute(*manager_, {}, {}, M_GETKEYCOLLECTION, {})}) {
        EXPECT_TRUE(RunTool("xmllint", {"--noout", "-"}, each.text.toUtf8())) << each.text.toStdString();
    }
    // The log shows which behaviour took a request: one with a key in its header goes to the
    // setting behaviour, one without goes to the manager behaviour.
    EXPECT_TRUE(logger_.Has("[DEBUG  ] [SingleSettingServiceManager] [ExecuteRequest] [SingleSettingBehavior] "
                            "[M_GETCMPDESCRIPTION] {SingleSettingServiceManager::ExecuteRequest}"));
    EXPECT_TRUE(logger_.Has("[DEBUG  ] [SingleSettingServiceManager] [ExecuteRequest] [SingleSettingMgrBehavior] "
                            "[M_CHANGEPRINTER] {SingleSettingServiceManager::ExecuteRequest}"));

    // Released: no printer, the key list empty, every setting request refused.
    Exchange released = Execute(*manager_, {}, {}, M_CHANGEPRINTER, {Name()});
    // A change that gives the printer's name but no model succeeds and selects nothing. The
    // manager itself stays, so the service pointer can still be used.
    EXPECT_TRUE(released.handled);
    EXPECT_EQ(released.Parameters(), QStringList{""});
    EXPECT_EQ(service->GetSettingHandle(), nullptr);
    EXPECT_EQ(service->GetRibbonList(), nullptr);
    EXPECT_FALSE(Setting("IContrast", M_GETVALUE).handled);
    EXPECT_EQ(Execute(*manager_, {}, {}, M_GETKEYCOLLECTION, {}).Parameters(), QStringList{});
}

// The two settings take different routes on apply: IContrast ends up in the spooler's list under
// the name "Contrast", while PStandby is sent to the printer as the command "Psdt;900".
TEST_F(SingleSettingPrinter, ApplyWritesTheDriverListAndThePrinterAndResetTakesTheDefaults) {
    using namespace coreservices;
    ASSERT_TRUE(ChangePrinter().handled);
    ASSERT_TRUE(Setting("IContrast", M_SETVALUE, {"17"}).handled);
    ASSERT_TRUE(Setting("PStandby", M_SETVALUE, {"900"}).handled);
    // Empties the record first, so that a later match can only come from the apply under test.
    ClearCommands();
    // Apply takes no parameters. The refusal must come before anything is written, hence the check
    // that the command was not sent.
    Exchange refused = Execute(*manager_, {}, {}, M_APPLY, {"x"});
    EXPECT_FALSE(refused.handled);
    EXPECT_EQ(refused.Parameters(), QStringList{""});
    EXPECT_FALSE(Received("Psdt;900"));

    Exchange applied = Execute(*manager_, {}, {}, M_APPLY, {});
    EXPECT_TRUE(applied.handled);
    EXPECT_EQ(applied.Parameters(), QStringList{""});
    QStringList list = DriverList();
    int contrast = list.indexOf("Contrast");
    // Names and values alternate, so the value sits right after its name. Without this check a
    // missing name, index -1, would make the next line read entry 0.
    ASSERT_GE(contrast, 0) << list.join(",").toStdString();
    EXPECT_EQ(list.value(contrast + 1), "17");
    EXPECT_TRUE(Received("Psdt;900"));

    // A reset changes the collection only.
    ClearCommands();
    // After the reset the collection gives the default 10 while the spooler's list still holds 17,
    // and no command goes out; another apply would be needed to bring them together.
    Exchange reset = Execute(*manager_, {}, {}, M_RESET, {});
    EXPECT_TRUE(reset.handled);
    EXPECT_EQ(reset.Parameters(), QStringList{""});
    EXPECT_EQ(Value("IContrast"), "10");
    EXPECT_FALSE(Received("Psdt;900"));
    // The index found above still fits because a reset does not rewrite the list.
    EXPECT_EQ(DriverList().value(contrast + 1), "17");
    EXPECT_FALSE(Execute(*manager_, {}, {}, M_RESET, {"x"}).handled);
}

// Saving returns the profile as the reply's single parameter, and loading takes the same text back
// under the name "inbuffer", so the test can carry a profile from one request to the next.
TEST_F(SingleSettingPrinter, ProfilesKeepTextOutsideAsciiAndLoadNotifiesEveryKey) {
    using namespace coreservices;
    ASSERT_TRUE(ChangePrinter().handled);
    // One character of two UTF-8 bytes and two of three bytes. A hex escape runs on over any hex
    // digit that follows it, so the spaces after the characters must stay.
    const QString comment = QString::fromUtf8("Caf\xc3\xa9 \xe2\x9c\x93 \xe6\x97\xa5");
    ASSERT_TRUE(Setting("IComment", M_SETVALUE, {comment}).handled);
    EXPECT_EQ(Value("IComment"), comment);

    Exchange saved = Function(FC_SAVE);
    ASSERT_TRUE(saved.handled);
    ASSERT_EQ(saved.Parameters().size(), 1);
    const QString profile = saved.Parameters()[0];
    // The comment stands in the profile as plain characters, not as character references.
    EXPECT_NE(profile.indexOf(comment), -1);
    EXPECT_FALSE(Function(FC_SAVE, {"inbuffer", "x"}).handled);

    // Replaces the comment so that a successful load shows, and does so before the spy is
    // attached, so this change is not counted.
    ASSERT_TRUE(Setting("IComment", M_SETVALUE, {"plain"}).handled);
    QSignalSpy notifications(manager_.get(), &IServiceManager::SignalNotification);
    // The profile itself is valid here; the second pair alone causes the refusal, and the comment
    // stays "plain".
    Exchange twoValues = Function(FC_LOAD, {"inbuffer", profile, "other", "x"});
    EXPECT_FALSE(twoValues.handled);
    EXPECT_EQ(twoValues.Parameters(), QStringList{""});
    EXPECT_EQ(Value("IComment"), "plain");
    EXPECT_FALSE(Function(FC_LOAD, {"inbuffer", "not a profile"}).handled);
    // Neither refused load may notify, not even for part of the keys.
    EXPECT_EQ(notifications.count(), 0);

    Exchange loaded = Function(FC_LOAD, {"inbuffer", profile});
    EXPECT_TRUE(loaded.handled);
    EXPECT_EQ(loaded.Parameters(), QStringList{""});
    EXPECT_EQ(Value("IComment"), comment);
    // A load gives one notification with the whole key collection, in the collection's order,
    // rather than one for each key.
    ASSERT_EQ(notifications.count(), 1);
    EXPECT_EQ(notifications[0][2].toStringList(), kCardKeys);
    EXPECT_TRUE(logger_.Has("[DEBUG  ] [SingleSettingServiceManager] [ExecuteRequest] [SingleSettingMgrBehavior] "
                            "[M_SETVALUE] [M_LOAD] {SingleSettingServiceManager::ExecuteRequest}"));
}

// A function request that reaches a setting (a sheet bound to the wrong behaviour) is refused wherever a value
// of the client would be stored: the collection keeps its values, nothing is notified and the next apply
// writes the printer data as they were.
TEST_F(SingleSettingPrinter, AFunctionRequestIsNeverStoredAsAValue) {
    using namespace coreservices;
    // The ribbon mode takes any text, as in the model whose sheet stored the request.
    const QString model = program_ + "/Models/CardModel/settings.xml";
    // Only the copy in the test's program folder is changed, and before ChangePrinter reads the
    // model.
    QFile file(model);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString description = QString::fromUtf8(file.readAll());
    file.close();
    // Replacing a text that is not there does nothing and reports nothing. The ribbon mode would
    // then still be a list, refuse the request for that reason, and the rows below would pass
    // without testing the marker.
    ASSERT_TRUE(description.contains("LIST:0,1</values>"));
    description.replace("LIST:0,1</values>", "TEXT</values>");
    // The new text is shorter than the old one, so the file has to be emptied first; a left-over
    // tail would break the XML.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(description.toUtf8());
    file.close();

    ASSERT_TRUE(ChangePrinter().handled);
    ASSERT_TRUE(Setting("IComment", M_SETVALUE, {"plain"}).handled);
    // Applies once so that both spooler lists hold a known state, including "plain", to compare
    // with after the refused requests.
    ASSERT_TRUE(Execute(*manager_, {}, {}, M_APPLY, {}).handled);
    const QStringList driverList = DriverList();
    const QStringList uiList = DriverList("UISettings");
    ASSERT_TRUE(driverList.contains("plain"));
    const QString profile = Function(FC_SAVE).Parameters().value(0);
    // Makes sure that profileWith has something to replace; otherwise its profiles would be
    // unchanged and load without error.
    ASSERT_TRUE(profile.contains(">plain<"));
    // Builds a complete load request around a changed copy of the profile. The copy is needed
    // because replace works in place and the original is used again for the next row.
    auto profileWith = [&](const QString& comment) {
        return FunctionText(FC_LOAD, {"inbuffer", QString(profile).replace(">plain<", ">" + comment + "<")});
    };

    // The form of a function request: the marker, the code, then after each SEP1 a pair whose name
    // and value are parted by SEP2. This one holds the pair printerName and X.
    const QString request = ";#FCT#;1003;#SEP1#;printerName;#SEP2#;X";
    QSignalSpy notifications(manager_.get(), &IServiceManager::SignalNotification);
    const struct {
        const char* what;
        const char* key; // the header's setting, null for a function request
        QString parameter;
        QStringList answer;
    } cases[] = {
        {"set value", "IComment", request, {}},
        {"set the ribbon mode", "UIRibbonMode", request, {}},
        {"the bare marker", "IComment", ";#FCT#;", {}},
        {"profile holding a request", nullptr, profileWith(";#FCT#;1003"), {""}},
        {"profile with a character reference", nullptr, profileWith("&#59;#FCT#;1003"), {""}},
        {"re-read forcing the ribbon mode",
         nullptr,
         FunctionText(FC_REFRESH, {"forceUIRibbonMode", "1", "uiRibbonModeValue", ";#FCT#;1003"}),
         {""}},
    };
    // IComment and the changed ribbon mode take any text, so their refusals can only come from the
    // marker. In the row with the character reference, XML turns number 59 into the marker's
    // semicolon, so the value has to be checked after decoding and not in the profile's raw text.
    for (const auto& c : cases) {
        // Without a key the text goes out as a real function request, which is carried out until
        // it would store the value. Those refusals answer with one empty parameter, the setting
        // requests with none.
        Exchange exchange = c.key != nullptr ? Setting(c.key, M_SETVALUE, {c.parameter})
                                             : Execute(*manager_, {}, {}, M_SETVALUE, {c.parameter});
        EXPECT_FALSE(exchange.handled) << c.what;
        EXPECT_EQ(exchange.Type(), 3) << c.what;
        EXPECT_EQ(exchange.Parameters(), c.answer) << c.what;
    }
    EXPECT_EQ(Value("IComment"), "plain");
    EXPECT_EQ(Value("UIRibbonMode"), "0");
    EXPECT_EQ(notifications.count(), 0);
    ASSERT_TRUE(Execute(*manager_, {}, {}, M_APPLY, {}).handled);
    // This apply writes the whole collection again, so a stored request would show up here as a
    // difference from the lists read before.
    EXPECT_EQ(DriverList().join(',').toStdString(), driverList.join(',').toStdString());
    EXPECT_EQ(DriverList("UISettings").join(',').toStdString(), uiList.join(',').toStdString());
    EXPECT_TRUE(logger_.Has("[ERROR  ] [SingleSettingServiceManager] [ExecuteRequest] [SingleSettingBehavior] "
                            "[M_SETVALUE] [a value is a function request, nothing stored] "
                            "{SingleSettingServiceManager::ExecuteRequest}"));

    // Only a value that begins with the marker is one: texts holding its pieces elsewhere are stored, and a
    // re-read that does not force the mode stores nothing of the request's.
    ASSERT_TRUE(Setting("IComment", M_SETVALUE, {"#FCT#;1003 x;#FCT#;"}).handled);
    // The text starts with the marker's pieces but lacks the leading semicolon, and holds the full
    // marker further on; a search anywhere in the text would wrongly refuse it.
    EXPECT_EQ(Value("IComment"), "#FCT#;1003 x;#FCT#;");
    // With the force flag at 0 the mode's value is not used, so a marker in it does not matter and
    // the re-read succeeds.
    EXPECT_TRUE(Function(FC_REFRESH, {"forceUIRibbonMode", "0", "uiRibbonModeValue", ";#FCT#;1003"}).handled);
    EXPECT_EQ(Value("UIRibbonMode"), "0");
}

// Synchronising sends the settings to the printer without an apply, and refreshing reads the
// stored ones back, dropping changes that were not applied.
TEST_F(SingleSettingPrinter, SynchronisationWritesThePrinterAndRefreshReReads) {
    using namespace coreservices;
    ASSERT_TRUE(ChangePrinter().handled);
    ASSERT_TRUE(Setting("PStandby", M_SETVALUE, {"600"}).handled);
    // Cleared after the value was set, so the command found below comes from the synchronisation.
    ClearCommands();
    // A part without its separator is skipped: the request is still M_SYNC without values.
    Exchange synced = Execute(*manager_, {}, {}, M_SETVALUE, {FunctionText(FC_SYNC) + ";#SEP1#;loose"});
    EXPECT_TRUE(synced.handled);
    EXPECT_EQ(synced.Parameters(), QStringList{""});
    EXPECT_TRUE(Received("Psdt;600"));
    // A complete pair does count, unlike the loose part above, and this function accepts none.
    EXPECT_FALSE(Function(FC_SYNC, {"a", "b"}).handled);
    // The normal writer is back: the driver list takes the next apply.
    ASSERT_TRUE(Setting("IContrast", M_SETVALUE, {"3"}).handled);
    ASSERT_TRUE(Execute(*manager_, {}, {}, M_APPLY, {}).handled);
    int contrast = DriverList().indexOf("Contrast");
    ASSERT_GE(contrast, 0);
    EXPECT_EQ(DriverList().value(contrast + 1), "3");

    QSignalSpy notifications(manager_.get(), &IServiceManager::SignalNotification);
    // The rows run in order and each starts from the mode the last one left. The stored mode is 0:
    // row 1 keeps it, row 2 forces 1, row 3 re-reads 0 and then has 7 refused as it is not in the
    // list 0,1, row 4 forces 1 again. The last two are refused for their number of names before
    // any re-read, so the 1 stays.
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
    // Grows by one for each handled row, so the count after the six rows is 1, 2, 2, 3, 3, 3: a
    // refusal does not notify, even when it has re-read the settings.
    int expectedNotifications = 0;
    for (const auto& c : cases) {
        Exchange exchange = Function(FC_REFRESH, c.pairs);
        EXPECT_EQ(exchange.handled, c.handled) << c.what;
        EXPECT_EQ(exchange.Parameters(), QStringList{""}) << c.what;
        EXPECT_EQ(Value("UIRibbonMode"), c.ribbonMode) << c.what;
        expectedNotifications += c.handled ? 1 : 0;
        // Stops the test on a wrong count, because last() below needs at least one recorded
        // notification.
        ASSERT_EQ(notifications.count(), expectedNotifications) << c.what;
        if (c.handled) {
            EXPECT_EQ(notifications.last()[2].toStringList(), kCardKeys) << c.what;
        }
    }
    // The code after the marker has to be a number; "x1004" is refused although it ends in digits.
    EXPECT_FALSE(Execute(*manager_, {}, {}, M_SETVALUE, {";#FCT#;x1004"}).handled);
}

TEST_F(SingleSettingPrinter, AFailedPrinterChangeLeavesNoSettings) {
    using namespace coreservices;
    auto* service = static_cast<coreservices::SingleSettingServiceManager*>(manager_.get());
    // Starts from a working selection, so that the failure below has settings to drop: a failed
    // change does not fall back to the previous printer.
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
    // A second manager from the same library and context; manager_ exists beside it and keeps its
    // own state.
    ASSERT_TRUE(broken->Initialize());
    Exchange refused = Execute(*broken, {}, {}, M_CHANGEPRINTER, {Name(), "Models\\", "CardModel", "ribbons.xml"});
    EXPECT_FALSE(refused.handled);
    auto* brokenService = static_cast<coreservices::SingleSettingServiceManager*>(broken.get());
    EXPECT_EQ(brokenService->GetSettingHandle(), nullptr);
    // Differs from the missing list above, which leaves neither: here the list could be read and
    // only the settings were refused.
    EXPECT_NE(brokenService->GetRibbonList(), nullptr);
    // The first manager recovers from its failed change with a plain new one, unaffected by the
    // broken manager.
    EXPECT_TRUE(ChangePrinter().handled);
}

TEST_F(SingleSettingPrinter, SupervisedRibbonReportFromThePublishedRibbonInformation) {
    using namespace coreservices;
    // The fixture's default service is not in supervised mode, so even a correct report request is
    // refused.
    EXPECT_FALSE(Function(FC_REFRESHSUPRIBBON, {"printerName", Name(), "isAtStart", "1"}).handled) << "not supervised";
    // A service's mode comes from the values it is made with, so a new manager replaces the old
    // one and needs its own Initialize and printer change.
    manager_ = Make(SingleSettingValues("true"));
    ASSERT_TRUE(manager_->Initialize());
    ASSERT_TRUE(ChangePrinter().handled);

    // Writes the printer's ribbon group as the report reads it: items 1 to 4 are brand, code, type
    // and capacity, item 9 is the label. ASSERT macros return without a value, so they fit this
    // lambda but not the next one, which returns a string.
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
    // Returns the decoded report, or "failed" when the request is refused. Either way the reply
    // has to hold exactly one parameter.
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
        // The external tool and Qt must decode the same bytes, so the text has no form that only
        // one of them accepts.
        EXPECT_EQ(decoded, QByteArray::fromBase64(encoded));
        return QString::fromUtf8(decoded);
    };
    // Nothing published yet: no ribbon.
    EXPECT_EQ(report().toStdString(), "1;#SEP2#;0;#SEP1#;3;#SEP2#;unknown;#SEP1#;9;#SEP2#;0");

    // In a report item 2 is the type, 3 the ribbon text with its code, 4 the range, 5 the ribbon's
    // name, 6 the label, 7 whether the capacity was read, 8 the capacity and 9 the ribbon mode.
    // The value "<re>" stands for not read: the type becomes -1, a code or label "unknown", and a
    // capacity gives 7=0 without item 8. Brand 0 leaves items 1, 3 and 9.
    const struct {
        const char* what;
        const char16_t* brand;
        const char16_t* code;
        const char16_t* type;
        const char16_t* capacity;
        const char16_t* label;
        const char* items; // the report with ";" between items and "=" after the number
    } cases[] = {
        {"full", u"1", u"R5", u"1", u"40", u"Label", "1=1;2=1;3=Ribbon (R5);4=Colour;5=YMCKO;6=Label;7=1;8=40;9=0"},
        {"brand 0", u"0", u"R5", u"1", u"40", u"Label", "1=0;3=unknown;9=0"},
        {"no code", u"1", u" ", u"3", u"0", u"Label", "1=1;2=3;3=Ribbon;4=Monochrome;5=Black;6=Label;7=1;8=0;9=0"},
        {"code not read", u"1", u"<re>", u"3", u"5", u"L",
         "1=1;2=3;3=Ribbon (unknown);4=Monochrome;5=Black;6=L;7=1;8=5;9=0"},
        {"type not read", u"1", u"R5", u"<re>", u"5", u"L",
         "1=1;2=-1;3=Ribbon (R5);4=unknown;5=unknown;6=L;7=1;8=5;9=0"},
        {"capacity not read", u"1", u"R5", u"1", u"<re>", u"L", "1=1;2=1;3=Ribbon (R5);4=Colour;5=YMCKO;6=L;7=0;9=0"},
        {"label not read", u"1", u"R5", u"1", u"5", u"<re>",
         "1=1;2=1;3=Ribbon (R5);4=Colour;5=YMCKO;6=unknown;7=1;8=5;9=0"},
        // A type the list lacks has no texts of its own.
        {"type not in the list", u"1", u"R5", u"99", u"5", u"L",
         "1=1;2=99;3=Ribbon (R5);4=unknown;5=unknown;6=L;7=1;8=5;9=0"},
        // The printer's texts cannot add or replace items.
        {"separators in code and label", u"1", u"A;#SEP1#;9;#SEP2#;1", u"1", u"5", u"x;#SEP2#;y",
         "1=1;2=1;3=Ribbon (A91);4=Colour;5=YMCKO;6=xy;7=1;8=5;9=0"},
    };
    // Each row overwrites the same group and asks again without a new printer change, so the
    // report must read the published data on every request.
    for (const auto& c : cases) {
        publish(c.brand, c.code, c.type, c.capacity, c.label);
        QStringList items;
        for (const QString& each : QString(c.items).split(';')) {
            // Turns the short notation into the real one: "1=1;2=1" becomes
            // "1;#SEP2#;1;#SEP1#;2;#SEP2#;1". In the separator row the code loses its separators
            // and shrinks to "A91", so it cannot pose as an item 9 of its own.
            items.append(each.section('=', 0, 0) + ";#SEP2#;" + each.section('=', 1));
        }
        EXPECT_EQ(report().toStdString(), items.join(";#SEP1#;").toStdString()) << c.what;
    }
    // The mode is set but not applied, and the report shows it at once: item 9 comes from the
    // collection, not from the stored printer data.
    ASSERT_TRUE(Setting("UIRibbonMode", M_SETVALUE, {"1"}).handled);
    EXPECT_TRUE(report().endsWith(";#SEP1#;9;#SEP2#;1"));
    // Names in any order; exactly these two.
    EXPECT_NE(report({"printerName", Name(), "isAtStart", "1"}), "failed");
    EXPECT_EQ(report({"printerName", Name()}), "failed");
    EXPECT_EQ(report({"printerName", Name(), "isAtStart", "1", "x", "y"}), "failed");

    // Without a printer selected the mode reads "0".
    ASSERT_TRUE(Execute(*manager_, {}, {}, M_CHANGEPRINTER, {}).handled);
    // The 1 set above went away with the released settings. The rest still works because the
    // request names its printer itself.
    EXPECT_TRUE(report().endsWith(";#SEP1#;9;#SEP2#;0"));

    // A text identifier the resources lack gives their placeholder.
    QStringList unknownText = SingleSettingValues("true");
    // The last of the seven values is the identifier of the "unknown" text.
    unknownText[6] = "IDS_NONE";
    manager_ = Make(unknownText);
    ASSERT_TRUE(manager_->Initialize());
    // Brand 0 makes the report use the "unknown" text for item 3, which is where the placeholder
    // has to show.
    publish(u"0", u" ", u"0", u"0", u" ");
    EXPECT_EQ(report().toStdString(), "1;#SEP2#;0;#SEP1#;3;#SEP2#;Translation missing;#SEP1#;9;#SEP2#;0");
    EXPECT_TRUE(logger_.Has("[DEBUG  ] [SingleSettingServiceManager] [ExecuteRequest] [SingleSettingMgrBehavior] "
                            "[M_SETVALUE] [M_REFRESHSUPRIBBON] {SingleSettingServiceManager::ExecuteRequest}"));
}

// The centre service in the console supervising the emulated printer: the report is made of what it
// publishes; outside supervised mode the report is refused.
namespace {

// Takes over the whole program folder, plug-in and service of the base fixture and changes only
// the printer.
class SupervisedSetting : public SingleSettingPrinter {
protected:
    void SetUp() override {
        SingleSettingPrinter::SetUp();
        // The first printer has to be gone before the second one starts; from then on Name() gives
        // the new printer's name.
        printer_.reset();
        StartPrinter("Supervised Setting Duvo", true);
    }
};

} // namespace

TEST_F(SupervisedSetting, TheReportDecodesTheRibbonTheCentrePublishes) {
    using namespace coreservices;
    centretest::CentreService centre;
    ASSERT_TRUE(centre.Start());
    // Stops here, with the centre's log, if the printer is not taken into supervision within the
    // limit; the later waits would then fail with less to go on.
    ASSERT_FALSE(centre.WaitForSupervision(printer_->Name(), 30000).empty()) << centre.DebugLog();
    const QStringList pairs = {"printerName", Name(), "isAtStart", "1"};
    // Refused although the centre already supervises the printer: what counts is the mode the
    // service was made with.
    EXPECT_FALSE(Function(FC_REFRESHSUPRIBBON, pairs).handled) << "not supervised";

    manager_ = Make(SingleSettingValues("true"));
    ASSERT_TRUE(manager_->Initialize());
    ASSERT_TRUE(ChangePrinter().handled);
    QString report;
    // The centre publishes the ribbon once it has read the printer.
    ASSERT_TRUE(kyvtest::WaitUntil(
        [&] {
            // Keeps the last report outside the lambda so that a timeout can print it. A report
            // that starts with item 1 at 0 means no ribbon yet, so the wait goes on until that
            // item is 1.
            Exchange exchange = Function(FC_REFRESHSUPRIBBON, pairs);
            report = QString::fromUtf8(QByteArray::fromBase64(exchange.Parameters().value(0).toLatin1()));
            return exchange.handled && report.startsWith("1;#SEP2#;1;#SEP1#;");
        },
        30000))
        << report.toStdString();
    // Two lists with matching positions: the value of an item is found at the index of its number,
    // so the order of the items does not matter below.
    QStringList names;
    QStringList values;
    for (const QString& item : report.split(";#SEP1#;")) {
        names.append(item.section(";#SEP2#;", 0, 0));
        values.append(item.section(";#SEP2#;", 1));
    }
    // Checks the first seven only, since item 8 is present just when the capacity was read.
    EXPECT_EQ(names.mid(0, 7), (QStringList{"1", "2", "3", "4", "5", "6", "7"}));
    // The type as the centre published it; one the model's list does not resolve reads as not read.
    std::unique_ptr<printerdata::IPrinterDataGroupManager> published(
        printerdata::FactoryPrinterDataGroupManager::Build(printerdata::kGroupRibbon, Name16().c_str()));
    ASSERT_NE(published, nullptr);
    published->Load();
    const QString type = QString::fromStdU16String(published->GetItem(3)->GetValue());
    EXPECT_EQ(values.value(names.indexOf("2")), type == "<re>" ? "-1" : type);
    // The texts for range and ribbon name come from the model's list, so they are expected only
    // for type 4; for another type, or one not read, both are "unknown". The code in item 3 and
    // the label do not depend on the type.
    const bool known = type == "4";
    EXPECT_EQ(values.value(names.indexOf("3")), "Ribbon (R5F008E1)");
    EXPECT_EQ(values.value(names.indexOf("4")), known ? "Colour" : "unknown");
    EXPECT_EQ(values.value(names.indexOf("5")), known ? "YMCKOK" : "unknown");
    EXPECT_EQ(values.value(names.indexOf("6")), "YMCKO colour ribbon");
    // Nothing in this test sets the ribbon mode, so the model's stored 0 is reported.
    EXPECT_EQ(values.value(names.indexOf("9")), "0");
    EXPECT_EQ(centre.Stop(), 0);
}
