// The printer connection through the centre service ("quillon"): its records against a scripted broker pipe
// in the test (also under the device-communication service's magnetic read, whose broker fails one read), and a
// whole session against the centre service in the console with an emulated printer.
#include "DeviceCom01ServiceManager.h"
#include "properties/CoreServices/IDeviceCommunicationManager.h"
#include "IInfoRefreshManager.h"
#include "PrinterTestSupport.h"
#include "ServiceExchange.h"
#include "TestHostContext.h"
#include "TestLogger.h"

#include "centrepipes/FlowNumbers.h"
#include "centrepipes/SDKComMessage.h"

#include "WaitUntil.h"

#include "platform/MachineRoot.h"
#include "platform/PipeServer.h"
#include "platform/PrinterApi.h"
#include "platform/Spooler.h"
#include "platform/Text.h"
#include "platform/WinError.h"
#include "centrepipes/PipeNames.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

using namespace coreservices;
using coreservicestest::Framed;

namespace {

// Runs the "quillon" connection and the supervised refresh managers against a pipe server inside
// the test process. ScriptedBroker accepts clients and hands the first record of a connection to a
// handler; BrokerRecords::Handle answers it by action and notes what arrived, which the tests
// compare after the client call returns. This id joins both sides: SetUp stores it as the
// printer's PrinterID and the broker appends it to the pipe prefix. The broker has to exist before
// the client calls, and readScript_ has to be filled before a command reads its answer. The last
// test uses a real centre service and an emulated printer instead.
const std::u16string kPrinterId = u"0123456789ABCDEF0123456789ABCDEF01234567";

// A broker pipe served by the test: each connection's flow number and first record go to the handler, which
// answers through the connection.
class ScriptedBroker {
public:
    using Handler = std::function<void(platform::PipeServer&, centrepipes::SDKComMessage&)>;

    // The thread starts in the body, when the handler and the flags are already initialised;
    // thread_ is declared after them, so Serve finds them ready.
    explicit ScriptedBroker(Handler handler) : handler_(std::move(handler)) {
        thread_ = std::thread([this] { Serve(); });
    }
    // Serve sees the flag once its current wait of 100 ms ends, then joins its session threads, so
    // this blocks until the sessions are over. The tests declare the client after the broker; it
    // is destroyed first and has closed its end by then.
    ~ScriptedBroker() {
        stop_ = true;
        thread_.join();
    }

    int Connections() const { return connections_; }

    // A record counts as sent only when its full encoded size went out; a short write is a
    // failure.
    static bool Send(platform::PipeServer& pipe, const centrepipes::SDKComMessage& record) {
        std::vector<uint8_t> bytes = record.Encode();
        size_t moved = 0;
        return pipe.Write(bytes.data(), bytes.size(), &moved, 5000) && moved == bytes.size();
    }
    // Decode is given the number of bytes that really arrived, not the size of the buffer, so it
    // can judge a short read.
    static bool Receive(platform::PipeServer& pipe, centrepipes::SDKComMessage* record) {
        uint8_t bytes[centrepipes::kSdkMessageSize];
        size_t moved = 0;
        return pipe.Read(bytes, sizeof(bytes), &moved, 5000) &&
               centrepipes::SDKComMessage::Decode(bytes, moved, record);
    }

private:
    // One instance listens at a time; each connected instance is served on a thread of its own while the next
    // one listens, as the centre service does, and is closed once its client has gone.
    void Serve() {
        std::string name = platform::Utf16ToUtf8(centrepipes::kExtComPipePrefixW + kPrinterId);
        std::vector<std::thread> served;
        std::shared_ptr<platform::PipeServer> pipe;
        while (!stop_) {
            if (!pipe) {
                pipe = platform::PipeServer::Create(name, platform::PipeServerOptions());
                if (!pipe) {
                    break;
                }
            }
            // The instance that waited in vain keeps listening: dropped, it would take with it a client that
            // connected just after the wait ended.
            if (!pipe->Connect(100)) {
                // The error is read at once, before another pipe call can replace it.
                // kErrorPipeConnected means that the client was there before Connect was called:
                // that is a connection although Connect returned false, so it falls through to be
                // served. The other errors go back to the loop, which looks at stop_ again.
                const uint32_t error = platform::GetLastError();
                if (error == platform::kErrorNoData) {
                    pipe->Disconnect(); // a client that came and went: the next Connect listens again
                }
                if (error != platform::kErrorPipeConnected) {
                    continue;
                }
            }
            // Counted on connection and before the record is read, so a client that sends nothing
            // useful counts too.
            ++connections_;
            // The closure holds its own share of the pipe, and mutable is what lets it reset that
            // captured copy.
            served.emplace_back([this, pipe]() mutable {
                ServeOne(*pipe);
                // Closed, not disconnected: the instance goes with its session and serves no other client.
                pipe.reset();
            });
            // Gives up the loop's share, so the instance can close when the session thread lets go
            // of its own. The empty pointer also makes the next round create a new instance.
            pipe.reset();
        }
        // The session threads use handler_ through this object, so they must have ended before it
        // is destroyed.
        for (std::thread& thread : served) {
            thread.join();
        }
    }

    // Expects four bytes, the first of them 2, and then one record. The handler is called at most
    // once per connection and reads the later records of the same exchange itself, so a command
    // takes two connections, one to write and one to read. A client that starts differently gets
    // no answer and is merely drained until a read fails.
    void ServeOne(platform::PipeServer& pipe) {
        uint8_t flow[4] = {};
        size_t moved = 0;
        centrepipes::SDKComMessage record;
        if (pipe.Read(flow, 4, &moved, 5000) && moved == 4 && flow[0] == 2 && Receive(pipe, &record)) {
            handler_(pipe, record);
        }
        // Unread answers go with the instance: wait until the client has read and closed its end.
        uint8_t rest[centrepipes::kSdkMessageSize];
        while (pipe.Read(rest, sizeof(rest), &moved, 5000)) {
        }
    }

    Handler handler_;
    // Both counters are atomic because the test's thread and the broker's thread touch them
    // without a lock.
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

// Takes chunkSize from the string, so Chunk(2, 1030, "tail!!") announces 2 chunks and 1030 bytes
// in total and carries 6. The copy stops at the record's data room, however long the string is. A
// result of 0 makes the record a failure report.
centrepipes::SDKComMessage Chunk(int count, uint32_t total, const std::string& data, int result = 1) {
    centrepipes::SDKComMessage record;
    record.chunkCount = count;
    record.totalSize = total;
    record.chunkSize = static_cast<int32_t>(data.size());
    std::memcpy(record.data.data(), data.data(), std::min(data.size(), record.data.size()));
    record.result = result;
    return record;
}

// Holds what the test thread and the broker's threads share: the tests set the script and the
// results, Handle notes the requests. The broker is a local of each test and not a member, so its
// threads are joined before these members are destroyed.
class BrokerRecords : public ::testing::Test {
protected:
    // The machine root has to be prepared before the spooler records are added. The printer comes
    // after the driver and the port because its record refers to both by name.
    void SetUp() override {
        ASSERT_TRUE(platform::PrepareMachineRoot());
        namespace sp = platform::spooler;
        sp::DriverRecord driver;
        driver.name = "Kyvern Test Driver";
        ASSERT_EQ(sp::AddDriverRecord(driver), 0u);
        sp::PortRecord port;
        port.name = "IP_broker";
        port.monitor = sp::kMonitorTcp;
        port.address = "127.0.0.1";
        ASSERT_EQ(sp::AddPortRecord(port), 0u);
        sp::PrinterRecord record;
        record.name = "Broker Duvo";
        record.driver = driver.name;
        record.port = port.name;
        ASSERT_EQ(sp::AddPrinterRecord(record), 0u);
        // Full access is requested because the handle is used to write printer data.
        platform::PRINTER_DEFAULTSW defaults{u"RAW", nullptr, platform::PRINTER_ALL_ACCESS};
        platform::PrinterHandle handle = nullptr;
        ASSERT_TRUE(platform::OpenPrinterW(u"Broker Duvo", &handle, &defaults));
        std::vector<uint8_t> bytes = platform::Utf16ToBytes(kPrinterId, true);
        ASSERT_EQ(platform::SetPrinterDataExW(handle, u"DsUser", u"PrinterID", platform::REG_SZ, bytes.data(),
                                              static_cast<uint32_t>(bytes.size())),
                  0u);
        platform::ClosePrinter(handle);
    }

    // The broker's side of every action: open gives session 5, writes are recorded chunk by chunk, reads
    // answer with readScript (the first record, then one more after each acknowledgement).
    void Handle(platform::PipeServer& pipe, centrepipes::SDKComMessage& request) {
        // Held for the whole exchange, including the waits for further chunks and
        // acknowledgements. A test must therefore not hold mutex_ while it calls the client:
        // Handle could not answer and the call would wait in vain.
        std::lock_guard<std::mutex> lock(mutex_);
        // Copied before the record is turned into the answer, so the list shows what the client
        // sent, such as session -1 in an open.
        requests_.push_back(request);
        switch (request.action) {
        case centrepipes::kSdkActionOpenSession:
            request.session = 5;
            request.result = openResult_;
            ScriptedBroker::Send(pipe, request);
            break;
        case centrepipes::kSdkActionCloseSession:
            request.result = closeResult_;
            ScriptedBroker::Send(pipe, request);
            break;
        case centrepipes::kSdkActionWrite: {
            uint32_t received = 0;
            // Echoes each chunk with result 1 and asks for another one while the announced total
            // is not reached. For 2500 bytes, received goes 1024, 2048, 2500: three echoes and two
            // further receives. Receiving after the last chunk would wait for a record that is not
            // coming.
            for (;;) {
                chunkSizes_.push_back(request.chunkSize);
                chunkCounts_.push_back(request.chunkCount);
                written_.append(reinterpret_cast<const char*>(request.data.data()),
                                static_cast<uint32_t>(request.chunkSize));
                received += static_cast<uint32_t>(request.chunkSize);
                request.result = 1;
                if (!ScriptedBroker::Send(pipe, request) || received >= static_cast<uint32_t>(request.totalSize) ||
                    !ScriptedBroker::Receive(pipe, &request)) {
                    break;
                }
            }
            break;
        }
        case centrepipes::kSdkActionRead:
            // In a read request totalSize carries the room of the client's buffer, not the length
            // of an answer.
            readCapacity_ = request.totalSize;
            // No acknowledgement is awaited after the last record. A script of two records is sent
            // as record, wait, record, and the exchange is over.
            for (size_t i = 0; i < readScript_.size(); ++i) {
                centrepipes::SDKComMessage ack;
                if (!ScriptedBroker::Send(pipe, readScript_[i]) ||
                    (i + 1 < readScript_.size() && !ScriptedBroker::Receive(pipe, &ack))) {
                    break;
                }
            }
            break;
        case 9: // refresh information
            request.result = refreshResult_;
            ScriptedBroker::Send(pipe, request);
            break;
        case centrepipes::kSdkActionReadStatus:
            // A non-zero fill lets a test tell a copied status from its own zeroed buffer, right
            // up to the last byte.
            request.rawStatus.fill(0x5A);
            request.result = 1;
            ScriptedBroker::Send(pipe, request);
            break;
        default:
            break;
        }
    }

    // Needs a running broker. The open it sends becomes requests_[0]. It checks with EXPECT
    // because GoogleTest's ASSERT macros work only in functions that return void.
    std::unique_ptr<IDeviceCommunicationManager> OpenSession() {
        std::unique_ptr<IDeviceCommunicationManager> connection(CreateDeviceCommunicationManager(&logger_, u"quillon"));
        connection->Initialize();
        EXPECT_TRUE(connection->Open(u"Broker Duvo", u"suffix", 1));
        return connection;
    }

    // Declared first, so the temporary machine root is there before the other members and outlives
    // them.
    kyvtest::TempMachineRoot root_;
    coreservicestest::TestLogger logger_;
    // Takes the address of logger_, which therefore has to be declared before it.
    coreservicestest::TestHostContext context_{&logger_};
    std::mutex mutex_;
    std::vector<centrepipes::SDKComMessage> requests_;
    std::vector<uint32_t> chunkSizes_;
    std::vector<int32_t> chunkCounts_;
    std::string written_;
    std::vector<centrepipes::SDKComMessage> readScript_;
    uint32_t readCapacity_ = 0;
    // The tests change these results between calls without taking mutex_, while Handle reads them
    // on a broker thread; hence the atomics.
    std::atomic<int> openResult_{1};
    std::atomic<int> closeResult_{1};
    std::atomic<int> refreshResult_{1};
};

} // namespace

// Sends four commands through one session and compares the chunks the broker noted. 2500 bytes
// become 1024, 1024 and 452, while 2048 gives exactly two chunks with no empty third.
TEST_F(BrokerRecords, CommandsGoInChunksOf1024AndTheSessionTravelsInEveryRequest) {
    ScriptedBroker broker(
        [this](platform::PipeServer& pipe, centrepipes::SDKComMessage& request) { Handle(pipe, request); });
    std::unique_ptr<IDeviceCommunicationManager> connection = OpenSession();
    // Set once for the four commands, because Handle plays the script from its start for every
    // read.
    readScript_ = {Chunk(1, 2, "OK"), Chunk(1, 2, "")};
    const struct {
        size_t length;
        std::vector<uint32_t> chunks;
    } cases[] = {{2500, {1024, 1024, 452}}, {1024, {1024}}, {1, {1}}, {2048, {1024, 1024}}};
    for (const auto& c : cases) {
        chunkSizes_.clear();
        chunkCounts_.clear();
        written_.clear();
        std::string command(c.length, 'c');
        // The running alphabet exposes swapped or repeated chunks: 1024 % 26 is 10, so the second
        // chunk starts with 'k' and not with 'a'.
        for (size_t i = 0; i < command.size(); ++i) {
            command[i] = static_cast<char>('a' + i % 26);
        }
        char answer[64] = {};
        int length = -1;
        ASSERT_TRUE(
            connection->SendCommand(command.data(), static_cast<int>(command.size()), answer, sizeof(answer), &length));
        std::lock_guard<std::mutex> lock(mutex_);
        EXPECT_EQ(chunkSizes_, c.chunks) << c.length;
        // chunkCount is the number of chunks in the whole command and is the same in each of them;
        // it is not a running index.
        for (int32_t count : chunkCounts_) {
            EXPECT_EQ(count, static_cast<int32_t>(c.chunks.size()));
        }
        EXPECT_EQ(written_, command);
        EXPECT_EQ(readCapacity_, sizeof(answer));
        EXPECT_STREQ(answer, "OK");
        EXPECT_EQ(length, 2);
    }
    // Every request of the session named it, its flag and its stop event.
    std::lock_guard<std::mutex> lock(mutex_);
    // Starts at 1 because request 0 is the open itself, sent before there was a session to name.
    for (size_t i = 1; i < requests_.size(); ++i) {
        EXPECT_EQ(requests_[i].session, 5);
        EXPECT_EQ(requests_[i].withSession, 1);
        EXPECT_EQ(requests_[i].timeout, 30000);
        EXPECT_EQ(requests_[i].ClientSuffix(), u"suffix");
    }
    EXPECT_EQ(requests_[0].session, -1);
}

// Offers 16 bytes of a 17-byte buffer and watches the last one as a guard. An answer longer than
// the buffer is cut and still succeeds, whereas a chunk that contradicts its own record makes the
// command fail.
TEST_F(BrokerRecords, AnswersAreBoundedByTheCapacityAndBadChunksFailTheRead) {
    ScriptedBroker broker(
        [this](platform::PipeServer& pipe, centrepipes::SDKComMessage& request) { Handle(pipe, request); });
    std::unique_ptr<IDeviceCommunicationManager> connection = OpenSession();
    const std::string k1024(1024, 'k');
    struct Case {
        const char* what;
        std::vector<centrepipes::SDKComMessage> script;
        bool succeeds;
        int length;
        std::string answer;
    };
    // In the first row 1030 bytes are announced and 16 fit: the command succeeds with length 16
    // and the rest is dropped. In "chunk past the total" the sizes 5 and 4 add up to 9 against an
    // announced 6, which fails the read.
    const Case cases[] = {
        {"two chunks",
         {Chunk(2, 1030, k1024), Chunk(2, 1030, "tail!!"), Chunk(0, 1030, "")},
         true,
         16,
         std::string(16, 'k')},
        {"empty answer", {Chunk(0, 0, "")}, true, 0, ""},
        {"fits", {Chunk(1, 5, "12345"), Chunk(1, 5, "")}, true, 5, "12345"},
        {"chunk over 1024",
         {[&] {
              centrepipes::SDKComMessage r = Chunk(1, 2000, k1024);
              // Set by hand because Chunk derives the size from the string; 1025 is one more than
              // a chunk may hold.
              r.chunkSize = 1025;
              return r;
          }(),
          Chunk(1, 2000, "")},
         false,
         -1,
         ""},
        {"chunk past the total", {Chunk(2, 6, "12345"), Chunk(2, 6, "6789"), Chunk(2, 6, "")}, false, -1, ""},
        {"broken off", {Chunk(2, 1030, k1024), Chunk(2, 1030, "tail!!", 0)}, false, -1, ""},
        {"final result 0", {Chunk(0, 0, "", 0)}, false, -1, ""},
    };
    for (const Case& c : cases) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            readScript_ = c.script;
        }
        char answer[17];
        std::memset(answer, 'x', sizeof(answer));
        // The failing rows expect -1 as well, so a length reported from chunks that arrived before
        // the failure would show.
        int length = -1;
        std::string command = Framed("Rfv");
        bool sent = connection->SendCommand(command.data(), static_cast<int>(command.size()), answer, 16, &length);
        EXPECT_EQ(sent, c.succeeds) << c.what;
        EXPECT_EQ(length, c.length) << c.what;
        // Nothing is ever written past the capacity.
        EXPECT_EQ(answer[16], 'x') << c.what;
        if (c.succeeds) {
            // Compares the full 16 bytes: behind "12345" the remaining 11 must be zero, although
            // the buffer was filled with 'x' before the call.
            EXPECT_EQ(std::string(answer, 16), c.answer + std::string(16 - c.answer.size(), '\0')) << c.what;
        }
    }
}

// Walks one connection object through its edge cases. The steps depend on each other, since each
// Open or Close relies on the state the one before it left.
TEST_F(BrokerRecords, EmptyCommandsSendNothingAndAnUnconfirmedCloseStillEndsTheSession) {
    ScriptedBroker broker(
        [this](platform::PipeServer& pipe, centrepipes::SDKComMessage& request) { Handle(pipe, request); });
    std::unique_ptr<IDeviceCommunicationManager> connection = OpenSession();
    // The count is compared again after the empty command, which shows that it succeeds without
    // even connecting.
    int connections = broker.Connections();
    char answer[8] = "keep";
    int length = 77;
    EXPECT_TRUE(connection->SendCommand("", 0, answer, sizeof(answer), &length));
    EXPECT_EQ(broker.Connections(), connections);
    EXPECT_STREQ(answer, "keep");
    EXPECT_EQ(length, 77);

    uint8_t status[32] = {};
    EXPECT_TRUE(connection->GetRawStatus(u"Broker Duvo", status, 32));
    EXPECT_EQ(status[31], 0x5A);
    // The status takes 32 bytes; with room for 31 the call fails instead of cutting it.
    EXPECT_FALSE(connection->GetRawStatus(u"Broker Duvo", status, 31));

    // The first Close is false because the broker answers 0, the second because no session is
    // left. That the next Open succeeds proves the session had ended.
    closeResult_ = 0;
    EXPECT_FALSE(connection->Close());
    EXPECT_FALSE(connection->Close());
    closeResult_ = 1;
    ASSERT_TRUE(connection->Open(u"Broker Duvo", nullptr, 1));
    openResult_ = 0;
    EXPECT_FALSE(connection->Open(u"Broker Duvo", nullptr, 1)); // already open
    EXPECT_TRUE(connection->Close());
    EXPECT_FALSE(connection->Open(u"Broker Duvo", nullptr, 1)); // the centre refuses
    EXPECT_FALSE(connection->Open(u"Broker Duvo", std::u16string(32, u's').c_str(), 1));
}

// Runs the same five refreshes under both keys. With "supervised" a selector from 1 to 4 must
// reach the broker as exactly one request; the option refresh, and the other key altogether, must
// send none.
TEST_F(BrokerRecords, SupervisedRefreshesAskTheCentreUnlessMadeWithoutRefresh) {
    ScriptedBroker broker(
        [this](platform::PipeServer& pipe, centrepipes::SDKComMessage& request) { Handle(pipe, request); });
    RibbonInfo ribbon;
    OptionInfo option;
    PrinterInfo printer;
    CleaningInfo cleaning;
    StandbyInfo standby;
    for (const char* key : {"supervised", "supervisedwithoutrefresh"}) {
        bool asks = std::string(key) == "supervised";
        std::unique_ptr<IInfoRefreshManager> manager(
            CreateInfoRefreshManager(&logger_, key, "Broker Duvo", &ribbon, &option, &printer, &cleaning, &standby));
        ASSERT_TRUE(manager->Initialize());
        const struct {
            std::function<bool()> refresh;
            int selector; // 0: never asked for
        } refreshes[] = {
            {[&] { return manager->RefreshPrinterCleaningInfo(); }, 1},
            {[&] { return manager->RefreshPrinterInfo(); }, 2},
            {[&] { return manager->RefreshRibbonInfo(); }, 3},
            {[&] { return manager->RefreshPrinterStandbyInfo(true); }, 4},
            {[&] { return manager->RefreshPrinterOptionInfo(); }, 0},
        };
        for (const auto& refresh : refreshes) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // Emptied before each refresh, so the count checked below belongs to that refresh
                // alone.
                requests_.clear();
            }
            // Nothing is published: the built-in defaults are copied, with success.
            EXPECT_TRUE(refresh.refresh()) << key << " " << refresh.selector;
            std::lock_guard<std::mutex> lock(mutex_);
            if (!asks || refresh.selector == 0) {
                EXPECT_TRUE(requests_.empty()) << key << " " << refresh.selector;
                continue;
            }
            // Guards the accesses to requests_[0] that follow.
            ASSERT_EQ(requests_.size(), 1u) << refresh.selector;
            EXPECT_EQ(requests_[0].action, 9);
            EXPECT_EQ(requests_[0].refreshSelector, refresh.selector);
            // A refresh is not part of an opened session: it names session 0, where an open sends
            // -1.
            EXPECT_EQ(requests_[0].session, 0);
            EXPECT_EQ(requests_[0].timeout, 0);
            EXPECT_EQ(requests_[0].withSession, 1);
            EXPECT_TRUE(requests_[0].ClientSuffix().empty());
        }
        EXPECT_EQ(std::u16string(standby.UIStandbyInfo[1]), u"1800");
    }
    // A refresh the centre refuses fails before the record is touched.
    refreshResult_ = 0;
    std::unique_ptr<IInfoRefreshManager> manager(CreateInfoRefreshManager(
        &logger_, "supervised", "Broker Duvo", &ribbon, &option, &printer, &cleaning, &standby));
    ASSERT_TRUE(manager->Initialize());
    // The 7 is a marker: a refused refresh has to return before it copies defaults over the
    // record.
    ribbon.UIRibbonBrand = 7;
    EXPECT_FALSE(manager->RefreshRibbonInfo());
    EXPECT_EQ(ribbon.UIRibbonBrand, 7);
    EXPECT_TRUE(logger_.Has("[INFO   ] [InfoRefreshSupervisedManager] [RefreshRibbonInfo] [fail] "
                            "{InfoRefreshSupervisedManager::RefreshRibbonInfo}"));
}

// Leaves the read of track 2 without a reply and expects the device service to note the error, go
// on to track 3 and still send the closing "Ste".
TEST_F(BrokerRecords, MagneticReadReportsATrackWhoseExchangeFailedAndGoesOn) {
    ASSERT_TRUE(context_.Initialize());
    // The printer's replies by command; a command without one is a read the centre reports failed.
    const std::map<std::string, std::string> kReplies = {
        {"Ss", "OK"}, {"Smr", "OK"}, {"Rmb;1", "%A1?"}, {"Rmb;3", ";3?"}, {"Ste", "OK"}};
    std::vector<std::string> sent;
    ScriptedBroker broker([&](platform::PipeServer& pipe, centrepipes::SDKComMessage& request) {
        // The write and the read of a command arrive on separate connections. The write fills
        // written_ through Handle, and the read that follows takes the command from it: four bytes
        // with ESC and CR around "Ss" give substr(1, 2), "Ss". The lock ends with this block
        // because Handle locks the same mutex, which is not recursive.
        if (request.action == centrepipes::kSdkActionRead) {
            std::lock_guard<std::mutex> lock(mutex_);
            // The command written last, without its ESC and CR.
            sent.push_back(written_.size() >= 2 ? written_.substr(1, written_.size() - 2) : written_);
            written_.clear();
            auto reply = kReplies.find(sent.back());
            readScript_ =
                reply != kReplies.end()
                    ? std::vector<centrepipes::SDKComMessage>{Chunk(1, static_cast<uint32_t>(reply->second.size()),
                                                                    reply->second),
                                                              Chunk(1, static_cast<uint32_t>(reply->second.size()), "")}
                    : std::vector<centrepipes::SDKComMessage>{Chunk(0, 0, "", 0)};
        }
        Handle(pipe, request);
    });
    DeviceCom01ServiceManager device(
        &context_,
        {"ConnectorsDescription", "SelectWriterDescription", "SelectReaderDescription", "isInSupervisedMode"},
        {"PRN,RW", "PRN", "PRN", "true"}, nullptr);
    ASSERT_TRUE(device.Initialize());
    coreservicestest::Exchange read = coreservicestest::Execute(
        device, {}, {}, 3,
        {coreservicestest::FunctionText(
            2104, {"printerName", "Broker Duvo", "isReadT1", "true", "isReadT2", "true", "isReadT3", "true"})});
    EXPECT_TRUE(read.handled);
    // Tracks are split by ;#SEP1#; and a track's name from its value by ;#SEP2#;. The doubled
    // semicolons belong to the values: track 2 holds ";#ERROR#;" and track 3 holds ";3?".
    EXPECT_EQ(read.Parameters(), QStringList{"T1;#SEP2#;%A1?;#SEP1#;T2;#SEP2#;;#ERROR#;;#SEP1#;T3;#SEP2#;;3?"});
    EXPECT_EQ(sent, (std::vector<std::string>{"Ss", "Smr", "Rmb;1", "Rmb;2", "Rmb;3", "Ste"}));
}

// The whole road through the centre service in the console and its emulated printer.
class CentrePrinter : public coreservicestest::EmulatedPrinterTest {};

// The order matters: the centre must supervise the printer before a session can open, and the
// session must be closed before the final Open, which would otherwise fail at once as already open
// and miss the lower time limit.
TEST_F(CentrePrinter, SessionWritesReadsAndClosesAndGivesUpWhenTheServiceStops) {
    StartPrinter("Centre Duvo", true);
    centretest::CentreService centre;
    ASSERT_TRUE(centre.Start());
    ASSERT_FALSE(centre.WaitForSupervision(printer_->Name(), 30000).empty()) << centre.DebugLog();

    std::unique_ptr<IDeviceCommunicationManager> connection(CreateDeviceCommunicationManager(nullptr, u"quillon"));
    ASSERT_TRUE(connection->Initialize());
    // Tried repeatedly, since a single Open may come before the centre is ready to take a client.
    ASSERT_TRUE(kyvtest::WaitUntil([&] { return connection->Open(Name16().c_str(), nullptr, 1); }, 30000));
    // Forgets the commands received so far, so the later count covers this session alone.
    ClearCommands();
    std::string text;
    // 2493 letters, the 5 characters of "Echo;" and the 2 framing characters make 2500, a command
    // that needs three chunks.
    for (int i = 0; i < 2493; ++i) {
        text.push_back(static_cast<char>('a' + i % 26));
    }
    std::string command = Framed("Echo;" + text);
    ASSERT_EQ(command.size(), 2500u);
    std::vector<char> answer(4096, 'x');
    int length = 0;
    ASSERT_TRUE(connection->SendCommand(command.data(), static_cast<int>(command.size()), answer.data(),
                                        static_cast<int>(answer.size()), &length));
    EXPECT_GT(length, 0);
    // Looks for the first 100 letters anywhere in the answer, so text in front of the echo does
    // not matter.
    EXPECT_NE(std::string(answer.data(), static_cast<size_t>(length)).find(text.substr(0, 100)), std::string::npos);
    // The printer got the command whole, once.
    size_t whole = 0;
    for (const std::string& received : Commands()) {
        whole += received == "Echo;" + text ? 1 : 0;
    }
    EXPECT_EQ(whole, 1u);
    uint8_t status[32] = {};
    EXPECT_TRUE(connection->GetRawStatus(Name16().c_str(), status, 32));
    EXPECT_TRUE(connection->Close());

    // A supervised refresh has the centre read the printer and publish what it read.
    RibbonInfo ribbon;
    OptionInfo option;
    PrinterInfo printer;
    CleaningInfo cleaning;
    StandbyInfo standby;
    std::unique_ptr<IInfoRefreshManager> refresh(
        CreateInfoRefreshManager(nullptr, "supervised", Name(), &ribbon, &option, &printer, &cleaning, &standby));
    ASSERT_TRUE(refresh->Initialize());
    // The centre serves clients again once it has taken the printer back after each of them.
    EXPECT_TRUE(kyvtest::WaitUntil([&] { return refresh->RefreshRibbonInfo(); }, 30000));
    EXPECT_EQ(std::u16string(ribbon.UIRibbonCode), u"R5F008E1");
    EXPECT_TRUE(kyvtest::WaitUntil([&] { return refresh->RefreshPrinterCleaningInfo(); }, 30000));
    EXPECT_EQ(std::u16string(cleaning.UICleaningInfo[0]), u"1250");

    // With the service stopped, the broker pipe is gone: Open gives up after its nine pauses.
    EXPECT_EQ(centre.Stop(), 0);
    // A steady clock keeps changes of the system time out of the measurement. The lower limit
    // proves that Open really kept trying, the upper one that it does not hang.
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(connection->Open(Name16().c_str(), nullptr, 1));
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(took.count(), 4000);
    EXPECT_LT(took.count(), 8000);
}
