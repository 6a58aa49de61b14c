// Both plug-ins as the host joins them: behaviours made by CoreBehavior post through the services pipe, and
// the test's server routes each request, as the host does, to a service manager made by CoreServices.
#include "TestPaths.h"
#include "BehaviorTestSupport.h"
#include "IBehaviorManagerFactory.h"
#include "IServiceManager.h"
#include "IServiceManagerFactory.h"

#include "platform/Spooler.h"

#include <QDir>
#include <QFile>
#include <QPluginLoader>
#include <QSignalSpy>
#include <QTest>

namespace {

// Pushes the notifications of the service to the subscribed behaviours, as the host's provider does.
class PushRelay : public QObject {
    Q_OBJECT

public:
    explicit PushRelay(TestServicesPipeServer* server) : server_(server) {}

public slots:
    // The parameter list must stay the same as in the SIGNAL and SLOT strings in SetUp, since Qt
    // matches those as text at run time. Service type and number are dropped; only the values go
    // on, as UTF-8.
    void OnNotification(QString, int, QStringList values) {
        std::vector<std::string> texts;
        for (const QString& value : values) {
            texts.push_back(value.toStdString());
        }
        server_->Push(texts);
    }

private:
    // Not owned. It points to the server of the fixture's base class, which outlives the relay.
    TestServicesPipeServer* server_;
};

// The fixture closes a circle: a behaviour posts to the server, the handler passes the body to
// service_, and the answer goes back the same way. What the service signals leaves through relay_
// and the server's push to the subscribed behaviours.
class CoreServicesRoundTripTest : public BehaviorTest {
protected:
    // The service is created, initialized and given its printer first, then the handler that uses
    // it is set, and only then does the base SetUp run. The behaviour plug-in comes last, as it is
    // the side that sends requests.
    void SetUp() override {
        // The loader is a local, but its destructor does not unload the library, so the factory
        // and the service made from it stay usable after SetUp. The same holds for the behaviour
        // plug-in below.
        QPluginLoader services(QString::fromStdString(kyvtest::BinDir() + "/libCoreServices.so"));
        auto* serviceFactory = qobject_cast<IServiceManagerFactory*>(services.instance());
        ASSERT_NE(serviceFactory, nullptr) << services.errorString().toStdString();
        service_.reset(serviceFactory->create(&host_, "SingleSetting", "SvcSingleSetting",
                                              {"ConnectorsDescription", "SelectWriterDescription",
                                               "SelectReaderDescription", "SyncSelectWriterDescription"},
                                              {"QL1,RW", "QL1", "QL1", "QL1"}));
        ASSERT_NE(service_, nullptr);
        ASSERT_TRUE(service_->Initialize());
        SelectPrinter();
        // With a direct connection the slot runs at once on the thread that emits, so a push needs
        // no event loop. The connection is made after SelectPrinter, so nothing signalled during
        // the selection is relayed.
        QObject::connect(service_.get(), SIGNAL(SignalNotification(QString, int, QStringList)), &relay_,
                         SLOT(OnNotification(QString, int, QStringList)), Qt::DirectConnection);
        // The host's dispatching: read the header, remove its re-written text, let the service registered
        // under its type execute the rest, answer with the header in front of the service's answer.
        server_.SetHandler([this](const std::string& request, std::string* answer) {
            QString body;
            // The text is converted with its explicit size, so its end does not depend on a
            // terminating zero. The call returns the header and puts the rest of the message in
            // body.
            std::unique_ptr<BehaviorHeaderMsg> header = serialization::SplitMessageText(
                QString::fromUtf8(request.data(), static_cast<int>(request.size())), body);
            // Returning false means no answer is sent, and the behaviour's Post then fails. A
            // message without a readable header ends here too, before the header is used.
            if (header == nullptr || header->GetServiceType() != "SingleSetting") {
                return false;
            }
            QString serviceAnswer;
            if (!service_->ExecuteRequest(body, header->GetParamKeys(), header->GetParamValues(), serviceAnswer)) {
                return false;
            }
            *answer = (serialization::WriteHeaderText(*header) + serviceAnswer).trimmed().toUtf8().toStdString();
            return true;
        });
        BehaviorTest::SetUp();
        QPluginLoader behaviours(QString::fromStdString(kyvtest::BinDir() + "/libCoreBehavior.so"));
        factory_ = qobject_cast<IBehaviorManagerFactory*>(behaviours.instance());
        ASSERT_NE(factory_, nullptr) << behaviours.errorString().toStdString();
    }

    // A spooler printer of the test's root and a model folder holding "UIRibbonMode", selected by the service
    // the way the host's main window does.
    void SelectPrinter() {
        namespace sp = platform::spooler;
        // The records are added in the order driver, port, printer, because the printer record
        // names the other two.
        sp::DriverRecord driver;
        driver.name = "Round Trip Driver";
        sp::PrinterRecord printer;
        printer.name = "Round Trip Printer";
        printer.driver = driver.name;
        printer.port = "ROUNDTRIP:";
        printer.attributes |= sp::kAttributeWorkOffline;
        ASSERT_EQ(sp::AddDriverRecord(driver), 0u);
        // The port's target is a file below the test's own root, so nothing is written outside it.
        ASSERT_EQ(sp::AddPortRecord(sp::PortRecord{"ROUNDTRIP:", sp::kMonitorLocal, root_.Path() + "/rt.prn", ""}), 0u);
        ASSERT_EQ(sp::AddPrinterRecord(printer), 0u);
        const QString models = QString::fromStdString(root_.Path()) + "/models/";
        ASSERT_TRUE(QDir().mkpath(models + "RoundTrip"));
        auto write = [&](const QString& name, const QString& text) {
            QFile file(models + "RoundTrip/" + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text.toUtf8());
        };
        // Builds one String element. QString::arg replaces every %1, so the name fills both the
        // opening and the closing tag: field("value", "0") gives a value element holding 0.
        auto field = [](const char* name, const char* text) {
            return QString("<%1 type=\"String\" version=\"1.0\">%2</%1>").arg(name, text);
        };
        // The model has a single setting, which starts at 0 and accepts 0, 1 or 2. The test below
        // sets it to 2, which is both allowed and a real change.
        write("settings.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Data><SettingsMap type=\"List\" "
                              "version=\"1.0\"><item type=\"Pair\" version=\"1.0\">" +
                                  field("key", "UIRibbonMode") + "<value type=\"SettingData\" version=\"1.0\">" +
                                  field("value", "0") + field("bound", "true") +
                                  "<type type=\"SettingType\" version=\"1.0\">" + field("compatibility", "QL1") +
                                  field("values", "LIST:0,1,2") + field("enable", "true") +
                                  "</type></value></item></SettingsMap></Data>\n");
        // The six format lists are present but empty.
        QString formats = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Data>";
        for (const char* name : {"ValQL11R", "FmtQL1R", "ValQL12R", "ValQL1W1", "FmtQL1W", "ValQL1W2"}) {
            formats += QString("<%1 type=\"List\" version=\"1.0\"/>").arg(name);
        }
        write("formats.xml", formats + "</Data>\n");
        ASSERT_TRUE(
            QFile::copy(QString::fromStdString(kyvtest::TestPath("KYV_COREBEHAVIOR_FIXTURES")) + "/model/ribbons.xml",
                        models + "RoundTrip/ribbons.xml"));
        // Without the host's configuration the model folders are named by their full path.
        QString answer;
        // Message type 1 is a request, and method 13 carries the printer, the folder of the
        // models, the model's name and its ribbon file. If it fails, the service's answer is
        // printed with the assertion.
        ASSERT_TRUE(service_->ExecuteRequest(
            serialization::WriteBodyText(
                BehaviorBodyMsg(1, 13, new QStringList{"Round Trip Printer", models, "RoundTrip", "ribbons.xml"})),
            {}, {}, answer))
            << answer.toStdString();
    }

    // Makes an initialized manager configured by exactly one pair, for example SettingKey with
    // UIRibbonMode. The caller owns it.
    std::unique_ptr<IBehaviorManager> Create(const QString& key, const QString& name, const QString& value) {
        QStringList keys = Keys({name});
        QStringList values = Values({value});
        std::unique_ptr<IBehaviorManager> manager(factory_->create(&host_, key, keys, values));
        EXPECT_NE(manager, nullptr);
        EXPECT_TRUE(manager->Initialize());
        return manager;
    }

    PushRelay relay_{&server_};
    // Declared after relay_ and so destroyed before it: the service cannot signal to a relay that
    // is already gone.
    std::unique_ptr<IServiceManager> service_;
    // Not owned: it is the root object of the plug-in, which the plug-in loader manages.
    IBehaviorManagerFactory* factory_ = nullptr;
};

TEST_F(CoreServicesRoundTripTest, ASetValueReachesTheServiceAndItsNotificationTheSubscriber) {
    std::unique_ptr<IBehaviorManager> notifications = Create("singlesettingntf", "NotificationType", "1");
    QSignalSpy spy(notifications.get(), SIGNAL(SignalNotification(QString, int, QStringList)));
    QString subscribe = Body(16);
    ASSERT_TRUE(notifications->Post(subscribe));
    // Without this wait the setting could change before the server knows the subscriber, and the
    // push would reach nobody.
    ASSERT_TRUE(server_.WaitForSubscribers(1, 10000));

    std::unique_ptr<IBehaviorManager> setting = Create("singlesetting", "SettingKey", "UIRibbonMode");
    QString request = Body(3, {"2"});
    ASSERT_TRUE(setting->Post(request));
    QString answer;
    // Post has carried out the exchange; Get then hands over the answer it brought.
    ASSERT_TRUE(setting->Get(answer));
    std::unique_ptr<BehaviorBodyMsg> body = serialization::ReadBody(answer);
    ASSERT_NE(body, nullptr);
    // The answer is message type 2, where the request was type 1, and it repeats the request's
    // method 3.
    EXPECT_EQ(body->GetMsgType(), 2);
    EXPECT_EQ(body->GetMethodType(), 3);

    // qWaitFor keeps the event loop running, which a notification handed to this thread needs in
    // order to arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() > 0; }, 5000));
    EXPECT_EQ(spy.at(0).at(0).toString(), "SingleSetting");
    EXPECT_EQ(spy.at(0).at(1).toInt(), 1);
    // The notification names the setting that changed. It does not carry the new value 2.
    EXPECT_EQ(spy.at(0).at(2).toStringList(), QStringList{"UIRibbonMode"});

    // A request the service does not serve (message type 2) gets no answer from the host.
    QString refused = Body(5, {}, 2);
    // The handler returns false when ExecuteRequest does, and that refusal comes back through the
    // pipe as a failed Post.
    EXPECT_FALSE(setting->Post(refused));
}

} // namespace

#include "CoreServicesRoundTripTest.moc"
