// The service plug-in loaded from build/bin the way the properties host loads it, and the service managers
// its names make.
#include "IServiceManager.h"
#include "IServiceManagerFactory.h"
#include "ServiceParameters.h"
#include "StandInServiceManager.h"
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

QString PluginPath() { return QString::fromStdString(kyvtest::BinDir() + "/libCoreServices.so"); }

struct Exchange {
    bool handled = false;
    std::unique_ptr<BehaviorBodyMsg> answer;
};

// What the host does with a request: split off the header, hand the rest to the manager, read the answer.
Exchange Execute(IServiceManager& manager, const BehaviorHeaderMsg& header, int msgType, int method,
                 const QStringList& parameters) {
    QString message = serialization::ComposeMessageText(header, BehaviorBodyMsg(msgType, method, new QStringList(parameters)));
    QString body;
    std::unique_ptr<BehaviorHeaderMsg> read = serialization::SplitMessageText(message, body);
    Exchange exchange;
    QString answerText;
    exchange.handled = manager.ExecuteRequest(body, read->GetParamKeys(), read->GetParamValues(), answerText);
    exchange.answer = serialization::ReadBody(answerText);
    return exchange;
}

class CoreServicesPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        loader_.setFileName(PluginPath());
        ASSERT_TRUE(loader_.load()) << loader_.errorString().toStdString();
        context_.Initialize();
    }
    void TearDown() override { loader_.unload(); }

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
    EXPECT_EQ(root->qt_metacast("Kyvern.ServiceManagerFactory/1.0"), root->qt_metacast("IServiceManagerFactory"));
    IServiceManagerFactory* factory = Factory();
    ASSERT_NE(factory, nullptr);

    const struct {
        const char* name;
        bool made;
    } names[] = {
        {"SvcSingleSetting", true}, {"SvcDeviceCom01", true},          {"SvcInfo01", true},
        {"SvcSingleSettingRules01", true}, {"SvcStandby01", true},     {"SvcLamination01", true},
        {"svcsinglesetting", false}, {"SvcInfo01 ", false},            {"", false},
        {"SvcInfo02", false},
    };
    // The parameters the services file gives the single-setting service, which it needs to initialise.
    const QStringList parameterNames = {"ConnectorsDescription", "SelectWriterDescription", "SelectReaderDescription",
                                        "SyncSelectWriterDescription"};
    const QStringList parameterValues = {"DRV,RW", "DRV", "DRV", "DRV"};
    for (const auto& entry : names) {
        std::unique_ptr<IServiceManager> manager(
            factory->create(&context_, "Ignored", entry.name, parameterNames, parameterValues));
        EXPECT_EQ(manager != nullptr, entry.made) << entry.name;
        if (manager) {
            EXPECT_NE(manager->qt_metacast("IServiceManager"), nullptr);
            // The information service also needs its text identifiers, which these parameters lack.
            const bool initializes = std::string(entry.name) != "SvcInfo01";
            EXPECT_EQ(manager->Initialize(), initializes) << entry.name;
            EXPECT_EQ(manager->Initialize(), initializes) << entry.name;
        }
    }
    EXPECT_TRUE(logger_.Has("[INFO   ] [StandInServiceManager] [Initialize] [pass] {StandInServiceManager::Initialize}"));

    // The host may delete the root after use; the next request makes a new, working one.
    delete root;
    QObject* again = loader_.instance();
    ASSERT_NE(again, nullptr);
    std::unique_ptr<IServiceManager> manager(
        qobject_cast<IServiceManagerFactory*>(again)->create(&context_, "", "SvcInfo01", {}, {}));
    EXPECT_NE(manager, nullptr);
}

TEST_F(CoreServicesPlugin, StandInAnswersRequestsSubscriptionsAndNotifiesSetValues) {
    // The stand-in of a "SingleSetting" service, as the factory still makes it for the rules service.
    auto manager = std::make_unique<coreservices::StandInServiceManager>(&context_, "SingleSetting", QStringList{},
                                                                         QStringList{});
    QSignalSpy notifications(manager.get(), &IServiceManager::SignalNotification);

    // Not initialized: nothing is read.
    Exchange early = Execute(*manager, BehaviorHeaderMsg("SingleSetting", {"SettingKey"}, {"Duplex"}), 1, 3, {"on"});
    EXPECT_FALSE(early.handled);
    ASSERT_TRUE(manager->Initialize());

    struct Case {
        const char* what;
        QStringList keys;
        QStringList values;
        int msgType;
        int method;
        bool handled;
        int answerType;
        QStringList answerParameters;
    };
    const Case cases[] = {
        {"set value", {"SettingKey"}, {"Duplex"}, 1, 3, true, 2, {}},
        {"get value", {"SettingKey"}, {"Duplex"}, 1, 5, true, 2, {"x"}},
        {"subscription 1", {"NotificationType"}, {"1"}, 1, 16, true, 2, {""}},
        {"subscription 2", {"NotificationType"}, {"2"}, 1, 16, false, 3, {""}},
        {"subscription not a number", {"NotificationType"}, {"one"}, 1, 16, false, 3, {""}},
        {"answer sent as request", {"SettingKey"}, {"Duplex"}, 2, 3, false, 3, {""}},
        {"message type not set", {}, {}, 0, 3, false, 3, {""}},
    };
    for (const Case& c : cases) {
        Exchange exchange = Execute(*manager, BehaviorHeaderMsg("SingleSetting", c.keys, c.values), c.msgType, c.method,
                                    c.method == 5 ? QStringList{"x"} : QStringList{"on"});
        EXPECT_EQ(exchange.handled, c.handled) << c.what;
        ASSERT_NE(exchange.answer, nullptr) << c.what;
        EXPECT_EQ(exchange.answer->GetMsgType(), c.answerType) << c.what;
        EXPECT_EQ(exchange.answer->GetMethodType(), c.method) << c.what;
        EXPECT_EQ(*exchange.answer->GetParametersList(), c.answerParameters) << c.what;
    }
    // Only the set value of a setting notified, with the setting's key.
    ASSERT_EQ(notifications.count(), 1);
    EXPECT_EQ(notifications[0][0].toString(), "SingleSetting");
    EXPECT_EQ(notifications[0][1].toInt(), 1);
    EXPECT_EQ(notifications[0][2].toStringList(), QStringList{"Duplex"});

    // A body that does not read is not executed.
    QString answer;
    EXPECT_FALSE(manager->ExecuteRequest("<Behavior:Body/>", {}, {}, answer));
}

TEST(ServiceParameters, FirstOccurrenceExactNameAndOnlyTrueSetsAFlag) {
    using coreservices::ParameterFlag;
    using coreservices::ParameterValue;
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
        EXPECT_EQ(ParameterFlag(c.names, c.values, "isInSupervisedMode"), c.supervised) << c.names.join(",").toStdString();
    }
    EXPECT_EQ(ParameterValue({"a", "textID1", "textID1"}, {"0", "first", "second"}, "textID1"), "first");
    EXPECT_EQ(ParameterValue({"textid1"}, {"x"}, "textID1"), "");
}
