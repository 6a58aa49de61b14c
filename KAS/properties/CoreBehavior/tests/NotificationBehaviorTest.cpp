// Notification subscriptions through the notification transport, and their delivery on the GUI thread.
#include "BehaviorTestSupport.h"
#include "Info01NtfBehaviorManager.h"
#include "SingleSettingNtfBehaviorManager.h"
#include "StdPipeNotificationClientBehaviorManager.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <chrono>

namespace {

// Each test builds a manager on top of a real notification transport and uses the server both to
// see the subscription and to push values back. The transport is kept apart so that a test can ask
// for its state or post to it directly.
class NotificationTest : public BehaviorTest {
protected:
    // A manager of type M with its notification transport (kept for the checks).
    template <typename M> std::unique_ptr<IBehaviorManager> Make(const QString& notificationType) {
        const QStringList keys = Keys({"NotificationType"});
        const QStringList values = Values({notificationType});
        // transport_ is an extra pointer to the object passed to the manager, and the fixture does
        // not delete it. Each call of Make replaces it, so it belongs to the manager made last.
        transport_ = new StdPipeNotificationClientBehaviorManager(&host_, keys, values);
        return std::make_unique<M>(&host_, keys, values, transport_);
    }

    // A whole subscription message as the host's relay builds it through a manager.
    QString Subscription(const QString& serviceType, const QString& type, int method, int msgType = 1) {
        // A null type leaves the key out of the header altogether, while an empty but non-null
        // type would keep the key with an empty value.
        BehaviorHeaderMsg header(serviceType, type.isNull() ? QStringList() : QStringList{"NotificationType"},
                                 type.isNull() ? QStringList() : QStringList{type});
        return serialization::ComposeMessageText(header, Body(method, {}, msgType));
    }

    StdPipeNotificationClientBehaviorManager* transport_ = nullptr;
};

TEST_F(NotificationTest, NotificationsReachTheOwnerOnTheGuiThreadWithEmptyValuesKept) {
    auto manager = Make<SingleSettingNtfBehaviorManager>("1");
    ASSERT_TRUE(manager->Initialize());
    EXPECT_EQ(manager->GetServiceType(), "SingleSetting");
    QSignalSpy spy(manager.get(), SIGNAL(SignalNotification(QString, int, QStringList)));
    std::vector<bool> onGuiThread;
    QObject::connect(manager.get(), &IBehaviorManager::SignalNotification, manager.get(),
                     [&](QString, int, QStringList) {
                         onGuiThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
                     });
    QString subscribe = Body(16);
    ASSERT_TRUE(manager->Post(subscribe));
    ASSERT_TRUE(server_.WaitForSubscribers(1, 10000));
    // The two waits look at different ends: the server has seen the subscriber, and the client has
    // noted that it is subscribed. The checks below need both.
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport_->IsSubscribed(); }, 5000));
    // Notification connections announce themselves as client type 2, where request connections use
    // 1.
    EXPECT_EQ(server_.ClientTypes(), std::vector<uint32_t>{2});

    // 3000 bytes become 4000 Base64 characters; with 2048 to a frame that takes at least two
    // frames.
    const std::string longValue(3000, 'v'); // Base64 of more than 2048 characters: several frames
    const struct {
        std::vector<std::string> pushed;
        // Differs from what was pushed where a value holds a semicolon, which separates values:
        // "x;y" arrives as "x" and "y". An empty value between two others is kept.
        QStringList delivered;
    } cases[] = {
        {{"a", "", "c"}, {"a", "", "c"}},
        {{"x;y"}, {"x", "y"}},
        {{"d\xC3\xA9j\xC3\xA0", longValue},
         {QString::fromUtf8("d\xC3\xA9j\xC3\xA0"), QString::fromStdString(longValue)}},
    };
    for (const auto& c : cases) {
        // The spy collects over all rounds, so each round waits for one more entry than it found
        // and reads the entry at that index.
        const int before = spy.count();
        ASSERT_TRUE(server_.Push(c.pushed));
        ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() > before; }, 5000));
        ASSERT_EQ(spy.count(), before + 1); // delivered once, after its last frame
        const QList<QVariant> arguments = spy.at(before);
        EXPECT_EQ(arguments.at(0).toString(), "SingleSetting");
        EXPECT_EQ(arguments.at(1).toInt(), 1);
        EXPECT_EQ(arguments.at(2).toStringList(), c.delivered);
    }
    // One entry for each of the three pushes, all received on the application's thread.
    EXPECT_EQ(onGuiThread, std::vector<bool>(3, true));
    // Filled beforehand, so that the check below shows Get clearing it even when it fails.
    QString answer = "kept";
    EXPECT_FALSE(manager->Get(answer)); // the subscription's answer is never handed on
    EXPECT_TRUE(answer.isEmpty());

    QString unsubscribe = Body(17);
    // The limit of one second shows that unsubscribing interrupts the pending read rather than
    // waiting for another notification.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(manager->Post(unsubscribe)); // closes the connection while it waits for a notification
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
    EXPECT_FALSE(transport_->IsSubscribed());
    // With the only subscriber gone, the push has nobody to go to and reports false.
    EXPECT_FALSE(server_.Push({"after"}));

    // The same behaviour subscribes again after it unsubscribed.
    QString again = Body(16);
    ASSERT_TRUE(manager->Post(again));
    // The server's count goes on from the first subscription, although that one is closed, so the
    // second makes it 2.
    ASSERT_TRUE(server_.WaitForSubscribers(2, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport_->IsSubscribed(); }, 5000));
}

TEST_F(NotificationTest, TheTransportActsOnlyOnSubscriptionsItKnows) {
    auto manager = Make<SingleSettingNtfBehaviorManager>("1");
    // The messages below go straight to the transport, so it is initialized here without the
    // manager, and they have to bring their own header.
    ASSERT_TRUE(transport_->Initialize());
    // Five rows are refused because one part of the message is wrong. Unsubscribing without a
    // subscription counts as done: it succeeds, but like the others opens no connection.
    const struct {
        const char* what;
        QString message;
        bool posts;
    } cases[] = {
        {"another service type", Subscription("Standby01", "1", 16), false},
        {"no notification type", Subscription("SingleSetting", QString(), 16), false},
        {"not a request", Subscription("SingleSetting", "1", 16, 2), false},
        {"another method", Subscription("SingleSetting", "1", 5), false},
        {"no header", Body(16), false},
        {"unsubscribe without a subscription", Subscription("SingleSetting", "1", 17), true},
    };
    for (const auto& c : cases) {
        // The row is const, so Post is given a copy of its own.
        QString message = c.message;
        EXPECT_EQ(transport_->Post(message), c.posts) << c.what;
    }
    EXPECT_TRUE(server_.ClientTypes().empty()); // none of them connected

    // The transport signals on its client's thread; a receiver on this thread gets it queued.
    QObject receiver;
    QList<QVariantList> received;
    QObject::connect(transport_, &IBehaviorManager::SignalNotification, &receiver,
                     [&](QString serviceType, int type, QStringList values) {
                         received.append({serviceType, type, values});
                     });
    // The type is 3 although the transport was made with 1. The check for 3 below therefore shows
    // that the delivered type comes from the subscription message.
    QString subscribe = Subscription("SingleSetting", "3", 16);
    ASSERT_TRUE(transport_->Post(subscribe));
    ASSERT_TRUE(server_.WaitForSubscribers(1, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport_->IsSubscribed(); }, 5000));
    ASSERT_TRUE(server_.Push({"x", "y"}));
    // Waiting this way runs the event loop; a plain sleep would leave the queued signal
    // undelivered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 5000));
    EXPECT_EQ(received.at(0).at(0).toString(), "SingleSetting");
    EXPECT_EQ(received.at(0).at(1).toInt(), 3);
    EXPECT_EQ(received.at(0).at(2).toStringList(), (QStringList{"x", "y"}));
    EXPECT_TRUE(host_.LogHas({"[StdPipeNotificationClientBehaviorManager] [Post] [ServiceType1] [M_CONNECTNTF]"}));
}

TEST_F(NotificationTest, InformationNotificationsNeedTheirTypeAndAreMarkedAsTheSecondService) {
    // The key is there but its value is empty, which is enough to make Initialize fail.
    auto withoutType = Make<Info01NtfBehaviorManager>("");
    EXPECT_FALSE(withoutType->Initialize());
    auto manager = Make<Info01NtfBehaviorManager>("1");
    ASSERT_TRUE(manager->Initialize());
    EXPECT_EQ(manager->GetServiceType(), "Info01");
    QSignalSpy spy(manager.get(), SIGNAL(SignalNotification(QString, int, QStringList)));
    QString subscribe = Body(16);
    ASSERT_TRUE(manager->Post(subscribe));
    ASSERT_TRUE(server_.WaitForSubscribers(1, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport_->IsSubscribed(); }, 5000));
    ASSERT_TRUE(server_.Push({"ribbon"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() > 0; }, 5000));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "Info01");
    // The log marks this service as ServiceType2, where the SingleSetting subscription in the test
    // above is logged as ServiceType1.
    EXPECT_TRUE(host_.LogHas({"[StdPipeNotificationClientBehaviorManager] [Post] [ServiceType2] [M_CONNECTNTF]"}));
}

} // namespace
