// The dialog's sample model (the suite's model set, data/Models/KyvernDuvo) through the setting-rules
// service against an emulated printer: every connector of the model reads its keys, a printer setting is
// written to the printer and read back, and a ribbon of the sample list drives its presets.
#include "TestPaths.h"
#include "SettingServiceFixture.h"

using namespace coreservicestest;

namespace {

class SampleModelRules : public SingleSettingPrinter {
protected:
    void SetUp() override {
        SingleSettingPrinter::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        const QString model = program_ + "/Models/KyvernDuvo";
        ASSERT_TRUE(QDir().mkpath(model));
        for (const char* file : {"settings.xml", "formats.xml", "registry_map.xml", "ribbon_list.xml"}) {
            ASSERT_TRUE(QFile::copy(QString::fromStdString(kyvtest::TestPath("KYV_SAMPLE_MODEL_DIR")) + "/" + file,
                                    model + "/" + file))
                << file;
        }
        rights_ =
            std::make_unique<PrinterUserRightHelperManager>(&logger_, QStringList{"printerName"}, QStringList{Name()});
        ASSERT_TRUE(rights_->Initialize());
        ASSERT_TRUE(context_->RegisterHelper("PrinterUserRightHelper", rights_.get()));
        // Every connector of the model reads and writes, the printer's too.
        auto* factory = qobject_cast<IServiceManagerFactory*>(loader_.instance());
        rules_.reset(factory->create(context_.get(), "SingleSetting", "SvcSingleSettingRules01", SingleSettingNames(),
                                     {"DRV,R*W*;DRVP,R*W*;DEV,R*W*;PRN,R*W*;VAR,RW", "VAR", "VAR", "PRN", "false",
                                      "IDS_RIBBON_1", "IDS_RIBBON_2"}));
        ASSERT_NE(rules_, nullptr);
        ASSERT_TRUE(rules_->Initialize());
    }
    void TearDown() override {
        rules_.reset();
        if (rights_ != nullptr) {
            context_->UnregisterHelper("PrinterUserRightHelper");
        }
        rights_.reset();
        SingleSettingPrinter::TearDown();
    }
    Exchange Change() {
        return Execute(*rules_, {}, {}, coreservices::M_CHANGEPRINTER,
                       {Name(), "Models\\", "KyvernDuvo", "ribbon_list.xml"});
    }
    Exchange RulesSetting(const QString& key, int method, const QStringList& parameters = {}) {
        return Execute(*rules_, {"SettingKey"}, {key}, method, parameters);
    }
    QString RulesValue(const QString& key) { return RulesSetting(key, coreservices::M_GETVALUE).Parameters().value(0); }

    std::unique_ptr<PrinterUserRightHelperManager> rights_;
    std::unique_ptr<IServiceManager> rules_;
};

} // namespace

TEST_F(SampleModelRules, EveryConnectorReadsAndThePrinterKeepsItsSettings) {
    using namespace coreservices;
    ClearCommands();
    Exchange changed = Change();
    ASSERT_TRUE(changed.handled) << changed.text.toStdString();
    // One key or more of each connector: driver ("DRV"), driver property ("DRVP"), DEVMODE ("DEV"), printer.
    const struct {
        const char* key;
        const char* value;
    } read[] = {
        {"FBlackManagement", "TEXTINBLACK"},
        {"IPipeDefinition", "||"},
        {"GRibbonType", "YMCKO"},
        {"IGDuplexPreset", "3"},
        {"GDuplexType", "SIMPLEX_C"},
        {"Duplex", "NONE"},
        {"Orientation", "PORTRAIT"},
        {"GMagCoercivity", "HICO"},
        {"IShortPanelShift", "3"},
        {"IGMonochromeSpeed", "10"},
        {"PStandby", "0"},
    };
    for (const auto& r : read) {
        EXPECT_EQ(RulesValue(r.key), r.value) << r.key;
    }
    for (const char* command : {"Rmcc", "Rsps", "Rmsp", "Rsdt"}) {
        EXPECT_TRUE(Received(command)) << command;
    }

    // Written on apply (the printer's in its own terms) and read back by the next change.
    ASSERT_TRUE(RulesSetting("IFThresholdValue", M_SETVALUE, {"77"}).handled);
    ASSERT_TRUE(RulesSetting("Orientation", M_SETVALUE, {"LANDSCAPE_CC90"}).handled);
    ASSERT_TRUE(RulesSetting("GMagCoercivity", M_SETVALUE, {"LOCO"}).handled);
    ASSERT_TRUE(RulesSetting("IShortPanelShift", M_SETVALUE, {"7"}).handled);
    ASSERT_TRUE(RulesSetting("IGMonochromeSpeed", M_SETVALUE, {"4"}).handled);
    ClearCommands();
    ASSERT_TRUE(Execute(*rules_, {}, {}, M_APPLY, {}).handled);
    for (const char* command : {"Pmcc;l", "Psps;7", "Pmsp;4"}) {
        EXPECT_TRUE(Received(command)) << command;
    }
    ASSERT_TRUE(Change().handled);
    EXPECT_EQ(RulesValue("IFThresholdValue"), "77");
    EXPECT_EQ(RulesValue("Orientation"), "LANDSCAPE_CC90");
    EXPECT_EQ(RulesValue("GMagCoercivity"), "LOCO");
    EXPECT_EQ(RulesValue("IShortPanelShift"), "7");
    EXPECT_EQ(RulesValue("IGMonochromeSpeed"), "4");

    // The sample ribbons drive the presets: the monochrome ribbon with overlay takes its default preset (key 1,
    // "DUPLEX_KK"); back on the colour ribbon, a duplex type that two presets share picks the custom one.
    ASSERT_TRUE(RulesSetting("GRibbonType", M_SETVALUE, {"KO"}).handled);
    EXPECT_EQ(RulesValue("IGDuplexPreset"), "2");
    EXPECT_EQ(RulesValue("GDuplexType"), "DUPLEX_KK");
    ASSERT_TRUE(RulesSetting("GRibbonType", M_SETVALUE, {"YMCKO"}).handled);
    EXPECT_EQ(RulesValue("IGDuplexPreset"), "1");
    ASSERT_TRUE(RulesSetting("GDuplexType", M_SETVALUE, {"DUPLEX_CC"}).handled);
    EXPECT_EQ(RulesValue("IGDuplexPreset"), "4");
}
