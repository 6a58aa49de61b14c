// The behaviour plug-in as the host loads it: from build/bin with the Qt plug-in loader.
#include "TestPaths.h"
#include "BehaviorTestSupport.h"
#include "IBehaviorManagerFactory.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>

namespace {

// Both tests reach the plug-in through one loader per fixture. The constructor only names the
// library and registers the helper. The library's code is loaded when a test first calls
// instance(), so a missing or broken library shows up in the tests' null checks.
class CoreBehaviorPluginTest : public BehaviorTest {
protected:
    CoreBehaviorPluginTest()
        : loader_(QString::fromStdString(kyvtest::BinDir() + "/libCoreBehavior.so")),
          helper_(QString::fromStdString(kyvtest::TestPath("KYV_COREBEHAVIOR_FIXTURES") + "/model")) {
        // The host gets the address of a member, so the helper has to stay in the fixture for the
        // whole test. It is registered here, before any test creates a manager.
        host_.RegisterHelper("PrinterItemHelper", &helper_);
    }

    QPluginLoader loader_;
    TestPrinterItemHelper helper_;
};

TEST_F(CoreBehaviorPluginTest, LoadsWithItsInterfaceAndKeyTable) {
    // QPluginLoader reads the metadata without loading the library, so these two checks cover what
    // a host can learn before it runs plug-in code.
    const QJsonObject meta = loader_.metaData();
    EXPECT_EQ(meta.value("IID").toString(), "Kyvern.BehaviorManagerFactory/1.0");
    // The eleven keys match the eleven rows of the table in the next test. A new key needs a row
    // there and a new count here.
    EXPECT_EQ(meta.value("MetaData").toObject().value("Keys").toArray().size(), 11);
    QObject* root = loader_.instance();
    ASSERT_NE(root, nullptr) << loader_.errorString().toStdString();
    IBehaviorManagerFactory* factory = qobject_cast<IBehaviorManagerFactory*>(root);
    ASSERT_NE(factory, nullptr);
    // The pointers are compared as void* because a cast to an interface may give another address
    // than the root object. The interface's name and its IID must both lead to that interface, the
    // class name to the root itself.
    EXPECT_EQ(root->qt_metacast("IBehaviorManagerFactory"), static_cast<void*>(factory));
    EXPECT_EQ(root->qt_metacast("Kyvern.BehaviorManagerFactory/1.0"), static_cast<void*>(factory));
    EXPECT_EQ(root->qt_metacast("CoreBehaviorManagerFactory"), static_cast<void*>(root));
    EXPECT_EQ(root->qt_metacast("Unknown"), nullptr);

    // A deleted root is made again on the next request.
    delete root;
    QObject* again = loader_.instance();
    ASSERT_NE(again, nullptr);
    QStringList keys = Keys();
    QStringList values = Values();
    std::unique_ptr<IBehaviorManager> manager(
        qobject_cast<IBehaviorManagerFactory*>(again)->create(&host_, "Info01", keys, values));
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->Initialize());
}

// Every key makes its manager with the transport it calls for: a request transport opens a request
// connection for a Post, a notification transport refuses a request that is not a subscription, and the
// trivial manager answers without any connection.
TEST_F(CoreBehaviorPluginTest, EveryKeyMakesItsManagerWithItsTransport) {
    enum Transport { kNone, kRequest, kNotification };
    const struct {
        const char* key;
        const char* serviceType;
        Transport transport;
    } cases[] = {
        {"TrivialSingleSetting", "", kNone},
        {"singlesetting", "SingleSetting", kRequest},
        {"SINGLESETTINGMGR", "SingleSetting", kRequest},
        {"SingleSettingNtf", "SingleSetting", kNotification},
        {"DeviceCom01", "DeviceCom01", kRequest},
        {"Info01", "Info01", kRequest},
        {"Info01Ntf", "Info01", kNotification},
        {"SingleSetting02", "SingleSetting", kRequest},
        {"Standby01", "Standby01", kRequest},
        {"SingleSetting03", "SingleSetting", kRequest},
        {"Lamination01", "Lamination01", kRequest},
    };
    IBehaviorManagerFactory* factory = qobject_cast<IBehaviorManagerFactory*>(loader_.instance());
    ASSERT_NE(factory, nullptr);
    SetSetting("Color", "1");
    SetSetting("Selector", "1");
    SetSetting("KeyA", "a");
    for (const auto& c : cases) {
        // All managers get the same six pairs, matched by position: SettingKey goes with Color,
        // MappingFile with mapping.xml, RibbonKey with Selector. The lists are built anew in each
        // round, so nothing create() does to them carries over.
        QStringList keys =
            Keys({"SettingKey", "NotificationType", "MappingFile", "MappingName", "RibbonFile", "RibbonKey"});
        QStringList values = Values({"Color", "1", "mapping.xml", "ColorMapping", "ribbons.xml", "Selector"});
        std::unique_ptr<IBehaviorManager> manager(factory->create(&host_, c.key, keys, values));
        ASSERT_NE(manager, nullptr) << c.key;
        EXPECT_EQ(manager->GetServiceType(), c.serviceType) << c.key;
        ASSERT_TRUE(manager->Initialize()) << c.key;
        // Counted after Initialize, so that only connections opened by the Post below are judged.
        const size_t connections = server_.ClientTypes().size();
        QString message = Body(5);
        // kNone also expects success here; the count below then shows that it was reached without
        // a connection.
        EXPECT_EQ(manager->Post(message), c.transport != kNotification) << c.key;
        const auto types = server_.ClientTypes();
        if (c.transport == kRequest) {
            ASSERT_GT(types.size(), connections) << c.key;
            EXPECT_EQ(types.back(), 1u) << c.key;
        } else {
            EXPECT_EQ(types.size(), connections) << c.key;
        }
    }
    QStringList keys;
    QStringList values;
    // Spelling may differ in case, as SingleSettingNtf here and singlesettingntf in the round trip
    // test show, but the whole name has to match.
    for (const char* unknown : {"single setting", "", "singlesetting04", "SvcSingleSetting"}) {
        EXPECT_EQ(factory->create(&host_, unknown, keys, values), nullptr) << unknown;
    }
}

} // namespace
