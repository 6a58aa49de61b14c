// The request client against a services-pipe server written from the host's side of the framing.
#include "FactoryServiceProviderNtfPipeClient.h"
#include "FactoryServiceProviderPipeClient.h"
#include "IServiceProviderNtfPipeClient.h"
#include "IServiceProviderPipeClient.h"
#include "IServiceProviderPipeClientEvent.h"
#include "Shared/GenericThreadManager.h"
#include "ServicePipeFrame.h"
#include "platform/Waitable.h"
#include "platform/WinError.h"
#include "TempMachineRoot.h"
#include "platform/Text.h"
#include "BehaviorTestHost.h"
#include "TestServicesPipeServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Counts the client's reports and lets a test wait for the first.
class CountingSink : public IServiceProviderPipeClientEvent {
public:
    // Reports may come from another thread than the one that waits, so the count changes under the
    // lock and every waiter is woken to check it.
    void OnProcessingData() override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++count_;
        changed_.notify_all();
    }
    // The predicate also covers a report that came before the wait began, and spurious wake-ups.
    // False means that the time ran out first.
    bool WaitFor(int count, int timeoutMs) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return count_ >= count; });
    }
    int Count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return count_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

// One client with its out-values, started on a request whose bytes it keeps.
struct RunningExchange {
    // The client is given pointers to the members, not to the caller's text, so request bytes and
    // out-values stay in place while the exchange runs. For the same reason the object must not be
    // moved or copied once it has started.
    bool Start(ITransversalServicesProvider* host, const std::u16string& name, const std::string& text) {
        request = text;
        client = FactoryServiceProviderPipeClient::Build(host, &sink, name);
        return client->StartClient(reinterpret_cast<const uint8_t*>(request.data()),
                                   static_cast<uint32_t>(request.size()), &answer, &length, &result);
    }

    CountingSink sink;
    std::string request;
    std::vector<uint8_t> answer;
    uint32_t length = 0;
    bool result = false;
    // Declared last so that it is destroyed first: deleting a client reports to the sink once
    // more, and the sink and the out-values must still exist then.
    std::unique_ptr<IServiceProviderPipeClient> client;
};

// The outcome of one exchange.
struct Outcome {
    // Tells only that StartClient accepted the request. Whether the exchange worked is in result;
    // without a server, started is true and result false.
    bool started = false;
    bool result = false;
    std::vector<uint8_t> answer;
    uint32_t answerLength = 0;
    double seconds = 0;
};

// The server is built for each test but not started, which lets a test set its handler first, or
// leave the server off to see how a client behaves without one.
class ServicePipeClientTest : public ::testing::Test {
protected:
    ServicePipeClientTest()
        : pipeName_(u"\\\\.\\pipe\\SP" + platform::Utf8ToUtf16(std::to_string(::getpid()))),
          server_(platform::Utf16ToUtf8(pipeName_)) {}

    // Runs one exchange from start to end: start the client, wait for its report, stop it, return
    // what it left behind. The sink must report within the time limit even if the exchange fails.
    Outcome Exchange(const std::string& request, int timeoutMs = 20000) {
        Outcome outcome;
        CountingSink sink;
        auto client = FactoryServiceProviderPipeClient::Build(&host_, &sink, pipeName_);
        const auto start = Clock::now();
        outcome.started =
            client->StartClient(reinterpret_cast<const uint8_t*>(request.data()), static_cast<uint32_t>(request.size()),
                                &outcome.answer, &outcome.answerLength, &outcome.result);
        EXPECT_TRUE(sink.WaitFor(1, timeoutMs));
        // Taken before StopClient, so that the time covers the exchange alone and not the
        // stopping.
        outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // The client is stopped before the outcome is returned, because it holds pointers into it.
        client->StopClient();
        return outcome;
    }

    static bool Answer(const std::string& text, std::string* answer) {
        *answer = text;
        return true;
    }

    kyvtest::TempMachineRoot root_;
    BehaviorTestHost host_;
    // Must stay declared before server_, whose constructor argument is converted from it.
    std::u16string pipeName_;
    TestServicesPipeServer server_;
};

TEST(ServicePipeFrameTest, LayoutAndCountsFollowTheWire) {
    const struct {
        uint32_t total;
        uint32_t frames;
    } counts[] = {{0, 0}, {1, 1}, {2048, 1}, {2049, 2}, {4096, 2}, {4097, 3}};
    // The count is the total divided by 2048 and rounded up: 2048 bytes fit in one frame, 2049
    // need a second one, and 0 bytes need none.
    for (const auto& c : counts) {
        EXPECT_EQ(ServicePipeFrame::FrameCountFor(c.total), c.frames) << c.total;
    }
    ServicePipeFrame frame;
    frame.SetFrameCount(0x01020304);
    frame.SetTotalLength(0x0A0B0C0D);
    frame.SetFlag(1);
    std::vector<uint8_t> full(2048, 0xEE);
    frame.SetSlice(full.data(), 2048);
    const uint8_t one = 0x55;
    frame.SetSlice(&one, 1); // a shorter slice clears what the longer one left
    // The checks read the raw frame: the frame count at byte 0, the data from 4 to 2051, the total
    // length at 2052, the data length at 2056 and the flag at 2060, which makes 2061 bytes in all.
    const uint8_t* b = frame.Bytes();
    // Numbers travel with the low byte first, so 0x01020304 is stored as 4, 3, 2, 1.
    EXPECT_EQ((std::vector<uint8_t>(b, b + 4)), (std::vector<uint8_t>{4, 3, 2, 1}));
    EXPECT_EQ(b[4], 0x55);
    // Only the first data byte is in use now; each of the other 2047 must be zero again after
    // having held 0xEE.
    EXPECT_TRUE(std::all_of(b + 5, b + 2052, [](uint8_t x) { return x == 0; }));
    EXPECT_EQ((std::vector<uint8_t>(b + 2052, b + 2061)),
              (std::vector<uint8_t>{0x0D, 0x0C, 0x0B, 0x0A, 1, 0, 0, 0, 1}));
}

TEST(ServicePipeFrameTest, FramesThatBreakTheirMessageAreRecognised) {
    const struct {
        // The index counts from 1. The next three are the whole message as its first frame gave
        // it, with count and total repeated by the frame under test. Frame 2 of 3000 bytes starts
        // at 2048, so 952 bytes end exactly at the total, while 2048 would run to 4096.
        uint32_t index, count, total, frameCount, frameTotal, dataLength;
        bool fits;
    } cases[] = {
        {1, 2, 3000, 2, 3000, 2048, true},  {2, 2, 3000, 2, 3000, 952, true},
        {2, 2, 3000, 2, 3000, 2048, false}, // runs past the total
        {1, 2, 3000, 2, 3000, 2049, false}, // more than the data field
        {1, 2, 3000, 3, 3000, 2048, false}, // another count than the first frame's
        {2, 2, 3000, 2, 3001, 953, false},  // another total than the first frame's
        {3, 2, 3000, 2, 3000, 0, false},    // a frame past the count
    };
    for (const auto& c : cases) {
        ServicePipeFrame frame;
        frame.SetFrameCount(c.frameCount);
        frame.SetTotalLength(c.frameTotal);
        // The slice is cut to the size of the data field; a larger length is only claimed, by
        // writing it into the frame below.
        std::vector<uint8_t> data(std::min<uint32_t>(c.dataLength, 2048));
        frame.SetSlice(data.data(), static_cast<uint32_t>(data.size()));
        if (c.dataLength > 2048) {
            // The length field is overwritten directly: 2049 is 0x0801, so 0x01 goes to byte 2056
            // and 0x08 to 2057. The two higher bytes are already zero from the slice of 2048.
            frame.Bytes()[2056] = static_cast<uint8_t>(c.dataLength);
            frame.Bytes()[2057] = static_cast<uint8_t>(c.dataLength >> 8);
        }
        EXPECT_EQ(frame.FitsMessage(c.index, c.count, c.total), c.fits) << c.index << " " << c.dataLength;
    }
    ServicePipeFrame announce;
    // 100 bytes need one frame, so an announced count of two contradicts the total.
    announce.SetTotalLength(100);
    announce.SetFrameCount(2);
    EXPECT_FALSE(announce.AnnouncesValidMessage());
    announce.SetTotalLength(64u * 1024 * 1024 + 1);
    // The count is right for this total, 32769 frames, so it can only be the limit of 64 MiB that
    // refuses the message.
    announce.SetFrameCount(ServicePipeFrame::FrameCountFor(64u * 1024 * 1024 + 1));
    EXPECT_FALSE(announce.AnnouncesValidMessage());
}

TEST_F(ServicePipeClientTest, RequestOf3000BytesAndAnswerOf100TravelAsTheWireSequence) {
    server_.SetHandler([](const std::string& request, std::string* answer) {
        *answer = std::string(100, 'a');
        // The exchange succeeds only if the host's side has put all 3000 bytes together, so the
        // result checks the request as well.
        return request.size() == 3000;
    });
    ASSERT_TRUE(server_.Start());
    const Outcome outcome = Exchange(std::string(3000, 'r'));
    ASSERT_TRUE(outcome.started);
    EXPECT_TRUE(outcome.result);
    EXPECT_EQ(outcome.answerLength, 100u);
    EXPECT_EQ(std::string(outcome.answer.begin(), outcome.answer.end()), std::string(100, 'a'));
    EXPECT_EQ(server_.ClientTypes(), std::vector<uint32_t>{1});
    const auto journal = server_.Journal();
    // The server's journal holds the frames it received. 3000 bytes arrive as 2048 and 952, and
    // the client returns each answer frame as an echo, here one of 100 bytes.
    ASSERT_EQ(journal.size(), 3u); // two request frames, then the client's echo of the one answer frame
    EXPECT_EQ(journal[0].frameCount, 2u);
    EXPECT_EQ(journal[0].totalLength, 3000u);
    EXPECT_EQ(journal[0].dataLength, 2048u);
    EXPECT_EQ(journal[0].flag, 0);
    EXPECT_EQ(journal[1].dataLength, 952u);
    EXPECT_EQ(journal[1].flag, 1); // written from the buffer of the first echo
    EXPECT_EQ(journal[2].frameCount, 1u);
    EXPECT_EQ(journal[2].dataLength, 100u);
    EXPECT_EQ(journal[2].flag, 1);
}

TEST_F(ServicePipeClientTest, MessagesAtTheFrameBoundaryGoWhole) {
    server_.SetHandler([](const std::string& request, std::string* answer) { return Answer(request, answer); });
    ASSERT_TRUE(server_.Start());
    const struct {
        // The sizes fill one frame exactly, pass it by one byte, and need three frames: 5000 is
        // 2048 + 2048 + 904.
        size_t size;
        std::vector<uint32_t> dataLengths;
    } cases[] = {{2048, {2048}}, {2049, {2048, 1}}, {5000, {2048, 2048, 904}}};
    // The journal keeps growing over the three exchanges; seen marks where the frames of the next
    // one begin.
    size_t seen = 0;
    for (const auto& c : cases) {
        std::string request(c.size, 'x');
        // A different last byte shows up a lost or shifted end. With 2049 bytes it is the only
        // byte of the second frame.
        request.back() = 'z';
        const Outcome outcome = Exchange(request);
        EXPECT_TRUE(outcome.result) << c.size;
        EXPECT_EQ(std::string(outcome.answer.begin(), outcome.answer.end()), request);
        const auto journal = server_.Journal();
        std::vector<uint32_t> lengths;
        // Only as many entries as the request has frames are read, since echoes of the answer
        // follow them. The second condition keeps a journal that is too short from being read past
        // its end; the comparison then fails instead.
        for (size_t i = seen; i < seen + c.dataLengths.size() && i < journal.size(); ++i) {
            lengths.push_back(journal[i].dataLength);
        }
        EXPECT_EQ(lengths, c.dataLengths) << c.size;
        // Set to the full size, which also skips the echoes of this answer.
        seen = journal.size();
    }
}

TEST_F(ServicePipeClientTest, RefusedRequestReadsNoAnswer) {
    server_.SetHandler([](const std::string&, std::string*) { return false; });
    ASSERT_TRUE(server_.Start());
    const Outcome outcome = Exchange("<request/>");
    EXPECT_FALSE(outcome.result);
    EXPECT_TRUE(outcome.answer.empty());
    EXPECT_EQ(outcome.answerLength, 0u);
    EXPECT_EQ(server_.Journal().size(), 1u); // the request frame only: no answer frame was echoed
}

TEST_F(ServicePipeClientTest, EmptyRequestFailsWithoutAFrame) {
    server_.SetHandler([](const std::string& request, std::string* answer) { return Answer(request, answer); });
    ASSERT_TRUE(server_.Start());
    // An empty request makes zero frames. The exchange still ends with a report to the sink, for
    // which Exchange waits.
    EXPECT_FALSE(Exchange("").result);
    EXPECT_TRUE(server_.Journal().empty());
}

TEST_F(ServicePipeClientTest, WithoutAServerTheClientGivesUpAfterAbout45Seconds) {
    // server_ was never started. The wait of 15 seconds is well above the accepted range of 4 to
    // 7.5 seconds, so giving up too late shows as a wrong time and not as a missing report.
    const Outcome outcome = Exchange("<request/>", 15000);
    // Starting succeeds even without a server; the failure to connect comes out only through the
    // result.
    EXPECT_TRUE(outcome.started);
    EXPECT_FALSE(outcome.result);
    EXPECT_GT(outcome.seconds, 4.0);
    EXPECT_LT(outcome.seconds, 7.5);
}

TEST_F(ServicePipeClientTest, WithoutAServerTheNotificationClientLogsCode1AfterAbout9Seconds) {
    // No sink is passed, so the end of the attempt is recognised by its line in the log.
    auto client = FactoryServiceProviderNtfPipeClient::Build(&host_, nullptr, pipeName_);
    const auto start = Clock::now();
    ASSERT_TRUE(client->StartClient("subscription"));
    const auto deadline = start + std::chrono::seconds(20);
    while (!host_.LogHas({"ERROR  ", "[ServiceProviderNtfPipeClient] [ManageCommunication] [code 1]"}) &&
           Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // polling the log, bounded by the deadline
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_GT(seconds, 8.5);
    EXPECT_LT(seconds, 12.0);
    // The client has ended by itself: this is checked before StopClient is called.
    EXPECT_FALSE(client->IsClientStarted());
    client->StopClient();
}

TEST_F(ServicePipeClientTest, DeletingAFinishedClientTellsTheSinkAgain) {
    server_.SetHandler([](const std::string& request, std::string* answer) { return Answer(request, answer); });
    ASSERT_TRUE(server_.Start());
    RunningExchange exchange;
    ASSERT_TRUE(exchange.Start(&host_, pipeName_, "ping"));
    ASSERT_TRUE(exchange.sink.WaitFor(1, 10000));
    EXPECT_FALSE(exchange.client->IsClientStarted());
    exchange.client->StopClient();
    exchange.client.reset();
    // One report came when the exchange ended and one when the client was deleted; StopClient
    // between them added none to a client that had finished.
    EXPECT_EQ(exchange.sink.Count(), 2);
    EXPECT_TRUE(exchange.result);
}

TEST_F(ServicePipeClientTest, StopClientEndsAnExchangeTheHostDoesNotAnswer) {
    std::promise<void> release;
    // The handler captures this by copy, which a plain future does not allow.
    std::shared_future<void> released = release.get_future().share();
    server_.SetHandler([released](const std::string&, std::string*) {
        // The time limit ends the handler even if the test leaves early and never releases it.
        released.wait_for(std::chrono::seconds(10)); // the host busy with a long request
        return false;
    });
    ASSERT_TRUE(server_.Start());
    RunningExchange exchange;
    // Set to true beforehand, so that false at the end must have been written by the client.
    exchange.result = true;
    ASSERT_TRUE(exchange.Start(&host_, pipeName_, "slow"));
    // Ensures that the stop meets a client waiting for its answer, and not one still connecting or
    // sending.
    ASSERT_TRUE(server_.WaitForFrames(1, 5000)); // the request frame is at the host
    const auto start = Clock::now();
    exchange.client->StopClient();
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 1.0);
    // Stopping brings the one report of an ended exchange. The second comes only with deletion,
    // which has not happened yet.
    EXPECT_EQ(exchange.sink.Count(), 1);
    EXPECT_FALSE(exchange.result);
    // Frees the waiting handler, so that the end of the test is not held up for the rest of its 10
    // seconds.
    release.set_value();
}

// An answer frame whose fields break its message: the exchange fails and nothing is written outside the
// answer buffer (run under AddressSanitizer to see the second half).
TEST_F(ServicePipeClientTest, AnswerFramesThatBreakTheirMessageFailTheExchange) {
    struct Case {
        const char* what;
        // The length is what the frame claims, not what it holds: 3000 stands in the field
        // although no more than 2048 bytes are data.
        std::vector<std::array<uint32_t, 4>> frames; // count, total, data length, flag
    };
    const Case cases[] = {
        {"data length over 2048", {{1, 100, 3000, 1}}},
        {"data length past the total", {{1, 100, 200, 1}}},
        {"count unlike ceil(total/2048)", {{3, 100, 100, 1}}},
        {"total over 64 MiB", {{32769, 64u * 1024 * 1024 + 1, 2048, 1}}},
        {"second frame with another total", {{2, 3000, 2048, 1}, {2, 5000, 952, 1}}},
        {"second frame with another count", {{2, 3000, 2048, 1}, {3, 3000, 952, 1}}},
        {"closing frame with flag 0", {{1, 10, 10, 1}, {1, 10, 10, 0}}},
    };
    for (const Case& c : cases) {
        // Every case has its own server, under a name other than the fixture's, so a broken
        // exchange leaves nothing behind for the next one.
        TestServicesPipeServer server(platform::Utf16ToUtf8(pipeName_) + "bad");
        // Accepts the request, so that the client goes on to read the answer and meets the frames
        // written below.
        server.SetHandler([](const std::string&, std::string*) { return true; });
        const auto frames = c.frames;
        server.SetRawAnswer([frames](TestServicesPipeServer::Link& link) {
            for (const auto& f : frames) {
                ServicePipeFrame frame;
                frame.SetFrameCount(f[0]);
                frame.SetTotalLength(f[1]);
                std::vector<uint8_t> data(2048, 'd');
                // The slice is kept within the data field; the loop below then writes the claimed
                // length over the real one, low byte first. 3000 is 0x0BB8, so the bytes become
                // B8, 0B, 00, 00.
                frame.SetSlice(data.data(), std::min<uint32_t>(f[2], 2048));
                for (int i = 0; i < 4; ++i) {
                    frame.Bytes()[2056 + i] = static_cast<uint8_t>(f[2] >> (8 * i));
                }
                frame.SetFlag(static_cast<uint8_t>(f[3]));
                ServicePipeFrame echo;
                // Each frame waits for its echo before the next is sent. A client that has given
                // up sends none, which ends the answer early.
                if (!link.WriteFrame(frame) || !link.ReadFrame(&echo)) {
                    return;
                }
            }
        });
        ASSERT_TRUE(server.Start());
        RunningExchange exchange;
        exchange.result = true;
        ASSERT_TRUE(exchange.Start(&host_, pipeName_ + u"bad", "req"));
        EXPECT_TRUE(exchange.sink.WaitFor(1, 10000)) << c.what;
        // Stops the client before its out-values are read.
        exchange.client->StopClient();
        EXPECT_FALSE(exchange.result) << c.what;
        // The length stays 0 even where the first frame was valid and only the second broke the
        // message.
        EXPECT_EQ(exchange.length, 0u) << c.what;
    }
}

// A worker that reports whether it found the stop event set when it began, then waits for a stop.
class ProbeThread : public GenericThreadManager {
public:
    ProbeThread() : GenericThreadManager(nullptr) {}
    // Joins here and not only in the base class: Run uses the members below, which are destroyed
    // as soon as this destructor is done.
    ~ProbeThread() override { JoinThread(); }
    void Run() override {
        std::lock_guard<std::mutex> lock(mutex_);
        // A wait of 0 ms only looks at the event. Run notes whether it was set and returns, so the
        // thread ends without being told to.
        startedStopped_.push_back(platform::WaitForOne(GetStopEvent(), 0) == platform::kWaitObject0);
        ended_.notify_all();
    }
    bool WaitForRuns(size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return ended_.wait_for(lock, std::chrono::seconds(5), [&] { return startedStopped_.size() >= count; });
    }
    // Returns a copy made under the lock, so the caller can compare it while a thread is running.
    std::vector<bool> StartedStopped() {
        std::lock_guard<std::mutex> lock(mutex_);
        return startedStopped_;
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    std::vector<bool> startedStopped_;
};

TEST(GenericThreadManagerTest, AThreadThatEndedIsCollectedBeforeANewOneStartsWithAClearStop) {
    ProbeThread probe;
    // StartThread returns 1 when it has started a thread and 0 when it refuses.
    ASSERT_EQ(probe.StartThread(-1), 1);
    ASSERT_TRUE(probe.WaitForRuns(1));
    EXPECT_EQ(probe.GetState(), GenericThreadManager::kStateRunning); // ended by itself, not collected
    // A thread that has ended still counts as running until it is collected, so a second start is
    // refused.
    EXPECT_EQ(probe.StartThread(-1), 0);
    // Collects the ended thread and resets the state, which makes the next start possible.
    probe.TerminateThread(15000);
    EXPECT_EQ(probe.GetState(), GenericThreadManager::kStateNotStarted);
    ASSERT_EQ(probe.StartThread(-1), 1);
    ASSERT_TRUE(probe.WaitForRuns(2));
    // One entry for each run. Had the stop event stayed set after the collection, the second would
    // be true.
    EXPECT_EQ(probe.StartedStopped(), (std::vector<bool>{false, false})); // the old stop request is not taken
    probe.StopThread();
    EXPECT_EQ(probe.GetState(), GenericThreadManager::kStateStopRequested);
    probe.TerminateThread(15000); // does nothing in state 2
    EXPECT_EQ(probe.GetState(), GenericThreadManager::kStateStopRequested);
}

TEST_F(ServicePipeClientTest, PipeNamesLongerThan511UnitsAreRefused) {
    CountingSink sink;
    EXPECT_EQ(FactoryServiceProviderPipeClient::Build(&host_, &sink, std::u16string(512, u'p')), nullptr);
    // 511 units is the longest name accepted. This client is built and dropped at once without
    // being started.
    EXPECT_NE(FactoryServiceProviderPipeClient::Build(&host_, &sink, std::u16string(511, u'p')), nullptr);
}

TEST_F(ServicePipeClientTest, ClientLinesGoThroughTheHostLogger) {
    server_.SetHandler([](const std::string& request, std::string* answer) { return Answer(request, answer); });
    ASSERT_TRUE(server_.Start());
    EXPECT_TRUE(Exchange("ping").result);
    // The text looked for ends before the handle's value, which is not known in advance.
    EXPECT_TRUE(host_.LogHas({"DEBUG  ", "[ServiceProviderPipeClient] [StartClient] [pass] [handle: ",
                              "{ServiceProviderPipeClient::StartClient}"}));
    EXPECT_TRUE(host_.LogHas({"[ServiceProviderPipeClient] [ManageCommunication] [handle: "}));
}

} // namespace
