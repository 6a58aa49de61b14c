/*
 * Gives a test both ends of the broker pipe in one process: records are encoded and sent as a
 * client would send them, the real flows pass them to the session manager and the emulated
 * printer, and the decoded answer comes back. What a flow asked of the status manager is read from
 * RecordingStatusManager afterwards. The parts are linked by raw pointers, so they are built as
 * reader, session manager, events and broker, and the users go before what they use. The
 * supervision and offline events are the shared switches, and printer actions are served while
 * both are reset.
 */
#pragma once
// A printer's broker in the test process: the emulated printer of PrinterLinkFixture, its status reader and
// session manager, a status manager that records what the flows ask of it, the two per-printer events the
// test drives, and the broker pipe "\\.\pipe\ExtCom" + ID served by a real ExtComManager.
#include "../BidiCom/PrinterLinkFixture.h"

#include "ComSession/FactoryBidiComManager.h"
#include "ExtCom/FactoryExtComManager.h"
#include "ExtCom/LMComFlowSupervisor.h"
#include "ExtCom/SDKComFlowSupervisor.h"
#include "StatusManager/IStatusManager.h"
#include "StatusReader/FactoryStatusReaderManager.h"

#include "platform/Event.h"
#include "platform/NamedPipe.h"
#include "platform/PipeClient.h"
#include "centrepipes/PipeNames.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace flowtest {

// Both event names and the pipe name end in this text, so whatever a test opens for this printer
// must append the same ID.
constexpr const char* kPrinterId = "0123456789ABCDEF0123456789ABCDEF01234567";

// What the flows asked of the status manager.
struct CheckCall {
    int flag; // the index of the flag set, -1 when none
    uint32_t jobId;
    uint32_t spoolerJob;
    int32_t session;
};

// Calls arrive on the flow's thread while the test reads the lists, so the lists stay under mutex_
// and the getters hand out copies.
class RecordingStatusManager : public quillon::IStatusManager {
public:
    int32_t Initialize(quillon::PrinterInstance*, quillon::IStatusNotifier*, quillon::IStatusReaderManager*,
                       quillon::IPrinterEventManager*, quillon::IBidiCom*) override {
        // Nothing is kept from the arguments, so the same object can serve another broker after
        // StartBroker runs again.
        return 1;
    }
    int32_t RequestStop() override { return 1; }
    void GetStatus(quillon::ComRequest*, quillon::PrinterStatus*, int32_t, int32_t) override {}
    int32_t CheckPrinterStatus(quillon::ComRequest* request, const int32_t flags[9], uint32_t jobId) override {
        int flag = -1;
        // The scan runs to the end, so the highest index wins: with flags 2 and 5 set the record
        // holds 5.
        for (int i = 0; i < 9; ++i) {
            if (flags[i] != 0) {
                flag = i;
            }
        }
        std::function<int32_t(int, quillon::ComRequest*)> hook;
        {
            // The hook is copied under the lock and called after its release. A hook that calls
            // Checks() or Clear() would otherwise deadlock on mutex_, and one that waits would
            // block the test's getters. The check is recorded first, so it is visible while the
            // hook still runs.
            std::lock_guard<std::mutex> guard(mutex_);
            checks_.push_back({flag, jobId, request->spoolerJob, request->session});
            hook = hook_;
        }
        return hook ? hook(flag, request) : answer_.load();
    }
    void SetPendingRequest(int32_t value) override {
        std::lock_guard<std::mutex> guard(mutex_);
        pending_.push_back(value);
    }

    // Has no effect while a hook is installed; OnCheck with an empty function brings the fixed
    // answer back.
    void Answer(int32_t value) { answer_ = value; }
    // Replaces the fixed answer: hook(flag, request) answers each check (on the flow's thread).
    void OnCheck(std::function<int32_t(int, quillon::ComRequest*)> hook) {
        std::lock_guard<std::mutex> guard(mutex_);
        hook_ = std::move(hook);
    }
    std::vector<CheckCall> Checks() {
        std::lock_guard<std::mutex> guard(mutex_);
        return checks_;
    }
    std::vector<int32_t> Pending() {
        std::lock_guard<std::mutex> guard(mutex_);
        return pending_;
    }
    // Forgets the recorded calls only; the hook and the fixed answer stay in force.
    void Clear() {
        std::lock_guard<std::mutex> guard(mutex_);
        checks_.clear();
        pending_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<CheckCall> checks_;
    std::vector<int32_t> pending_;
    std::function<int32_t(int, quillon::ComRequest*)> hook_;
    std::atomic<int32_t> answer_{1};
};

// Opens like the session manager, then takes the printer away from the clients as a status manager would.
class PrinterLostOnOpen : public quillon::IBidiCom {
public:
    // Both pointers are borrowed, so the inner session manager and the event must outlive this
    // object.
    PrinterLostOnOpen(quillon::IBidiCom* inner, platform::Event* offline) : inner_(inner), offline_(offline) {}
    int32_t EnableCommunication(quillon::ComRequest* r, int32_t e) override {
        return inner_->EnableCommunication(r, e);
    }
    int32_t Open(quillon::ComRequest* r) override {
        // The inner open comes first, so a session already exists at the printer when the event is
        // set; the caller still sees the inner result.
        const int32_t opened = inner_->Open(r);
        offline_->Set();
        return opened;
    }
    int32_t Close(quillon::ComRequest* r) override {
        // Counted before forwarding, so a close that fails at the inner object counts too.
        ++closes;
        return inner_->Close(r);
    }
    int32_t Write(quillon::ComRequest* r, const uint8_t* b, uint32_t c) override { return inner_->Write(r, b, c); }
    int32_t Read(quillon::ComRequest* r, uint8_t* b, uint32_t s, uint32_t* n) override {
        return inner_->Read(r, b, s, n);
    }
    int32_t ReadWithStatus(quillon::ComRequest* r, uint8_t* b, uint32_t s, uint32_t* n,
                           quillon::PrinterStatus* st) override {
        return inner_->ReadWithStatus(r, b, s, n, st);
    }
    int32_t ReadStatus(quillon::ComRequest* r, quillon::PrinterStatus* st, int32_t a, int32_t b, int32_t c) override {
        return inner_->ReadStatus(r, st, a, b, c);
    }
    void SetTimeout(uint32_t t) override { inner_->SetTimeout(t); }
    uint32_t GetTimeout() override { return inner_->GetTimeout(); }
    std::atomic<int> closes{0};

private:
    quillon::IBidiCom* inner_;
    platform::Event* offline_;
};

class FlowBrokerFixture : public quillontest::PrinterLinkFixture {
protected:
    void SetUp() override {
        PrinterLinkFixture::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so it has to be
        // checked before its printer is used.
        if (HasFatalFailure()) {
            return;
        }
        SetTuning(10, 5, 1);
        reader_ = quillon::FactoryStatusReaderManager::Build(&logger_, &params_);
        ASSERT_EQ(reader_->Initialize(instance_.get()), 1);
        com_ = quillon::FactoryBidiComManager::Build(quillon::kBidiComSessionManager, instance_.get(), &logger_,
                                                     reader_.get());
        ASSERT_NE(com_, nullptr);
        com_->EnableCommunication(nullptr, 1);
        supervision_ = platform::Event::Create(std::string("Local\\SUPENABLED") + kPrinterId, true, true);
        offline_ = platform::Event::Create(std::string("Local\\OFFLINE") + kPrinterId, true, true);
        ASSERT_TRUE(supervision_ && offline_);
        // Reset explicitly, because a set event makes the flows refuse printer actions as not
        // available.
        supervision_->Reset();
        offline_->Reset();
        StartBroker(&status_);
    }
    void TearDown() override {
        // The reverse of the build order: the broker holds raw pointers to the session manager and
        // status_, and the session manager holds one to the reader.
        broker_.reset();
        com_.reset();
        reader_.reset();
    }

    // (Re)starts the broker with the given status manager (null: a broker without one).
    void StartBroker(quillon::IStatusManager* status) {
        // The old broker has to go before its successor takes the same pipe name.
        broker_.reset();
        broker_ = quillon::FactoryExtComManager::Build(&logger_, BrokerPipe16());
        ASSERT_TRUE(broker_);
        ASSERT_EQ(broker_->Initialize(instance_.get(), com_.get(), status, nullptr), 1);
        // Returns once the pipe can be reached, so that a test does not race the start of the
        // listener.
        ASSERT_TRUE(quillontest::WaitUntil([] { return platform::WaitNamedPipe(BrokerPipe(), 1); }, 5000));
    }

    static std::string BrokerPipe() { return std::string(centrepipes::kExtComPipePrefix) + kPrinterId; }
    static std::u16string BrokerPipe16() { return utility::ToWideString(BrokerPipe()); }
    static std::string BrokerSocket() {
        std::string path;
        platform::PipeSocketPath(BrokerPipe(), &path);
        return path;
    }

    // A connection to the broker that has sent its flow number.
    std::unique_ptr<platform::PipeClient> Connect(uint32_t flow) {
        // Opening is retried for up to 5 s; null means the broker never accepted.
        std::unique_ptr<platform::PipeClient> client;
        quillontest::WaitUntil([&] { return (client = platform::PipeClient::Open(BrokerPipe(), 1000)) != nullptr; },
                               5000);
        if (client) {
            client->SetReadMode(platform::PipeReadMode::Message);
            // Only the low byte of the little-endian number is filled, which is enough for the
            // flow numbers used here, 1 for Lm() and 2 for Sdk().
            const uint8_t value[4] = {static_cast<uint8_t>(flow), 0, 0, 0};
            size_t moved = 0;
            client->Write(value, 4, &moved, 2000);
        }
        return client;
    }

    static bool Send(platform::PipeClient* client, const centrepipes::SDKComMessage& message) {
        uint8_t bytes[quillon::kSdkMessageSize];
        message.Encode(bytes);
        size_t moved = 0;
        return client->Write(bytes, sizeof(bytes), &moved, 5000) && moved == sizeof(bytes);
    }
    static bool Receive(platform::PipeClient* client, centrepipes::SDKComMessage* message, uint32_t timeoutMs = 20000) {
        uint8_t bytes[quillon::kSdkMessageSize];
        size_t moved = 0;
        // A short record counts as a failure just like a time-out or a closed connection, and the
        // caller's message is left untouched.
        if (!client->Read(bytes, sizeof(bytes), &moved, timeoutMs) || moved != sizeof(bytes)) {
            return false;
        }
        *message = centrepipes::SDKComMessage::Decode(bytes);
        return true;
    }

    // One SDK request on its own connection and its single answer (result -1 when none came).
    centrepipes::SDKComMessage Sdk(const centrepipes::SDKComMessage& request) {
        // Since each call has its own connection, only the session number in the record ties an
        // open, a write and a read together.
        centrepipes::SDKComMessage answer;
        answer.result = -1;
        auto client = Connect(2);
        if (!client || !Send(client.get(), request) || !Receive(client.get(), &answer)) {
            answer.result = -1;
        }
        return answer;
    }

    // The 5000 ms time-out is shorter than the 20000 ms that Receive waits, so the answer to a
    // request that times out can still arrive.
    static centrepipes::SDKComMessage SdkRequest(int32_t action, int32_t session = -1) {
        centrepipes::SDKComMessage m;
        m.action = action;
        m.session = session;
        m.timeout = 5000;
        m.withSession = 1;
        return m;
    }

    // One language-monitor request and its answer (result -1 when none came).
    centrepipes::LMComMessage Lm(int32_t command, int32_t checkpoint, int32_t session, uint32_t jobId,
                                 int32_t result = 0, uint32_t timeoutMs = 20000) {
        centrepipes::LMComMessage request;
        request.command = command;
        request.checkpoint = checkpoint;
        request.session = session;
        request.jobId = jobId;
        request.result = result;
        centrepipes::LMComMessage answer;
        answer.result = -1;
        auto client = Connect(1);
        uint8_t bytes[quillon::kLmMessageSize];
        request.Encode(bytes);
        size_t moved = 0;
        // The read reuses the buffer and the count of the write, so the size test applies to the
        // answer; a partial one leaves result at -1.
        if (client && client->Write(bytes, sizeof(bytes), &moved, 5000) &&
            client->Read(bytes, sizeof(bytes), &moved, timeoutMs) && moved == sizeof(bytes)) {
            answer = centrepipes::LMComMessage::Decode(bytes);
        }
        return answer;
    }

    // Members are destroyed in reverse order, so the broker, declared last, goes first even
    // without TearDown.
    RecordingStatusManager status_;
    std::unique_ptr<quillon::IStatusReaderManager> reader_;
    std::unique_ptr<quillon::IBidiCom> com_;
    std::unique_ptr<platform::Event> supervision_;
    std::unique_ptr<platform::Event> offline_;
    std::unique_ptr<quillon::IExtComManager> broker_;
};

} // namespace flowtest
