// The notification behaviour manager with the tests' recording behaviour plug-in beside the program.
#include "BehaviorItemManager.h"
#include "HostTestSupport.h"
#include "NotificationBehaviorManager.h"
#include "../../Host/TransversalServicesProvider.h"
#include "PluginRecorder.h"
#include "UiTestSupport.h"
#include "serialization/BehaviorBodyMsg.h"
#include "serialization/BehaviorMessageText.h"

#include <QPluginLoader>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

namespace {

using Recorder = uitest::BehaviorRecorder;

// Runs the manager against a plug-in that records what it is given. Members are built before the
// constructor body, so the recorder's Clear has emptied earlier posts before a test starts.
// Declaration order matters at the end too: members go in reverse, so the context is destroyed
// before the logger, config and resources it was handed as raw pointers.
class NotificationBehaviorTest : public ::testing::Test {
protected:
    NotificationBehaviorTest() {
        const std::string plugin = kyvtest::TestsDir() + "/libDKyvUIPTestBehavior.so";
        // The tests name the plug-in "DKyvUIPTestBehavior.dll", and this link is the library that
        // satisfies the name inside the program folder. It leads to the same file the recorder
        // loads, so both sides share one loaded library and its records.
        EXPECT_EQ(0, ::symlink(plugin.c_str(), (program_.Path() + "/libDKyvUIPTestBehavior.so").c_str()));
        context_ = std::make_unique<TransversalServicesProvider>(&logger_, &config_, &resources_);
        context_->Initialize();
    }
    std::unique_ptr<IBehaviorItemManager> Item(const QString& type, const QStringList& names, const QStringList& values,
                                               const QString& file = "DKyvUIPTestBehavior.dll") {
        return FactoryBehaviorItemManager::Build(type, file, names, values);
    }
    // The builder returns the interface type; release() passes ownership on to the concrete type
    // the tests need. The item is only lent, so each test declares it before the manager and it is
    // destroyed after it.
    std::unique_ptr<NotificationBehaviorManager> Make(IBehaviorItemManager* item) {
        return std::unique_ptr<NotificationBehaviorManager>(static_cast<NotificationBehaviorManager*>(
            FactoryNotificationBehaviorManager::Build(context_.get(), item).release()));
    }
    // Whether one of the posted texts ("<type>|<body>") is a request body with that method code.
    static bool HasMethod(const QStringList& posts, int code) {
        for (const QString& post : posts) {
            // Only what follows the first '|' is parsed. Without a '|', indexOf gives -1 and
            // mid(0) takes the whole text.
            std::unique_ptr<BehaviorBodyMsg> body = serialization::ReadBody(post.mid(post.indexOf('|') + 1));
            if (body != nullptr && body->GetMsgType() == 1 && body->GetMethodType() == code &&
                body->GetParametersList()->isEmpty()) {
                return true;
            }
        }
        return false;
    }

    hosttest::ProgramFolder program_;
    uitest::TableConfig config_;
    uitest::TableResources resources_;
    hosttest::RecordingLogger logger_;
    std::unique_ptr<TransversalServicesProvider> context_;
    Recorder recorder_;
};

TEST_F(NotificationBehaviorTest, SubscribesOnceRelaysOnTheGuiThreadAndUnsubscribesAtTheEnd) {
    auto item = Item("recorder", {"NotificationType", "Other"}, {"1", "x"});
    auto manager = Make(item.get());
    EXPECT_EQ(1, manager->GetNotificationType());
    EXPECT_FALSE(manager->Connect()); // before Initialize: nothing sent
    EXPECT_TRUE(recorder_.Posts().isEmpty());
    ASSERT_TRUE(manager->Initialize());
    EXPECT_EQ((QStringList{"NotificationType", "Other", "PipeRoot", "PipeID"}), item->GetParamNames());
    EXPECT_EQ(QString::number(::getpid()), item->GetParamValues().last()); // no "SPID": the process id
    EXPECT_TRUE(manager->Initialize());
    EXPECT_EQ(4, item->GetParamNames().size()); // no second load
    EXPECT_EQ(1u, logger_.Count("[NotificationBehaviorManager] [Initialize] [pass]"));

    // An initialised manager that is not subscribed reports success here. A manager whose
    // Initialize failed returns false instead, as the next test checks.
    EXPECT_TRUE(manager->Disconnect()); // not subscribed: nothing sent
    EXPECT_TRUE(recorder_.Posts().isEmpty());
    ASSERT_TRUE(manager->Connect());
    // The second Connect succeeds without posting, so the single post is the first call's
    // subscription, method code 16.
    EXPECT_TRUE(manager->Connect());
    ASSERT_EQ(1, recorder_.Posts().size());
    EXPECT_TRUE(HasMethod(recorder_.Posts(), 16));
    EXPECT_TRUE(recorder_.Posts().first().startsWith("recorder|<"));
    EXPECT_TRUE(recorder_.Posts().first().endsWith(">")); // trimmed

    QThread* deliveredOn = nullptr;
    QList<QStringList> received;
    // The lambda is connected without a context object, so it runs in whichever thread emits the
    // signal. That makes deliveredOn a true record of the manager's emitting thread.
    QObject::connect(manager.get(), &INotificationBehaviorManager::SignalNotification,
                     [&](QString type, int notificationType, QStringList values) {
                         deliveredOn = QThread::currentThread();
                         received.append(QStringList{type, QString::number(notificationType)} + values);
                     });
    recorder_.Notify(1, {"UIRibbonMode", "2"});
    recorder_.Notify(1, {});
    // Waiting by qWaitFor keeps this thread's event loop running, which a notification handed over
    // to the GUI thread needs in order to arrive. "Test" in the results is Notify's default
    // service type.
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }, 5000));
    EXPECT_EQ((QStringList{"Test", "1", "UIRibbonMode", "2"}), received.at(0));
    EXPECT_EQ((QStringList{"Test", "1"}), received.at(1)); // an empty value list unchanged
    EXPECT_EQ(QThread::currentThread(), deliveredOn);

    // Destroying a subscribed manager posts the unsubscription, method code 17, and takes the
    // behaviour object with it, so Alive drops to 0.
    manager.reset();
    ASSERT_EQ(2, recorder_.Posts().size());
    EXPECT_TRUE(HasMethod({recorder_.Posts().last()}, 17));
    EXPECT_EQ(0, recorder_.Alive());
}

TEST_F(NotificationBehaviorTest, FailuresLeaveTheStateAsItWas) {
    struct Case {
        const char* what;
        QString type;
        QStringList names;
        QStringList values;
        QString file;
        bool loads; // a plug-in load was tried (the pipe parameters were added)
    };
    // The first four cases fail before the item is touched: a missing, zero or non-numeric type,
    // or a missing file. The last two get as far as the plug-in, so "PipeRoot" has been added
    // although Initialize still fails.
    const Case cases[] = {
        {"no NotificationType", "recorder", {}, {}, "DKyvUIPTestBehavior.dll", false},
        {"NotificationType 0", "recorder", {"NotificationType"}, {"0"}, "DKyvUIPTestBehavior.dll", false},
        {"NotificationType abc", "recorder", {"NotificationType"}, {"abc"}, "DKyvUIPTestBehavior.dll", false},
        {"no plug-in file", "recorder", {"NotificationType"}, {"1"}, "Missing.dll", false},
        {"unknown type", "nothing", {"NotificationType"}, {"1"}, "DKyvUIPTestBehavior.dll", true},
        {"behaviour not initialised", "uninitialised", {"NotificationType"}, {"1"}, "DKyvUIPTestBehavior.dll", true},
    };
    for (const Case& c : cases) {
        auto item = Item(c.type, c.names, c.values, c.file);
        auto manager = Make(item.get());
        EXPECT_FALSE(manager->Initialize()) << c.what;
        EXPECT_EQ(c.loads, item->GetParamNames().contains("PipeRoot")) << c.what;
        EXPECT_FALSE(manager->Connect()) << c.what;
        EXPECT_FALSE(manager->Disconnect()) << c.what;
    }
    EXPECT_EQ(0, recorder_.Alive()); // the behaviour that failed its Initialize went with its manager
    EXPECT_TRUE(recorder_.Posts().isEmpty());
    EXPECT_TRUE(logger_.Has("[ERROR  ] [NotificationBehaviorManager] [Initialize] [fail] "
                            "{NotificationBehaviorManager::Initialize}"));

    // A refused subscription leaves the manager unsubscribed: its end sends nothing more.
    config_.config["SPID"] = "Fixed";
    auto item = Item("refuser", {"NotificationType"}, {"2"});
    auto manager = Make(item.get());
    ASSERT_TRUE(manager->Initialize());
    // With "SPID" configured, the pipe id is that value and not the process id seen in the first
    // test.
    EXPECT_EQ("Fixed", item->GetParamValues().last());
    EXPECT_FALSE(manager->Connect());
    EXPECT_FALSE(manager->IsSubscribed());
    EXPECT_TRUE(logger_.Has("[ERROR  ] [NotificationBehaviorManager] [Connect] [fail] "
                            "{NotificationBehaviorManager::Connect}"));
    manager.reset();
    // The one post is the refused subscription itself. A second would mean that the destructor had
    // tried to unsubscribe.
    EXPECT_EQ(1, recorder_.Posts().size());
}

} // namespace
