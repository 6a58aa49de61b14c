#pragma once
// In-test stand-ins for the centre service's side of its pipes, for the tests of the service's clients:
//   FakeBroker        the SDK flow (flow 2) on "\\.\pipe\ExtCom" + a printer ID: open, close, chunked write and
//                     read, read status, supervision switches, each answered as configured and recorded;
//   FakeNotifier      the notification pipe: records each client's kind, and sends records to every client of
//                     a kind, collecting the kind-2026 acknowledgements;
//   AddTestPrinter    a spooler printer with a stored printer ID, in the test's machine root.
// Header only; every object stops and joins its threads on destruction.
#include "FakeBrokerPipe.h"
#include "centrepipes/SDKComMessage.h"
#include "centrepipes/LittleEndian.h"
#include "centrepipes/NotificationRecords.h"

#include "platform/Event.h"
#include "platform/PipeServer.h"
#include "platform/Text.h"
#include "platform/Thread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <iterator>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace centrefake {

// A printer ID of exactly 40 characters, as the centre stores them.
inline std::string MakePrinterId(int n) {
    return tarntest::MakeTestPrinterId("{4C1D2E3F-0000-4000-8000-", n);
}

// Adds driver, port and printer `name`; stores printerId under "DsUser" "PrinterID" unless it is empty. The
// value is written as the string it is (a test of a malformed ID passes one of another length).
inline bool AddTestPrinter(const std::string& name, const std::string& printerId) {
    return tarntest::AddSpoolerPrinter(name, "Kyvern Test Driver", printerId, false);
}

using tarntest::BrokerPipe;

// The SDK flow of one printer, one connection at a time.
class FakeBroker {
public:
    struct Config {
        int32_t openResult = 1, openError = 0, openSession = 7;
        bool heldByOther = false; // an open that reserves the session is refused with 10; one without succeeds
        int32_t closeResult = 1, closeError = 0;
        int32_t writeResult = 1, writeError = 0;
        int32_t readResult = 1, readError = 0;
        std::vector<uint8_t> answer;    // what a read returns
        uint32_t chunkSizeOverride = 0; // non-zero: every read piece claims this chunk size
        int32_t totalOverride = -1;     // >= 0: the read announces this total
        int32_t statusResult = 1, statusError = 0, statusSession = 0;
        uint8_t rawStatus[centrepipes::kSdkRawStatusSize] = {};
        int32_t supervisionResult = 1, supervisionError = 0;
    };

    explicit FakeBroker(const std::string& printerId)
        : pipe_(printerId, "FakeBroker", [this](tarntest::BrokerPipeServer&) { HandleConnection(); }) {}
    bool Ok() const { return pipe_.Ok(); }

    void Configure(const std::function<void(Config&)>& change) {
        std::lock_guard<std::mutex> guard(mutex_);
        change(config_);
    }
    // Every request record received (acknowledgements of read pieces and the pieces of a write included).
    std::vector<centrepipes::SDKComMessage> Requests() {
        std::lock_guard<std::mutex> guard(mutex_);
        return requests_;
    }
    // The bytes of the last complete write, and its pieces' chunk sizes.
    std::vector<uint8_t> Written() {
        std::lock_guard<std::mutex> guard(mutex_);
        return written_;
    }
    std::vector<uint32_t> WritePieces() {
        std::lock_guard<std::mutex> guard(mutex_);
        return pieces_;
    }
    int Connections() const { return pipe_.Connections(); }
    std::vector<int32_t> Actions() {
        std::vector<int32_t> actions;
        for (const centrepipes::SDKComMessage& record : Requests()) {
            actions.push_back(record.action);
        }
        return actions;
    }

private:
    bool ReadRecord(centrepipes::SDKComMessage* record) {
        if (!pipe_.ReadSdkRecord(record)) {
            return false;
        }
        std::lock_guard<std::mutex> guard(mutex_);
        requests_.push_back(*record);
        return true;
    }
    bool WriteRecord(const centrepipes::SDKComMessage& record) { return pipe_.WriteSdkRecord(record); }

    void HandleConnection() {
        uint8_t flow = 0;
        if (!pipe_.ReadFlow(&flow) || flow != 2) {
            return;
        }
        centrepipes::SDKComMessage request;
        if (!ReadRecord(&request)) {
            return;
        }
        Config config;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            config = config_;
        }
        centrepipes::SDKComMessage answer = request;
        switch (request.action) {
        case centrepipes::kSdkActionOpenSession:
            answer.result = config.openResult;
            answer.errorCode = config.openError;
            if (config.heldByOther) {
                answer.result = request.withSession != 0 ? 0 : 1;
                answer.errorCode = request.withSession != 0 ? 10 : 0;
            }
            answer.session = config.openResult == 1 ? config.openSession : -1;
            WriteRecord(answer);
            return;
        case centrepipes::kSdkActionCloseSession:
            answer.result = config.closeResult;
            answer.errorCode = config.closeError;
            WriteRecord(answer);
            return;
        case centrepipes::kSdkActionWrite: {
            std::vector<uint8_t> buffer;
            std::vector<uint32_t> pieces;
            centrepipes::SDKComMessage piece = request;
            for (int32_t i = 1;; ++i) {
                const uint32_t size = std::min<uint32_t>(piece.chunkSize, centrepipes::kSdkChunkCapacity);
                buffer.insert(buffer.end(), piece.data.begin(), piece.data.begin() + size);
                pieces.push_back(piece.chunkSize);
                centrepipes::SDKComMessage reply = piece;
                const bool last = i >= piece.chunkCount;
                reply.result = last ? config.writeResult : 1;
                reply.errorCode = last ? config.writeError : 0;
                if (!WriteRecord(reply) || last) {
                    break;
                }
                if (!ReadRecord(&piece)) {
                    return;
                }
            }
            std::lock_guard<std::mutex> guard(mutex_);
            written_ = buffer;
            pieces_ = pieces;
            return;
        }
        case centrepipes::kSdkActionRead: {
            if (config.readResult != 1 || config.answer.empty()) {
                answer.result = config.readResult;
                answer.errorCode = config.readError;
                answer.chunkCount = 0;
                answer.totalSize = 0;
                WriteRecord(answer);
                return;
            }
            const std::vector<uint8_t>& data = config.answer;
            const int32_t count = static_cast<int32_t>((data.size() + centrepipes::kSdkChunkCapacity - 1) /
                                                       centrepipes::kSdkChunkCapacity);
            size_t offset = 0;
            centrepipes::SDKComMessage piece = answer;
            for (int32_t i = 0; i < count; ++i) {
                const size_t size = std::min(centrepipes::kSdkChunkCapacity, data.size() - offset);
                piece.data.fill(0);
                std::memcpy(piece.data.data(), data.data() + offset, size);
                offset += size;
                piece.chunkCount = count;
                piece.totalSize = config.totalOverride >= 0 ? static_cast<uint32_t>(config.totalOverride)
                                                            : static_cast<uint32_t>(data.size());
                piece.chunkSize =
                    config.chunkSizeOverride != 0 ? config.chunkSizeOverride : static_cast<uint32_t>(size);
                piece.result = 1;
                piece.errorCode = 0;
                if (!WriteRecord(piece) || !ReadRecord(&piece)) {
                    return;
                }
            }
            piece.result = 1;
            WriteRecord(piece);
            return;
        }
        case centrepipes::kSdkActionReadStatus:
            answer.result = config.statusResult;
            answer.errorCode = config.statusError;
            answer.session = config.statusSession;
            std::memcpy(answer.rawStatus.data(), config.rawStatus, centrepipes::kSdkRawStatusSize);
            WriteRecord(answer);
            return;
        case centrepipes::kSdkActionEnableSupervision:
        case centrepipes::kSdkActionDisableSupervision:
            answer.result = config.supervisionResult;
            answer.errorCode = config.supervisionError;
            WriteRecord(answer);
            return;
        default:
            return;
        }
    }

    std::mutex mutex_;
    Config config_;
    std::vector<centrepipes::SDKComMessage> requests_;
    std::vector<uint8_t> written_;
    std::vector<uint32_t> pieces_;
    tarntest::BrokerPipeServer pipe_; // last: its thread ends before the members above go
};

// The notification pipe's records, built as the centre builds them.
// Kind 5: a printer is present (1) or gone (2); another size than 968 (the ID is left out below it) tests the
// readers' size checks.
inline std::vector<uint8_t> PrinterListRecord(int32_t action, int32_t drvType, const std::string& name,
                                              const std::string& id, size_t size = centrepipes::kQLUINotificationSize) {
    centrepipes::QLUINotification record;
    record.actionId = action;
    record.printerDrvTypeID = drvType;
    record.printerPortTypeID = 3;
    record.printerName = platform::Utf8ToUtf16(name);
    if (size >= centrepipes::kQLUINotificationSize) {
        record.printerID = platform::Utf8ToUtf16(id);
    }
    std::vector<uint8_t> bytes = record.Encode();
    bytes.resize(size, 0);
    return bytes;
}
// Kind 2026, action 1.
inline std::vector<uint8_t> StatusChangeRecord(const std::string& id, int32_t criticity, int32_t message,
                                               const std::string& name = "printer") {
    centrepipes::PMNotification record;
    record.actionId = 1;
    record.criticityLevel = criticity;
    record.messageID = message;
    record.printerID = platform::Utf8ToUtf16(id);
    record.printerName = platform::Utf8ToUtf16(name);
    return record.Encode();
}
// Kind 2026, action 2: eventID and buttons, applications 1..4 = 101..104.
inline std::vector<uint8_t> PrinterEventRecord(const std::string& id, int32_t eventId, int32_t b1, int32_t b2,
                                               int32_t b3, const std::string& name = "printer") {
    centrepipes::PMNotification record;
    record.actionId = 2;
    record.printerName = platform::Utf8ToUtf16(name);
    const int32_t values[] = {eventId, b1, b2, b3, 101, 102, 103, 104};
    std::copy(std::begin(values), std::end(values), record.values);
    record.printerID = platform::Utf8ToUtf16(id);
    return record.Encode();
}
// Kind 2026, action 3.
inline std::vector<uint8_t> EndOfEventRecord(const std::string& id) {
    centrepipes::PMNotification record;
    record.actionId = 3;
    record.printerID = platform::Utf8ToUtf16(id);
    return record.Encode();
}

// The notification pipe: a listening instance always waits; each connected client's kind is recorded.
class FakeNotifier {
public:
    explicit FakeNotifier(const std::string& address)
        : name_("\\\\.\\pipe\\" + address), stop_(platform::Event::CreateUnnamed(true, false)) {
        Listen();
    }
    ~FakeNotifier() { Shutdown(); }

    // Ends every connection and the pipe itself (clients then find it absent).
    void Shutdown() {
        stop_->Set();
        // A thread that just took a client may still add the next instance: repeat until none is left.
        for (;;) {
            std::list<std::unique_ptr<Instance>> instances;
            {
                std::lock_guard<std::mutex> guard(mutex_);
                instances.swap(instances_);
            }
            if (instances.empty()) {
                return;
            }
            for (auto& instance : instances) {
                instance->thread.Join();
                instance->server->Close();
            }
        }
    }

    // Waits until at least count clients of the kind are connected (announced).
    bool WaitForClients(int32_t kind, size_t count, int timeoutMs) {
        std::unique_lock<std::mutex> guard(mutex_);
        return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                 [&] { return CountNoLock(kind) >= count; });
    }
    // Announcements of a kind so far (reconnections included).
    int Announcements(int32_t kind) {
        std::lock_guard<std::mutex> guard(mutex_);
        int count = 0;
        for (int32_t seen : announced_) {
            count += seen == kind ? 1 : 0;
        }
        return count;
    }
    // Sends the record to every connected client of the kind; for kind 2026 reads each one's acknowledgement
    // (-1 when none came). Clients whose pipe failed are dropped.
    std::vector<int32_t> Send(int32_t kind, const std::vector<uint8_t>& record) {
        std::vector<int32_t> acks;
        std::lock_guard<std::mutex> guard(mutex_);
        for (auto& instance : instances_) {
            if (!instance->connected || instance->kind != kind) {
                continue;
            }
            size_t written = 0;
            if (!instance->server->Write(record.data(), record.size(), &written, 5000)) {
                instance->connected = false;
                continue;
            }
            if (kind == 2026) {
                uint8_t ack[4] = {};
                size_t read = 0;
                if (instance->server->Read(ack, sizeof(ack), &read, 5000) && read == 4) {
                    acks.push_back(centrepipes::ReadLeInt32(ack, 0));
                } else {
                    instance->connected = false;
                    acks.push_back(-1);
                }
            }
        }
        return acks;
    }
    // Drops every connected client (they reconnect and announce themselves again).
    void DropClients() {
        std::lock_guard<std::mutex> guard(mutex_);
        for (auto& instance : instances_) {
            if (instance->connected) {
                instance->connected = false;
                instance->server->Disconnect();
            }
        }
    }

private:
    struct Instance {
        std::unique_ptr<platform::PipeServer> server;
        platform::Thread thread{"FakeNotifier"};
        bool connected = false;
        int32_t kind = 0;
    };

    size_t CountNoLock(int32_t kind) const {
        size_t count = 0;
        for (const auto& instance : instances_) {
            count += instance->connected && instance->kind == kind ? 1 : 0;
        }
        return count;
    }

    // A new listening instance with its thread, which waits for one client and then starts the next instance.
    void Listen() {
        if (stop_->IsSignalled()) {
            return;
        }
        auto instance = std::make_unique<Instance>();
        platform::PipeServerOptions options;
        instance->server = platform::PipeServer::Create(name_, options);
        if (!instance->server) {
            return;
        }
        Instance* self = instance.get();
        {
            std::lock_guard<std::mutex> guard(mutex_);
            instances_.push_back(std::move(instance));
        }
        self->thread.Start([this, self] {
            while (tarntest::AcceptPipeClient(*self->server, *stop_)) {
                uint8_t kind[4] = {};
                size_t read = 0;
                if (!self->server->Read(kind, sizeof(kind), &read, 5000, {stop_.get()}) || read != 4) {
                    self->server->Disconnect();
                    continue;
                }
                {
                    std::lock_guard<std::mutex> guard(mutex_);
                    self->kind = centrepipes::ReadLeInt32(kind, 0);
                    self->connected = true;
                    announced_.push_back(self->kind);
                }
                changed_.notify_all();
                Listen();
                return; // this instance now belongs to its client; Send and DropClients use it
            }
        });
    }

    std::string name_;
    std::unique_ptr<platform::Event> stop_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::list<std::unique_ptr<Instance>> instances_;
    std::vector<int32_t> announced_;
};

} // namespace centrefake
