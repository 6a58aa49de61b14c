/*
 * Runs a PrinterConnectionManager once against a fake notification pipe and once against a pipe
 * name for which the test creates no server. In the first test a second thread plays the service:
 * it accepts the client, sends records, drops the connection and accepts again. The manager's
 * signals arrive over queued connections, so the test thread sees them only while its events are
 * being processed. Both tests end by destroying the manager and timing how long that takes.
 */
#include "../PrinterConnectionManager.h"

#include "HostTestSupport.h"
#include "centrepipes/NotificationRecords.h"
#include "QluiTestSupport.h"
#include "../../properties/Host/TransversalServicesProvider.h"
#include "../AppConfigManager.h"
#include "../ResourceManager.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using quillonUI1::PrinterConnectionManager;

namespace {

const char kPipe[] = "\\\\.\\pipe\\QUILLON_NOTIFICATIONUnitTest";

// What the manager announced, as the GUI thread receives it.
struct Received {
    QStringList notifications;
    int noCommunication = 0;
};

// The lambdas run on the thread that context lives in, so Received needs no lock. It is captured
// by reference and must still exist whenever a queued call is delivered.
void Watch(PrinterConnectionManager& manager, QObject& context, Received& received) {
    QObject::connect(
        &manager, &PrinterConnectionManager::NotificationReceived, &context,
        [&](int action, int drv, int port, QString name, QString id) {
            // Gives one comparable string, such as "1|1|3|Duvo 2|ID2". Name and ID go in with a
            // single arg call, so a percent sign in the name is not taken for a placeholder.
            received.notifications << QStringLiteral("%1|%2|%3|%4|%5").arg(action).arg(drv).arg(port).arg(name, id);
        },
        Qt::QueuedConnection);
    QObject::connect(
        &manager, &PrinterConnectionManager::NoCommunication, &context, [&] { ++received.noCommunication; },
        Qt::QueuedConnection);
}

// Driver type 1 and port type 3 are fixed here, hence the "|1|3|" in the middle of the expected
// strings.
std::vector<uint8_t> Record(int action, const std::u16string& name, const std::u16string& id) {
    centrepipes::QLUINotification record;
    record.actionId = action;
    record.printerDrvTypeID = 1;
    record.printerPortTypeID = 3;
    record.printerName = name;
    record.printerID = id;
    return record.Encode();
}

class QluiConnectionFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(provider_.Initialize()); }

    hosttest::ProgramFolder program_;
    hosttest::RecordingLogger logger_;
    quillonUI1::AppConfigManager config_{nullptr, "QuillonUI.dat", "en", "1"};
    quillonUI1::ResourceManager resources_{nullptr, "", "", "", "", "", "", "", "en", "en", {}};
    // Declared last because it is given pointers to the three members above; it is also destroyed
    // before them.
    TransversalServicesProvider provider_{&logger_, &config_, &resources_};
};

} // namespace

TEST_F(QluiConnectionFixture, RecordsArriveInOrderAndAWrongSizeReconnects) {
    qluitest::FakeNotificationPipe pipe(kPipe);
    ASSERT_TRUE(pipe.Valid());
    auto manager = std::make_unique<PrinterConnectionManager>(&provider_, kPipe);
    QObject context;
    Received received;
    Watch(*manager, context, received);
    ASSERT_TRUE(manager->Initialize());
    // A manager that is already initialized refuses a second call.
    EXPECT_FALSE(manager->Initialize());

    // The service thread writes kinds and reconnectAfter, and this thread reads them only after
    // the join, so no lock is needed.
    std::vector<int32_t> kinds;
    std::chrono::steady_clock::duration reconnectAfter{};
    std::thread service([&] {
        kinds.push_back(pipe.Accept(10000));
        pipe.Send(Record(1, u"Duvo 1", u"0123456789ABCDEF0123456789ABCDEF01234567"));
        pipe.Send(Record(1, u"Duvo 2", u"ID2"));
        pipe.Send(Record(2, u"Duvo 1", u"0123456789ABCDEF0123456789ABCDEF01234567"));
        pipe.Send(std::vector<uint8_t>(500, 0)); // too short: the connection ends
        // Taken before the drop, so that the measured time covers the whole pause of the client.
        const auto dropped = std::chrono::steady_clock::now();
        pipe.Drop();
        kinds.push_back(pipe.Accept(10000));
        reconnectAfter = std::chrono::steady_clock::now() - dropped;
        pipe.Send(Record(1, u"Duvo 3", u"ID3"));
    });
    // The fourth notification is sent on the second connection, so reaching four proves that the
    // client came back.
    EXPECT_TRUE(qluitest::WaitUntil([&] { return received.notifications.size() >= 4; }, 20000));
    service.join();
    EXPECT_EQ(kinds, (std::vector<int32_t>{5, 5}));
    // The client has to pause before it reconnects; a lower bound shows that it does not return
    // immediately.
    EXPECT_GE(reconnectAfter, std::chrono::milliseconds(1900));
    EXPECT_EQ(received.notifications,
              (QStringList{"1|1|3|Duvo 1|0123456789ABCDEF0123456789ABCDEF01234567", "1|1|3|Duvo 2|ID2",
                           "2|1|3|Duvo 1|0123456789ABCDEF0123456789ABCDEF01234567", "1|1|3|Duvo 3|ID3"}));
    // A lost connection that is soon replaced is not reported as missing communication.
    EXPECT_EQ(received.noCommunication, 0);
    EXPECT_EQ(logger_.Count("[PrinterConnectionManager] [OnProcessingData] [printerName       = Duvo 2]"), 1u);

    // A stop while the client waits for the next record ends it at once.
    const auto stopping = std::chrono::steady_clock::now();
    manager.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::milliseconds(1000));
}

TEST_F(QluiConnectionFixture, WithoutTheServiceItReportsNoCommunicationAndStopsAtOnce) {
    // With no pipe of this name the retries take about 18 * 500 ms = 9 s, well inside the 20 s
    // wait below.
    auto manager = std::make_unique<PrinterConnectionManager>(&provider_, "\\\\.\\pipe\\QUILLON_NOTIFICATIONNone");
    QObject context;
    Received received;
    Watch(*manager, context, received);
    ASSERT_TRUE(manager->Initialize());
    // 18 retries of 500 ms, then the report.
    EXPECT_TRUE(qluitest::WaitUntil([&] { return received.noCommunication >= 1; }, 20000));
    // Logged once, although opening the pipe was tried many times.
    EXPECT_EQ(logger_.Count("[PipeClient] [PIPE] [cannot open pipe code 1]"), 1u);
    // Stopping in the middle of the retries does not wait for them.
    const auto stopping = std::chrono::steady_clock::now();
    manager.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::milliseconds(1000));
    EXPECT_TRUE(received.notifications.isEmpty());
}
