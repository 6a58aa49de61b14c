// The services pipe server on the wire, driven by the independent Python client: frames and echoes, the
// outcome echo, answers, bad frames and clients that break the rules. A stand-in owner answers the requests.
#include "FactoryServicesProviderClientSupervisor.h"
#include "HostTestSupport.h"
#include "IServicesProviderClientSupervisor.h"
#include "IServicesProviderClientSupervisorEvent.h"
#include "IServicesProviderListenerEvent.h"
#include "ServicesClient.h"
#include "ServicesPipeFrame.h"
#include "ReusedThread.h"
#include "ServicesProviderPipeListener.h"

#include <string>
#include <sys/syscall.h>
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTest>

#include "platform/PipeClient.h"

#include <atomic>
#include <condition_variable>
#include <dirent.h>
#include <future>
#include <map>
#include <set>
#include <stdexcept>
#include <thread>
#include <mutex>
#include <unistd.h>

namespace {

// The owner of the listeners: keeps one instance waiting and answers by the request's text: "FAIL" fails,
// "EMPTY" answers nothing, "ANSWER:<n>" answers n bytes, anything else is echoed.
class StandInOwner : public IServicesProviderListenerEvent, public IServicesProviderClientSupervisorEvent {
public:
    // The first instance is started during construction, so a client can be launched as soon as
    // the owner exists.
    explicit StandInOwner(std::u16string pipeName) : pipeName_(std::move(pipeName)) { StartListener(); }
    // All listeners are stopped before any supervisor is deleted, since stopping is what releases
    // a read that is still waiting for data. Only then is each supervisor deleted, its listener
    // terminated and the listener deleted.
    ~StandInOwner() override {
        std::map<IServicesProviderListener*, IServicesProviderClientSupervisor*> all;
        {
            // Setting the flag and taking the map under one lock means that a connection arriving
            // later gets false from StartListener and adds no listener. The lock is let go before
            // the listeners are stopped, because their callbacks take it as well.
            std::lock_guard<std::mutex> guard(lock_);
            stopping_ = true;
            all.swap(listeners_);
        }
        for (auto& entry : all) {
            entry.first->StopListener();
        }
        for (auto& entry : all) {
            delete entry.second;
            entry.first->TerminateListener();
            delete entry.first;
        }
    }

    // Each connection uses up the waiting instance, so a new one is started here for the next
    // client. Listeners that have ended stay in the map until the destructor deletes them.
    bool OnConnecting(IServicesProviderListener*) override {
        ++connected;
        return StartListener();
    }
    void OnDisconnecting(IServicesProviderListener*) override { ++disconnected; }
    void OnGettingClientType(IServicesProviderListener* listener) override {
        ++typed;
        IServicesProviderClientSupervisor* supervisor =
            FactoryServicesProviderClientSupervisor::Build(nullptr, listener->GetClientType(), this).release();
        // No supervisor is built for a client type the factory does not accept. Stopping the
        // listener then closes that client, while typed has already counted it.
        if (supervisor == nullptr) {
            listener->StopListener();
            return;
        }
        {
            std::lock_guard<std::mutex> guard(lock_);
            // The raw pointer is stored before supervision starts; from here on the map holds what
            // the destructor has to delete.
            listeners_[listener] = supervisor;
        }
        supervisor->Supervise(listener);
    }
    bool OnServiceRequestDispatching(IServicesProviderListener*, QString& request, QString& answer) override {
        if (request.startsWith("FAIL")) {
            return false;
        }
        if (request.startsWith("EMPTY")) {
            return true;
        }
        if (request.startsWith("ANSWER:")) {
            // "ANSWER:" is 7 characters long, so for "ANSWER:100;rrr" the ';' is at index 10,
            // mid(7, 3) gives "100" and the answer is 100 times 'b'. The ';' lets a test pad the
            // request to any length after the number.
            answer = QString(request.mid(7, request.indexOf(';') - 7).toInt(), QLatin1Char('b'));
            return true;
        }
        answer = request;
        return true;
    }

    std::atomic<int> connected{0};
    std::atomic<int> typed{0};
    std::atomic<int> disconnected{0};

private:
    bool StartListener() {
        std::lock_guard<std::mutex> guard(lock_);
        // Checked under the same lock in which the destructor sets it, so no listener can slip
        // into the map after the destructor has emptied it.
        if (stopping_) {
            return false;
        }
        auto* listener = new ServicesProviderPipeListener(nullptr, this, pipeName_);
        // The entry has no supervisor until the client has told its type. Deleting the null
        // pointer in the destructor is harmless for instances that never got that far.
        listeners_[listener] = nullptr;
        // Called with lock_ held, and the mutex is not recursive: StartListener has to return
        // without calling OnConnecting on this same thread.
        return listener->StartListener();
    }

    std::u16string pipeName_;
    std::mutex lock_;
    bool stopping_ = false;
    std::map<IServicesProviderListener*, IServicesProviderClientSupervisor*> listeners_;
};

class PipeServerTest : public ::testing::Test {
protected:
    // The process id in the name keeps test programs that run at the same time apart. pipeName_ is
    // declared before owner_ because the owner's initialiser reads it.
    PipeServerTest()
        : pipeName_(u"\\\\.\\pipe\\SPT" + QString::number(::getpid()).toStdU16String()), owner_(pipeName_) {}

    std::string Request(const std::string& text) {
        const std::string path = program_.Path() + "/request" + std::to_string(++files_);
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before a client is started on it. The counter gives each request of a test its
        // own file.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    QJsonObject Run(const std::vector<std::string>& args) {
        hosttest::ServicesClient client(program_.Path(), pipeName_, args);
        QJsonObject result = client.Result();
        // The client is expected to exit with 0 even when the server refuses the request; refusals
        // are read from the JSON result instead.
        EXPECT_EQ(client.ExitCode(), 0);
        return result;
    }
    // Collects the echo results of the frames before the last one. The echo of the last frame is
    // reported separately as "outcome".
    static std::vector<int> Oks(const QJsonObject& result) {
        std::vector<int> oks;
        for (const QJsonValue& value : result["echo_oks"].toArray()) {
            oks.push_back(value.toInt());
        }
        return oks;
    }

    hosttest::ProgramFolder program_;
    std::u16string pipeName_;
    StandInOwner owner_;
    int files_ = 0;
};

} // namespace

TEST_F(PipeServerTest, RequestOf5000BytesAnsweredWith100) {
    std::string text = "ANSWER:100;";
    text.resize(5000, 'r');
    const QJsonObject result = Run({"request", Request(text)});
    // A frame carries up to 2048 bytes of the request, so 5000 bytes go as 2048 + 2048 + 904. The
    // first two frames give the two echoes here, and the third gives the outcome.
    EXPECT_EQ(Oks(result), (std::vector<int>{1, 1}));
    EXPECT_EQ(result["outcome"].toInt(), 1);
    EXPECT_EQ(result["frames"].toInt(), 1);
    EXPECT_EQ(result["frame_count"].toInt(), 1);
    EXPECT_EQ(result["total"].toInt(), 100);
    EXPECT_EQ(result["final_ok"].toInt(), 1);
    EXPECT_EQ(result["answer"].toString(), QString(100, 'b'));
    EXPECT_TRUE(result["closed"].toBool());
}

TEST_F(PipeServerTest, FrameBoundariesFailureAndEmptyAnswer) {
    struct Case {
        std::string text;
        std::vector<int> oks;
        int outcome;
        int answerFrames;
    };
    // 2048 bytes just fit one frame, so no echo comes before the outcome; 2049 need a second frame
    // and give one. "FAIL" with 3000 more bytes is 3004, also two frames, and its outcome is 0
    // with no answer to check. Echoed answers are cut into frames in the same way as requests.
    const Case cases[] = {{std::string(2048, 'e'), {}, 1, 1},
                          {std::string(2049, 'e'), {1}, 1, 2},
                          {"FAIL" + std::string(3000, 'f'), {1}, 0, 0},
                          {"EMPTY", {}, 1, 0}};
    for (const Case& c : cases) {
        const QJsonObject result = Run({"request", Request(c.text)});
        EXPECT_EQ(Oks(result), c.oks) << c.text.size();
        EXPECT_EQ(result["outcome"].toInt(), c.outcome) << c.text.size();
        EXPECT_TRUE(result["closed"].toBool());
        if (c.outcome == 1) {
            EXPECT_EQ(result["frames"].toInt(), c.answerFrames);
            EXPECT_EQ(result["final_ok"].toInt(), 1);
            EXPECT_EQ(result["answer"].toString().size(), c.text.rfind("EMPTY", 0) == 0 ? 0 : int(c.text.size()));
        }
    }
    // An empty answer is still a success: the final exchange takes place with all its counts at 0.
    // The loop above looks only at the number of answer frames.
    const QJsonObject empty = Run({"request", Request("EMPTY")});
    EXPECT_EQ(empty["frame_count"].toInt(), 0);
    EXPECT_EQ(empty["total"].toInt(), 0);
    EXPECT_EQ(empty["final_count"].toInt(), 0);
}

TEST_F(PipeServerTest, BadFramesGetAFailedEchoAndTheServerServesOn) {
    // 5000 bytes make three frames, which leaves room for a fault in the first, the second or the
    // last. In "changed" the first frame is accepted and the second refused; in "past" both
    // earlier frames pass and only the outcome is 0.
    const std::string text(5000, 'x');
    struct Case {
        const char* kind;
        std::vector<int> oks;
    };
    // A failed echo of a frame before the last is the last one the client sees.
    const Case cases[] = {{"total", {}}, {"datasize", {0}}, {"count", {0}}, {"changed", {1, 0}}, {"past", {1, 1}}};
    for (const Case& c : cases) {
        const QJsonObject result = Run({"badframe", c.kind, Request(text)});
        EXPECT_EQ(Oks(result), c.oks) << c.kind;
        EXPECT_EQ(result["outcome"].toInt(), 0) << c.kind;
        EXPECT_TRUE(result["closed"].toBool()) << c.kind;
    }
    // The same owner has just refused five clients, so a full echo here shows that a refused one
    // takes no waiting instance away for good.
    const QJsonObject good = Run({"request", Request(text)});
    EXPECT_EQ(good["outcome"].toInt(), 1);
    EXPECT_EQ(good["answer"].toString().toStdString(), text);
}

TEST_F(PipeServerTest, ClientsThatBreakTheOpeningAreClosed) {
    const QJsonObject eight = Run({"first8"});
    EXPECT_TRUE(eight["closed"].toBool());
    // This client is closed before its type is reported: the owner's OnGettingClientType was never
    // called.
    EXPECT_EQ(owner_.typed.load(), 0);
    const QJsonObject three = Run({"silent", "3"});
    EXPECT_TRUE(three["closed"].toBool());
    // Type 3 does reach the owner, which finds no supervisor for it and stops the listener. The
    // short limit tells this apart from the roughly ten seconds that a silent client of type 1 is
    // given.
    EXPECT_LT(three["seconds"].toDouble(), 2.0);
    EXPECT_EQ(owner_.typed.load(), 1);
    EXPECT_EQ(Run({"request", Request("still served")})["answer"].toString(), "still served");
}

TEST_F(PipeServerTest, SilentClientIsClosedAfterAboutTenSeconds) {
    hosttest::ServicesClient client(program_.Path(), pipeName_, {"silent", "1"});
    const QJsonObject result = client.Result();
    EXPECT_TRUE(result["closed"].toBool());
    // The lower bound matters as much as the upper one: a server that dropped quiet clients early
    // would also report "closed".
    EXPECT_GT(result["seconds"].toDouble(), 9.0);
    EXPECT_LT(result["seconds"].toDouble(), 12.0);
}

TEST(PipeListenerTest, StartOnceAndTerminateWithoutCallback) {
    hosttest::ProgramFolder program;
    // This owner starts no further instance, so the test deals with exactly one listener, and
    // ended would show any disconnect callback.
    struct Counter : IServicesProviderListenerEvent {
        bool OnConnecting(IServicesProviderListener*) override { return true; }
        void OnDisconnecting(IServicesProviderListener*) override { ++ended; }
        void OnGettingClientType(IServicesProviderListener*) override {}
        std::atomic<int> ended{0};
    } counter;
    ServicesProviderPipeListener listener(nullptr, &counter,
                                          u"\\\\.\\pipe\\SPL" + QString::number(::getpid()).toStdU16String());
    EXPECT_TRUE(listener.StartListener());
    // A listener that is already started refuses a second start and stays usable for the steps
    // below.
    EXPECT_FALSE(listener.StartListener());
    uint8_t buffer[4];
    // The 99 is a marker: finding 0 afterwards proves that a failing Read sets the count instead
    // of leaving it alone.
    size_t count = 99;
    listener.TerminateListener();
    EXPECT_EQ(listener.GetListenerState(), 0);
    EXPECT_FALSE(listener.Read(buffer, sizeof buffer, &count));
    EXPECT_EQ(count, 0u);
    // TerminateListener ends the instance without telling the owner. StopListener differs: the
    // tests below wait for OnDisconnecting after it.
    EXPECT_EQ(counter.ended.load(), 0);
    listener.TerminateListener(); // state 0: nothing
}

namespace {

// Records the callbacks of one listener and lets the test wait for them.
class WaitingOwner : public IServicesProviderListenerEvent {
public:
    bool OnConnecting(IServicesProviderListener*) override { return true; }
    void OnDisconnecting(IServicesProviderListener*) override { Signal(&ended_); }
    void OnGettingClientType(IServicesProviderListener*) override { Signal(&typed_); }
    bool WaitTyped() { return Wait(&typed_); }
    bool WaitEnded() { return Wait(&ended_); }

private:
    // The flag is set under the lock and never cleared, so a callback that comes before the test
    // starts waiting is not lost.
    void Signal(bool* flag) {
        std::lock_guard<std::mutex> guard(lock_);
        *flag = true;
        changed_.notify_all();
    }
    bool Wait(bool* flag) {
        std::unique_lock<std::mutex> guard(lock_);
        // The predicate is checked before the first sleep and after each wake-up. The result is
        // false if the flag is still unset after 15 seconds, so a missing callback fails the test
        // instead of hanging it.
        return changed_.wait_for(guard, std::chrono::seconds(15), [flag] { return *flag; });
    }
    std::mutex lock_;
    std::condition_variable changed_;
    bool typed_ = false;
    bool ended_ = false;
};

std::unique_ptr<platform::PipeClient> ConnectAs(const std::u16string& pipeName, int32_t type) {
    const std::string name(pipeName.begin(), pipeName.end());
    std::unique_ptr<platform::PipeClient> client;
    // Opening is tried again because the listener may not have its pipe ready when StartListener
    // returns. After 500 failed attempts the result is null, which the callers assert against.
    for (int attempt = 0; attempt < 500 && !client; ++attempt) {
        client = platform::PipeClient::Open(name);
    }
    size_t written = 0;
    if (client) {
        client->SetReadMode(platform::PipeReadMode::Message);
        // The opening message is the client type alone, as four bytes. The write's result is not
        // checked here; the callers notice a failure when WaitTyped runs out.
        client->Write(&type, sizeof type, &written);
    }
    return client;
}

} // namespace

TEST(PipeListenerTest, StopReleasesAPendingReadAtOnce) {
    hosttest::ProgramFolder program;
    WaitingOwner owner;
    const std::u16string name = u"\\\\.\\pipe\\SPR" + QString::number(::getpid()).toStdU16String();
    ServicesProviderPipeListener listener(nullptr, &owner, name);
    ASSERT_TRUE(listener.StartListener());
    auto client = ConnectAs(name, 1);
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(owner.WaitTyped());
    EXPECT_EQ(listener.GetClientType(), 1);
    // Carries both results of the Read out of the reader thread, and its future lets the test wait
    // for them with a time limit.
    std::promise<std::pair<bool, size_t>> read;
    std::thread reader([&] {
        ServicesPipeFrame frame;
        size_t count = 99;
        const bool ok = listener.Read(frame.Bytes(), ServicesPipeFrame::kSize, &count);
        read.set_value({ok, count});
    });
    auto result = read.get_future();
    // The timeout is the expected result: it shows that the Read is really blocked before
    // StopListener is called. Without it, a Read that failed at once would pass the checks below.
    EXPECT_EQ(result.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout); // waits for data
    const auto stopped = std::chrono::steady_clock::now();
    listener.StopListener();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(2));
    // A released Read looks like any failed one: false, with the marker 99 replaced by 0.
    EXPECT_EQ(result.get(), std::make_pair(false, size_t{0}));
    reader.join();
    EXPECT_TRUE(owner.WaitEnded());
}

TEST(PipeListenerTest, PushToAClientThatClosedItsEndFailsAndEndsTheInstance) {
    hosttest::ProgramFolder program;
    WaitingOwner owner;
    const std::u16string name = u"\\\\.\\pipe\\SPC" + QString::number(::getpid()).toStdU16String();
    ServicesProviderPipeListener listener(nullptr, &owner, name);
    ASSERT_TRUE(listener.StartListener());
    auto client = ConnectAs(name, 2);
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(owner.WaitTyped());
    // Closed only after the owner has seen the type, so the listener is past its opening when its
    // peer disappears.
    client.reset();
    ServicesPipeFrame frame;
    frame.SetFrameCount(1);
    frame.SetTotalLength(4);
    frame.SetSlice(reinterpret_cast<const uint8_t*>("YQ=="), 4);
    size_t written = 99;
    // The first write may still be taken by the socket; the echo that never comes fails the exchange.
    size_t read = 0;
    // Either call may be the one that fails. If the write is refused, && skips the read; if it is
    // taken, the read finds no client to echo.
    const bool pushed = listener.Write(frame.Bytes(), ServicesPipeFrame::kSize, &written) &&
                        listener.Read(frame.Bytes(), ServicesPipeFrame::kSize, &read);
    EXPECT_FALSE(pushed);
    EXPECT_TRUE(owner.WaitEnded());
    EXPECT_FALSE(listener.Write(frame.Bytes(), ServicesPipeFrame::kSize, &written)); // stopped: at once
    EXPECT_EQ(written, 0u);
}

TEST(ReusedThreadTest, RunsOneFunctionAtATimeAndJoinWaitsForItsEnd) {
    ReusedThread thread("ReusedTest");
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Brings the result of the self-join out of the running function, and its arrival also proves
    // that the function got past its own Join.
    std::promise<bool> selfJoin;
    ASSERT_TRUE(thread.Start([&] {
        thread.Join(); // from the function itself: refused at once
        selfJoin.set_value(thread.TryJoin(0));
        // Holds the function open until the test releases it, so the refusals of Start and TryJoin
        // below do not depend on timing.
        released.wait();
    }));
    EXPECT_FALSE(selfJoin.get_future().get());
    EXPECT_FALSE(thread.Start([] {})); // still running
    EXPECT_FALSE(thread.TryJoin(50));
    release.set_value();
    thread.Join();
    // A finished run can be joined again at no cost, and the object then accepts another Start.
    EXPECT_TRUE(thread.TryJoin(0));
    // A plain bool is enough, because Join returns only after the function has ended and its write
    // is visible.
    bool ran = false;
    ASSERT_TRUE(thread.Start([&] { ran = true; }));
    thread.Join();
    EXPECT_TRUE(ran);
    bool thrown = false;
    // An exception leaving the function ends this run but not the process, and the run still
    // counts as finished for TryJoin.
    ASSERT_TRUE(thread.Start([&] {
        thrown = true;
        throw std::runtime_error("ends the run only");
    }));
    EXPECT_TRUE(thread.TryJoin(platform::kInfinite));
    EXPECT_TRUE(thrown);
}

TEST(ReusedThreadTest, FunctionsRunOnParkedThreadsThatEndParkedLeavesNone) {
    // Threads parked by earlier tests are ended first, so the runs below cannot be spread over
    // several of them.
    ReusedThread::EndParked();
    std::set<pid_t> runners;
    constexpr int kRuns = 50;
    for (int i = 0; i < kRuns; ++i) {
        // A new object in every round: the thread is shared between objects and does not belong to
        // one of them.
        ReusedThread thread;
        pid_t runner = 0;
        // The kernel's thread id is taken because it is also the name of the thread's entry under
        // /proc/self/task, which is looked up at the end.
        ASSERT_TRUE(thread.Start([&runner] { runner = static_cast<pid_t>(::syscall(SYS_gettid)); }));
        thread.Join();
        runners.insert(runner);
    }
    // A run that ends parks its thread before its Join returns: one after another, every run takes that thread.
    EXPECT_EQ(runners.size(), 1u);
    ReusedThread::EndParked();
    // Joined, an ended thread leaves the process's task list (other threads of the test program may come and go).
    for (pid_t runner : runners) {
        const std::string task = "/proc/self/task/" + std::to_string(runner);
        // The entry may vanish slightly after the join, so its absence is polled for up to 5
        // seconds instead of being checked once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return ::access(task.c_str(), F_OK) != 0; }, 5000)) << task;
    }
}
