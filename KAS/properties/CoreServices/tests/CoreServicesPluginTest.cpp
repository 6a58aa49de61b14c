// The service plug-in loaded from build/bin the way the properties host loads it, and the service managers
// its names make.
#include "IServiceManager.h"
#include "IServiceManagerFactory.h"
#include "ServiceParameters.h"
#include "TestHostContext.h"
#include "TestLogger.h"

#include "serialization/BehaviorMessageText.h"

#include "TempMachineRoot.h"

#include <QJsonObject>
#include <QPluginLoader>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>
#include <string>

using coreservicestest::TestHostContext;
using coreservicestest::TestLogger;

namespace {

// Loads libCoreServices.so from the build's binary folder through QPluginLoader, casts its root
// object to IServiceManagerFactory and asks that factory for service managers by name. The fixture
// loads the library before a test and unloads it afterwards, so a manager has to be destroyed
// inside the test body, while its code is still mapped. The parameter test at the end calls
// ParameterFlag and ParameterValue directly and needs neither the fixture nor the loaded library.
QString PluginPath() {
    return QString::fromStdString(kyvtest::BinDir() + "/libCoreServices.so");
}

class CoreServicesPlugin : public ::testing::Test {
protected:
    // A failed load ends SetUp with the loader's own error text, and GoogleTest then skips the
    // test body, which could not work without the root object.
    void SetUp() override {
        loader_.setFileName(PluginPath());
        ASSERT_TRUE(loader_.load()) << loader_.errorString().toStdString();
        context_.Initialize();
    }
    void TearDown() override { loader_.unload(); }

    // The loader keeps ownership of the root object, so callers do not delete the result. It is
    // null when the root does not offer the interface.
    IServiceManagerFactory* Factory() { return qobject_cast<IServiceManagerFactory*>(loader_.instance()); }

    QPluginLoader loader_;
    TestLogger logger_;
    TestHostContext context_{&logger_};
};

} // namespace

TEST_F(CoreServicesPlugin, LoadsByInterfaceAndMakesTheSixServicesByExactName) {
    EXPECT_EQ(loader_.metaData().value("IID").toString(), "Kyvern.ServiceManagerFactory/1.0");
    QObject* root = loader_.instance();
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root->qt_metacast("CoreServicesManagerFactory"), nullptr);
    EXPECT_NE(root->qt_metacast("IServiceManagerFactory"), nullptr);
    // qobject_cast to an interface goes by its identifier, so the identifier and the class name
    // have to lead to the same address.
    EXPECT_EQ(root->qt_metacast("Kyvern.ServiceManagerFactory/1.0"), root->qt_metacast("IServiceManagerFactory"));
    IServiceManagerFactory* factory = Factory();
    ASSERT_NE(factory, nullptr);

    const struct {
        const char* name;
        bool made;
    } names[] = {
        {"SvcSingleSetting", true},
        {"SvcDeviceCom01", true},
        {"SvcInfo01", true},
        {"SvcSingleSettingRules01", true},
        {"SvcStandby01", true},
        {"SvcLamination01", true},
        {"svcsinglesetting", false},
        {"SvcInfo01 ", false},
        {"", false},
        {"SvcInfo02", false},
    };
    // The parameters the services file gives the single-setting service, which it needs to initialise.
    const QStringList parameterNames = {"ConnectorsDescription", "SelectWriterDescription", "SelectReaderDescription",
                                        "SyncSelectWriterDescription"};
    const QStringList parameterValues = {"DRV,RW", "DRV", "DRV", "DRV"};
    for (const auto& entry : names) {
        // The caller owns what create returns; the unique_ptr deletes it at the end of each round,
        // before the library is unloaded.
        std::unique_ptr<IServiceManager> manager(
            factory->create(&context_, "Ignored", entry.name, parameterNames, parameterValues));
        EXPECT_EQ(manager != nullptr, entry.made) << entry.name;
        if (manager) {
            EXPECT_NE(manager->qt_metacast("IServiceManager"), nullptr);
            // The laminator service needs its matrix file and texts, the information service its text
            // identifiers; these parameters give neither.
            const bool initializes =
                std::string(entry.name) != "SvcLamination01" && std::string(entry.name) != "SvcInfo01";
            EXPECT_EQ(manager->Initialize(), initializes) << entry.name;
            // The repeated call is deliberate: a second Initialize has to give the same answer as
            // the first, whether success or failure.
            EXPECT_EQ(manager->Initialize(), initializes) << entry.name;
        }
    }

    // The host may delete the root after use; the next request makes a new, working one.
    delete root;
    // The earlier factory pointer dangles once the root is deleted, so the interface is fetched
    // again from the new object.
    QObject* again = loader_.instance();
    ASSERT_NE(again, nullptr);
    std::unique_ptr<IServiceManager> manager(
        qobject_cast<IServiceManagerFactory*>(again)->create(&context_, "", "SvcInfo01", {}, {}));
    EXPECT_NE(manager, nullptr);
}

TEST(ServiceParameters, FirstOccurrenceExactNameAndOnlyTrueSetsAFlag) {
    using coreservices::ParameterFlag;
    using coreservices::ParameterValue;
    // The first occurrence decides: "false" followed by "true" gives false, and a later entry
    // cannot switch the flag on.
    const struct {
        QStringList names;
        QStringList values;
        bool supervised;
    } cases[] = {
        {{"isInSupervisedMode"}, {"true"}, true},
        {{"isInSupervisedMode", "isInSupervisedMode"}, {"true", "false"}, true},
        {{"isInSupervisedMode", "isInSupervisedMode"}, {"false", "true"}, false},
        {{"isInSupervisedMode"}, {"True"}, false},
        {{"IsInSupervisedMode"}, {"true"}, false},
        {{}, {}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParameterFlag(c.names, c.values, "isInSupervisedMode"), c.supervised)
            << c.names.join(",").toStdString();
    }
    EXPECT_EQ(ParameterValue({"a", "textID1", "textID1"}, {"0", "first", "second"}, "textID1"), "first");
    // An absent name compares equal to an empty text, so a caller cannot tell it from a parameter
    // given as empty.
    EXPECT_EQ(ParameterValue({"textid1"}, {"x"}, "textID1"), "");
}
