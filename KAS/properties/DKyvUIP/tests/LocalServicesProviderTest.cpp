// The local services provider: the services file, the routing of requests, subscriptions and pushes, and
// its teardown, with the host's plug-ins and the tests' service plug-in loaded from the program folder.
#include "HostTestSupport.h"
#include "IBehaviorManagerFactory.h"
#include "LocalServicesProvider.h"
#include "ReusedThread.h"
#include "ServicesClient.h"
#include "../../Host/TransversalServicesProvider.h"
#include "UiTestSupport.h"

#include "platform/Spooler.h"

#include "serialization/BehaviorBodyMsg.h"
#include "serialization/BehaviorHeaderMsg.h"
#include "serialization/BehaviorMessageText.h"

#include <QJsonArray>
#include <QPluginLoader>
#include <QTest>
#include <gtest/gtest.h>

#include <dirent.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// One entry of the services file. The name chooses the service inside the plug-in, the type is the
// key by which requests are routed to it, and the file is written with a .dll ending although the
// folder holds a .so library.
struct Item {
    std::string name;
    std::string type;
    std::string file;
    std::vector<std::pair<std::string, std::string>> params;
};

// The setting service of the plug-in, with the connectors it reads and writes through.
const Item kSingleSetting{"SvcSingleSetting",
                          "SingleSetting",
                          "CoreServices.dll",
                          {{"ConnectorsDescription", "DRV,RW"},
                           {"SelectWriterDescription", "DRV"},
                           {"SelectReaderDescription", "DRV"},
                           {"SyncSelectWriterDescription", "DRV"}}};

// The value is inserted as it is, without XML escaping, so callers must pass text free of markup
// characters.
std::string String(const std::string& name, const std::string& value) {
    return "<" + name + " type=\"String\" version=\"1.0\">" + value + "</" + name + ">";
}

// Items and parameters are written in the given order and duplicates are kept, which the tests on
// repeated types and keys rely on. An empty vector gives a well-formed list with no item.
std::string ServicesFile(const std::vector<Item>& items) {
    std::string text = "<?xml version=\"1.0\"?>\n<ServiceItemList type=\"List\" version=\"1.0\">\n";
    for (const Item& item : items) {
        text += "<item type=\"ServiceItem\" version=\"1.0\">" + String("name", item.name) + String("type", item.type) +
                String("file", item.file) + "<paramList type=\"List\" version=\"1.0\">";
        for (const auto& param : item.params) {
            text += "<item type=\"Pair\" version=\"1.0\">" + String("key", param.first) +
                    String("value", param.second) + "</item>";
        }
        text += "</paramList></item>\n";
    }
    return text + "</ServiceItemList>\n";
}

// The process's descriptors, each with what it refers to.
std::vector<std::pair<std::string, std::string>> DescriptorTargets() {
    std::vector<std::pair<std::string, std::string>> targets;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (dirent* entry = ::readdir(dir)) {
            // readlink does not terminate its result, so the buffer is zeroed and one byte is held
            // back for the final null.
            char target[256] = {0};
            const std::string link = std::string("/proc/self/fd/") + entry->d_name;
            // The entries "." and ".." are not links, so readlink fails on them and they are left
            // out. The descriptor opened for this listing does appear, but equally in each call,
            // so it cancels out when two counts are compared.
            if (::readlink(link.c_str(), target, sizeof target - 1) > 0) {
                targets.emplace_back(entry->d_name, target);
            }
        }
        ::closedir(dir);
    }
    return targets;
}

// Readable form of the same list, used to show in a failure message which descriptor was left
// over.
std::string Descriptors() {
    std::string text;
    for (const auto& [fd, target] : DescriptorTargets()) {
        text += fd + "=" + target + " ";
    }
    return text;
}

// The process's descriptors that are event counters (wake descriptors among them), or all the others.
int CountDescriptors(bool eventCounters) {
    int count = 0;
    for (const auto& descriptor : DescriptorTargets()) {
        // Comparing the two booleans lets one loop serve both questions: with true it counts the
        // event counters, with false everything else.
        count += (descriptor.second == "anon_inode:[eventfd]") == eventCounters ? 1 : 0;
    }
    return count;
}

// Names that start with a dot are skipped, which removes "." and "..". For /proc/self/task the
// result is the number of threads, and a folder that cannot be opened counts as 0.
int CountEntries(const char* folder) {
    int count = 0;
    if (DIR* dir = ::opendir(folder)) {
        while (dirent* entry = ::readdir(dir)) {
            count += entry->d_name[0] != '.' ? 1 : 0;
        }
        ::closedir(dir);
    }
    return count;
}

// The managers of the tests' plug-in alive in the process.
int AliveTestManagers() {
    QPluginLoader loader(QString::fromStdString(kyvtest::TestsDir() + "/libDKyvUIPTestService.so"));
    QObject* root = loader.instance();
    // The -1 keeps a plug-in that cannot be loaded from passing for one with no managers alive.
    const int alive = root != nullptr ? root->property("alive").toInt() : -1;
    delete root;
    return alive;
}

// Builds a private program folder holding links to the plug-ins, plus a context with table-driven
// services. Tests write a services file through Make, start the provider on it and talk to its
// pipe through ServicesClient.
class ProviderTest : public ::testing::Test {
protected:
    // The configuration names no program folder: the setting service then takes model folders by their full path.
    ProviderTest() : context_(&logger_, &config_, &resources_) {
        for (const std::string& file :
             {kyvtest::BinDir() + "/libCoreServices.so", kyvtest::BinDir() + "/libCoreBehavior.so",
              kyvtest::TestsDir() + "/libDKyvUIPTestService.so"}) {
            // Taking the name from the last slash onwards keeps that slash, so the link path
            // becomes the program folder followed by, for instance, "/libCoreServices.so".
            const std::string link = program_.Path() + file.substr(file.rfind('/'));
            EXPECT_EQ(::symlink(file.c_str(), link.c_str()), 0);
        }
        // Needed before a provider receives the context, since its getters answer null until it is
        // initialized.
        context_.Initialize();
    }

    std::unique_ptr<LocalServicesProvider> Make(const std::vector<Item>& items, const QString& pipeId = "1234",
                                                const QString& fileName = "services.xml") {
        // The file is rewritten on each call and has a fixed name, whatever fileName says. It is
        // read by the provider's Initialize, so a test may still replace it after Make returns.
        program_.Write("services.xml", ServicesFile(items));
        // PipeID appears twice on purpose: the first value counts, so the pipe name ends in 1234
        // and not in "ignored".
        return std::make_unique<LocalServicesProvider>(&context_,
                                                       QStringList{"PipeRoot", "PipeID", "ServiceFileName", "PipeID"},
                                                       QStringList{"SP", pipeId, fileName, "ignored"});
    }

    // A request text: the header as the behaviours write it, then a body.
    static std::string Request(const QString& serviceType, const QStringList& keys, const QStringList& values,
                               const QString& body) {
        BehaviorHeaderMsg header(serviceType, keys, values);
        return (serialization::WriteHeaderText(header) + "<Body>" + body + "</Body>").toUtf8().toStdString();
    }
    std::string File(const std::string& text) {
        // The running number gives each request a file of its own, so clients that run at the same
        // time do not overwrite one another's text.
        const std::string path = program_.Path() + "/request" + std::to_string(++files_);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Starts a new client for each request and blocks until it has reported, so two calls in a row
    // are strictly one after the other.
    QJsonObject Send(LocalServicesProvider& provider, const std::string& text) {
        hosttest::ServicesClient client(program_.Path(), provider.GetPipeName(), {"request", File(text)});
        return client.Result();
    }
    // The printer change of the dialog, sent to the setting service: an offline spooler printer of the test's
    // root, with the Duvo model folder and ribbon list beside the programs.
    void ChoosePrinter(LocalServicesProvider& provider) {
        namespace sp = platform::spooler;
        // The records are added as driver, port, printer, because the printer names the other two.
        sp::DriverRecord driver;
        driver.name = "Kyvern Duvo Card Printer";
        sp::PrinterRecord printer;
        printer.name = "Provider Duvo";
        printer.driver = driver.name;
        printer.port = "PROVIDER:";
        // The bit is added with |= so that the attributes a new record starts with are kept.
        printer.attributes |= sp::kAttributeWorkOffline;
        ASSERT_EQ(sp::AddDriverRecord(driver), 0u);
        ASSERT_EQ(sp::AddPortRecord(sp::PortRecord{"PROVIDER:", sp::kMonitorLocal, program_.Path() + "/out.prn", ""}),
                  0u);
        ASSERT_EQ(sp::AddPrinterRecord(printer), 0u);
        const QString models = QString::fromStdString(kyvtest::BinDir()) + "/Models/";
        const QString body = serialization::WriteBodyText(
            BehaviorBodyMsg(1, 13, new QStringList{"Provider Duvo", models, "KyvernDuvo", "ribbon_list.xml"}));
        const QString header = serialization::WriteHeaderText(BehaviorHeaderMsg("SingleSetting", {}, {}));
        // A failing ASSERT leaves this helper but not the calling test, which is marked as failed
        // and runs on.
        ASSERT_EQ(Send(provider, (header + body).trimmed().toUtf8().toStdString())["outcome"].toInt(), 1);
    }
    // Waits until only the idle instance is left (ended ones are cleaned up on their own thread).
    static bool Settled(LocalServicesProvider& provider) {
        // Each served connection adds a listener until its clean-up has run, so a count of 1 means
        // that nothing but the instance awaiting the next client remains. The wait gives up after
        // 15 seconds.
        return QTest::qWaitFor([&] { return provider.CountListeners() == 1; }, 15000);
    }

    // The folder comes first because it must exist before the constructor links into it, and it is
    // destroyed last. The context follows the logger, configuration and resources because it keeps
    // pointers to them.
    hosttest::ProgramFolder program_;
    hosttest::RecordingLogger logger_;
    uitest::TableConfig config_;
    uitest::TableResources resources_;
    TransversalServicesProvider context_;
    int files_ = 0;
};

const Item kEcho{"Echo", "Echo", "DKyvUIPTestService.dll", {}};

} // namespace

// An item whose plug-in is missing, of another kind or without the named service is passed over,
// and the provider starts as long as a usable one remains. A manager that is created but fails to
// initialize makes the whole start fail, the good items included.
TEST_F(ProviderTest, ServicesFileCases) {
    struct Case {
        const char* what;
        std::vector<Item> items;
        bool initialized;
        QStringList types;
    };
    const std::vector<Case> cases = {
        {"no item", {}, false, {}},
        {"missing plug-in, then a good item", {{"Echo", "A", "Missing.dll", {}}, kEcho}, true, {"Echo"}},
        {"plug-in of another kind, then a good item", {{"Echo", "A", "CoreBehavior.dll", {}}, kEcho}, true, {"Echo"}},
        {"unknown name only", {{"Nobody", "A", "DKyvUIPTestService.dll", {}}}, false, {}},
        {"good item, then one whose manager fails",
         {kEcho, {"FailInit", "B", "DKyvUIPTestService.dll", {}}},
         false,
         {}},
        {"two items of one type",
         {{"SvcDeviceCom01",
           "Echo",
           "CoreServices.dll",
           {{"ConnectorsDescription", "PRN,RW"},
            {"SelectWriterDescription", "PRN"},
            {"SelectReaderDescription", "PRN"}}},
          kEcho},
         true,
         {"Echo"}},
    };
    for (const Case& c : cases) {
        auto provider = Make(c.items);
        EXPECT_EQ(provider->Initialize(), c.initialized) << c.what;
        // A failed start leaves no types behind, even when an earlier item of the file was good.
        EXPECT_EQ(provider->GetServiceTypes(), c.initialized ? c.types : QStringList()) << c.what;
        if (c.initialized) {
            // The name is the fixed pipe prefix followed by PipeRoot and PipeID: "SP" and "1234"
            // give SP1234.
            EXPECT_EQ(provider->GetPipeName(), u"\\\\.\\pipe\\SP1234");
            EXPECT_TRUE(provider->Initialize());
            const QJsonObject answer = Send(*provider, Request("Echo", {}, {}, "PING"));
            // For two items of one type this shows that the later one wins: the answer comes from
            // the tests' Echo service and not from the device service listed before it.
            EXPECT_TRUE(answer["answer"].toString().contains("<Answer active=\"1\"")) << c.what;
        } else {
            // The provider still exists at this point, so the managers it had created were
            // released by the failed Initialize itself and not by its destructor.
            EXPECT_EQ(AliveTestManagers(), 0) << c.what;
        }
    }
    EXPECT_EQ(AliveTestManagers(), 0);
    EXPECT_TRUE(
        logger_.Has("[ERROR  ] [LocalServicesProvider] [Initialize] [fail] {LocalServicesProvider::Initialize}"));
}

TEST_F(ProviderTest, MalformedFilesAndMissingParameters) {
    // These cover no content, an unclosed root, a root of another name, a list version other than
    // 1.0, and an item without its paramList. Each must fail the start as a whole.
    const std::vector<std::string> texts = {
        "", "<ServiceItemList type=\"List\" version=\"1.0\">", "<Other type=\"List\" version=\"1.0\"/>",
        "<ServiceItemList type=\"List\" version=\"2.0\"/>",
        "<ServiceItemList type=\"List\" version=\"1.0\"><item type=\"ServiceItem\" version=\"1.0\">" +
            String("name", "Echo") + String("type", "Echo") + String("file", "DKyvUIPTestService.dll") +
            "</item></ServiceItemList>"};
    for (const std::string& text : texts) {
        auto provider = Make({});
        // Replaces the empty list Make has just written, before Initialize reads the file.
        program_.Write("services.xml", text);
        EXPECT_FALSE(provider->Initialize()) << text;
    }
    auto noFile = Make({kEcho}, "1", "");
    EXPECT_FALSE(noFile->Initialize());
    // The services file is good in this case and the next, so the refusal comes from the pipe
    // parameters alone.
    auto noId = Make({kEcho}, "");
    EXPECT_FALSE(noId->Initialize());
    auto refusedName = Make({kEcho}, "a/b"); // a pipe name the platform refuses
    EXPECT_FALSE(refusedName->Initialize());
    EXPECT_EQ(AliveTestManagers(), 0);
}

TEST_F(ProviderTest, RoutingParametersAndAnswers) {
    auto provider =
        Make({{"Echo", "S", "DKyvUIPTestService.dll", {{"b", "2"}, {"a", "1"}, {"b", "3"}}}, kSingleSetting});
    ASSERT_TRUE(provider->Initialize());
    const std::string request = Request("S", {"SettingKey"}, {"K"}, "PING");
    const QJsonObject answer = Send(*provider, request);
    ASSERT_EQ(answer["outcome"].toInt(), 1);
    const QString header = serialization::WriteHeaderText(BehaviorHeaderMsg("S", {"SettingKey"}, {"K"})).trimmed();
    // The answer opens with the request's own header, keys and values included, and the service's
    // body follows.
    EXPECT_TRUE(answer["answer"].toString().startsWith(header));
    EXPECT_TRUE(answer["answer"].toString().endsWith("<Answer active=\"1\" params=\"a=1,b=3\"/>"));
    struct Refused {
        const char* what;
        std::string text;
    };
    const Refused refused[] = {{"unregistered type", Request("Other", {}, {}, "PING")},
                               {"failed execution", Request("S", {}, {}, "FAIL")},
                               {"no header", "<Body>PING</Body>"}};
    for (const Refused& r : refused) {
        const QJsonObject result = Send(*provider, r.text);
        EXPECT_EQ(result["outcome"].toInt(), 0) << r.what;
        // A refused request gets no error text: the client just sees its connection closed.
        EXPECT_TRUE(result["closed"].toBool()) << r.what;
    }
    // Type 3 and a bad frame are closed while the provider serves on.
    hosttest::ServicesClient three(program_.Path(), provider->GetPipeName(), {"silent", "3"});
    // This kind of connection is dropped at once. The silent client of type 1 in the last test is
    // kept for about ten seconds.
    EXPECT_LT(three.Result()["seconds"].toDouble(), 2.0);
    hosttest::ServicesClient bad(program_.Path(), provider->GetPipeName(),
                                 {"badframe", "datasize", File(std::string(5000, 'x'))});
    EXPECT_EQ(bad.Result()["outcome"].toInt(), 0);
    // Repeats the request that worked before, to show that the refusals and the bad frame did not
    // disturb the provider.
    EXPECT_EQ(Send(*provider, request)["outcome"].toInt(), 1);
    EXPECT_TRUE(Settled(*provider));
}

TEST_F(ProviderTest, SubscriptionsReceiveTheirNotificationsOnly) {
    auto provider = Make({{"Echo", "S", "DKyvUIPTestService.dll", {}}});
    ASSERT_TRUE(provider->Initialize());
    hosttest::ServicesClient subscriber(program_.Path(), provider->GetPipeName(),
                                        {"subscribe", File(Request("S", {"NotificationType"}, {"2"}, "SUB")), "1"});
    // A notification sent before the subscription is recorded would be lost, so the test waits for
    // the client to confirm it.
    ASSERT_TRUE(subscriber.WaitForOutput("subscribed", 20000));
    // Type 12 contains the digit 2, so a match on part of the text would deliver it. It is sent
    // first, and a wrong delivery would therefore be the first push in the client's result.
    EXPECT_EQ(Send(*provider, Request("S", {}, {}, "NOTIFY:12:wrong"))["outcome"].toInt(), 1);
    EXPECT_EQ(Send(*provider, Request("S", {}, {}, "NOTIFY:2:a|b;c"))["outcome"].toInt(), 1);
    const QJsonObject result = subscriber.Result();
    ASSERT_EQ(result["pushes"].toArray().size(), 1);
    const QJsonObject push = result["pushes"].toArray().at(0).toObject();
    // Both separators in "a|b;c" divide the text, which gives three values in one push.
    EXPECT_EQ(push["values"].toArray(), (QJsonArray{"a", "b", "c"}));
    // No values: nothing is sent (and nothing breaks).
    provider->OnNotification("S", 2, {});
}

TEST_F(ProviderTest, AFailedAcknowledgementStopsOnePushOnly) {
    auto provider = Make({{"Echo", "S", "DKyvUIPTestService.dll", {}}});
    ASSERT_TRUE(provider->Initialize());
    hosttest::ServicesClient subscriber(
        program_.Path(), provider->GetPipeName(),
        {"subscribe", File(Request("S", {"NotificationType"}, {"1"}, "SUB")), "2", "nack"});
    ASSERT_TRUE(subscriber.WaitForOutput("subscribed", 20000));
    const QString big(3000, 'v'); // two frames: the push stops after the first
    // Notifies the provider directly, without a request, so the two pushes follow each other on
    // the same subscription.
    provider->OnNotification("S", 1, {big});
    provider->OnNotification("S", 1, {"next"});
    const QJsonArray pushes = subscriber.Result()["pushes"].toArray();
    ASSERT_EQ(pushes.size(), 2);
    EXPECT_TRUE(pushes.at(0).toObject()["nacked"].toBool());
    // The first frame already announces the total of 2, so the client knows it although the push
    // stopped after its refusal.
    EXPECT_EQ(pushes.at(0).toObject()["frame_count"].toInt(), 2);
    // The refusal ended one push and not the subscription: the next notification arrives complete
    // on the same connection.
    EXPECT_EQ(pushes.at(1).toObject()["values"].toArray(), QJsonArray{"next"});
}

// Runs the shipped behaviour plug-in against the shipped setting service through the pipe, first
// to subscribe and then to change a value and see the notification come back.
TEST_F(ProviderTest, RealBehavioursReachTheRealServices) {
    auto provider = Make({kSingleSetting});
    ASSERT_TRUE(provider->Initialize());
    // The setting service needs a chosen printer before a printer setting can be changed.
    ChoosePrinter(*provider);
    QPluginLoader loader(QString::fromStdString(kyvtest::BinDir() + "/libCoreBehavior.so"));
    QObject* root = loader.instance();
    auto* factory = qobject_cast<IBehaviorManagerFactory*>(root);
    // The cast gives null when the library did not load or its root object is of another kind.
    ASSERT_NE(factory, nullptr);
    QStringList keys{"PipeRoot", "PipeID", "SettingKey"};
    QStringList values{"SP", "1234", "UIRibbonMode"};
    std::unique_ptr<IBehaviorManager> setting(factory->create(&context_, "singlesetting", keys, values));
    QStringList ntfKeys{"PipeRoot", "PipeID", "NotificationType"};
    QStringList ntfValues{"SP", "1234", "1"};
    std::unique_ptr<IBehaviorManager> notifications(factory->create(&context_, "singlesettingntf", ntfKeys, ntfValues));
    // The factory is no longer needed once both managers exist. The library stays loaded, because
    // QPluginLoader does not unload it on destruction, so the managers' code remains in place.
    delete root;
    ASSERT_NE(setting, nullptr);
    ASSERT_NE(notifications, nullptr);
    ASSERT_TRUE(setting->Initialize());
    ASSERT_TRUE(notifications->Initialize());
    QStringList received;
    QObject::connect(notifications.get(), &IBehaviorManager::SignalNotification,
                     [&](QString, int, QStringList list) { received += list; });
    QString subscribe = serialization::WriteBodyText(BehaviorBodyMsg(1, 16, new QStringList())).trimmed();
    // The count is taken before posting. Taken afterwards, it might already include this request,
    // and the wait below would then run out.
    const size_t dispatched = logger_.Count("[OnServiceRequestDispatching]");
    ASSERT_TRUE(notifications->Post(subscribe));
    ASSERT_TRUE(QTest::qWaitFor([&] { return logger_.Count("[OnServiceRequestDispatching]") > dispatched; }, 20000));

    // The subscription travels on the notification behaviour's own connection, so a change made at once may come
    // before it is in place: the value is changed again until its notification arrives.
    bool notified = false;
    for (int attempt = 0; attempt < 10 && !notified; ++attempt) {
        // The value alternates, "2" on attempt 0 and "1" on attempt 1, so each attempt is a real
        // change from the one before. With up to a second of waiting each, ten attempts bound the
        // loop.
        const QString value = attempt % 2 == 0 ? "2" : "1";
        QString request = serialization::WriteBodyText(BehaviorBodyMsg(1, 3, new QStringList{value})).trimmed();
        ASSERT_TRUE(setting->Post(request));
        QString answer;
        ASSERT_TRUE(setting->Get(answer));
        std::unique_ptr<BehaviorBodyMsg> body = serialization::ReadBody(answer);
        ASSERT_NE(body, nullptr);
        // The answer carries type 2 where the request had type 1, and repeats the request's method
        // number 3.
        EXPECT_EQ(body->GetMsgType(), 2);
        EXPECT_EQ(body->GetMethodType(), 3);
        notified = QTest::qWaitFor([&] { return received.contains("UIRibbonMode"); }, 1000);
    }
    EXPECT_TRUE(notified);
    QString unsubscribe = serialization::WriteBodyText(BehaviorBodyMsg(1, 17, new QStringList())).trimmed();
    EXPECT_TRUE(notifications->Post(unsubscribe));
}

// Compares threads and descriptors before and after 1000 exchanges, so that a leak of even one per
// request, or one per many requests, stands out from the set-up costs.
TEST_F(ProviderTest, ThreadsAndDescriptorsReturnToTheirBaselineAfter1000Requests) {
    auto provider = Make({kSingleSetting});
    ASSERT_TRUE(provider->Initialize());
    ChoosePrinter(*provider);
    QPluginLoader loader(QString::fromStdString(kyvtest::BinDir() + "/libCoreBehavior.so"));
    QObject* root = loader.instance();
    auto* factory = qobject_cast<IBehaviorManagerFactory*>(root);
    ASSERT_NE(factory, nullptr);
    QStringList keys{"PipeRoot", "PipeID", "SettingKey"};
    QStringList values{"SP", "1234", "UIRibbonMode"};
    std::unique_ptr<IBehaviorManager> setting(factory->create(&context_, "singlesetting", keys, values));
    delete root;
    ASSERT_TRUE(setting->Initialize());
    // One complete exchange. The answer has to be fetched before the next Post, and the result is
    // true when both steps succeed.
    auto post = [&] {
        QString request = serialization::WriteBodyText(BehaviorBodyMsg(1, 5, new QStringList())).trimmed();
        QString answer;
        return setting->Post(request) && setting->Get(answer);
    };
    for (int i = 0; i < 200; ++i) { // what the first exchanges set up once (threads waiting the first time)
        ASSERT_TRUE(post());
    }
    // Connections that have ended are cleaned up on a thread of their own. Counting before that is
    // done would put passing threads and descriptors into the baseline.
    ASSERT_TRUE(Settled(*provider));
    ReusedThread::EndParked(); // the threads parked for the next requests are no part of the baseline
    const int threads = CountEntries("/proc/self/task");
    const int eventCounters = CountDescriptors(true);
    const int otherDescriptors = CountDescriptors(false);
    const std::string before = Descriptors();
    int answered = 0;
    for (int i = 0; i < 1000; ++i) {
        // Failures are counted instead of stopping the loop, so the check after it reports how
        // many of the 1000 were answered.
        answered += post() ? 1 : 0;
    }
    EXPECT_EQ(answered, 1000);
    ASSERT_TRUE(Settled(*provider));
    ReusedThread::EndParked();
    // Ended threads take a moment to vanish from /proc, hence the wait. The exact comparison that
    // follows also catches a count that fell below the baseline.
    EXPECT_TRUE(QTest::qWaitFor([&] { return CountEntries("/proc/self/task") <= threads; }, 5000));
    EXPECT_EQ(CountEntries("/proc/self/task"), threads);
    // A thread that waits on the platform's events the first time sets up its own wake descriptor, once. Which
    // threads first wait during the run depends on the load (the provider's clean-up thread, a pool's second
    // worker): event counters may grow by one a thread at most, every other descriptor not at all.
    EXPECT_LE(CountDescriptors(false), otherDescriptors) << before << "\n" << Descriptors();
    // With 6 threads and 9 event counters in the baseline, for example, up to 15 counters are
    // accepted afterwards, far below what one leaked counter per request would give.
    EXPECT_LE(CountDescriptors(true), eventCounters + threads) << before << "\n" << Descriptors();
}

TEST_F(ProviderTest, OneRequestAtATimeAndTeardownWithRequestsInFlight) {
    auto provider = Make({{"Echo", "S", "DKyvUIPTestService.dll", {}}});
    ASSERT_TRUE(provider->Initialize());
    std::vector<std::unique_ptr<hosttest::ServicesClient>> clients;
    for (int i = 0; i < 4; ++i) {
        clients.push_back(std::make_unique<hosttest::ServicesClient>(
            program_.Path(), provider->GetPipeName(),
            std::vector<std::string>{"request", File(Request("S", {}, {}, "WORK:100"))}));
    }
    for (auto& client : clients) {
        const QJsonObject result = client->Result();
        EXPECT_EQ(result["outcome"].toInt(), 1);
        // Four clients ask at the same time, yet each answer reports a single active execution, so
        // the requests were carried out one after another.
        EXPECT_TRUE(result["answer"].toString().contains("active=\"1\""));
    }
    clients.clear();
    for (int i = 0; i < 4; ++i) {
        clients.push_back(std::make_unique<hosttest::ServicesClient>(
            program_.Path(), provider->GetPipeName(),
            std::vector<std::string>{"request", File(Request("S", {}, {}, "WORK:400"))}));
    }
    // The logger has kept the four dispatches of the first round, so 8 means that all four new
    // requests have reached the provider before it is destroyed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return logger_.Count("[OnServiceRequestDispatching]") >= 8; }, 20000));
    provider.reset(); // awaits the requests being executed, closes every instance
    // Checked straight after the reset: the destructor returns with the managers already gone, not
    // with their removal still pending.
    EXPECT_EQ(AliveTestManagers(), 0);
    for (auto& client : clients) {
        // Which requests were still answered depends on timing, so the value of the outcome is
        // left open. What counts is that each client finished instead of hanging on a closed pipe.
        EXPECT_EQ(client->Result().contains("outcome"), true);
    }
}

TEST_F(ProviderTest, SilentClientsAndFailedSubscriptionsAreClosed) {
    auto provider = Make({{"Echo", "S", "DKyvUIPTestService.dll", {}}});
    ASSERT_TRUE(provider->Initialize());
    // Started first and read last, so its ten-second wait overlaps the subscription check and
    // shows that a silent client does not block others.
    hosttest::ServicesClient silent(program_.Path(), provider->GetPipeName(), {"silent", "1"});
    hosttest::ServicesClient refused(program_.Path(), provider->GetPipeName(),
                                     {"subscribe", File(Request("S", {"NotificationType"}, {"1"}, "FAIL")), "1"});
    const QJsonObject subscription = refused.Result();
    EXPECT_EQ(subscription["outcome"].toInt(), 0);
    EXPECT_TRUE(subscription["pushes"].toArray().isEmpty());
    // The service refused the subscription, so this notification finds no receiver and must pass
    // without effect.
    provider->OnNotification("S", 1, {"nobody"}); // no subscription was recorded
    const QJsonObject result = silent.Result();
    EXPECT_TRUE(result["closed"].toBool());
    // A connection that sends nothing is closed after about ten seconds. The bounds of 9 and 12
    // leave room for start-up and load.
    EXPECT_GT(result["seconds"].toDouble(), 9.0);
    EXPECT_LT(result["seconds"].toDouble(), 12.0);
    EXPECT_EQ(Send(*provider, Request("S", {}, {}, "PING"))["outcome"].toInt(), 1);
    EXPECT_TRUE(Settled(*provider));
}
