#pragma once
#include "Logger/ILogger.h"
#include "PipeListener/IPipeListener.h"
#include "PipeListener/IPipeListenerEvent.h"
#include "PipeListener/ListenerWorkers.h"
#include "Thread/GenericThreadManager.h"
#include "platform/PipeHandOff.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {
class Event;
class PipeServer;
class Waitable;
} // namespace platform

namespace quillon {

// One server instance of a message-mode pipe, run on its own thread. It waits for one client, reads the
// client's first 4-byte value (client type or flow number), then performs the fixed-size reads and writes
// that one protocol thread asks of it. The owner learns of connection, first value and disconnection through
// IPipeListenerEvent (on the listener's thread). An instance serves one client; the owner builds the next.
// Every pending read or write (and the first value) must complete within about 10 s, else the connection ends.
// A protocol run on the listener's own thread (from OnClientTypeReceived) reads and writes the pipe directly;
// one on another thread hands each request to the listener thread and waits for it.
// The listener's thread is one of the pipe listeners' workers (ListenerWorkers), so that starting the next
// instance at a connection does not make a thread. Start reserves a worker and leaves the waiting to the
// pipe: the acceptor's notice of a client (or Stop) hands the run to that worker, so no thread waits for a
// client that has not come. Everything the run needs is had in Start, which returns 0 with nothing kept when
// memory or a thread is short. Terminate and the destructor end a listener that never ran without a run, and
// otherwise wait for the run to end. Its stop event is the listener's own.
class PipeListener : public IPipeListener, public GenericThreadManager {
public:
    static constexpr int kStateIdle = 0;
    static constexpr int kStateRunning = 1;
    static constexpr int kStateStopRequested = 2;
    // Bound of every pending operation: 99 polls of 100 ms.
    static constexpr uint32_t kOperationTimeoutMs = 9900;
    static constexpr int kTerminateTimeoutMs = 15000;

    PipeListener(ILogger* logger, IPipeListenerEvent* owner, const std::u16string& pipeName);
    ~PipeListener() override;

    int Start() override;
    void Stop() override;
    void Terminate() override;
    int Write(const void* data, int size, int* written) override;
    int Read(void* buffer, int size, int* read) override;
    int GetClientType() const override { return clientType_.load(); }
    uint32_t GetClientProcessId() const override { return clientPid_.load(); }
    uint32_t GetClientUserId() const override { return clientUid_.load(); }

    void ThreadProcessing() override;

private:
    // The run of ThreadProcessing on a worker, shared with that worker so that its end can be told after the
    // listener has gone.
    struct Run {
        std::mutex lock;
        std::condition_variable ended;
        bool running = false;
        std::thread::id thread;
    };

    // Waits up to timeoutMs (negative: without limit) for the run to end; true when none is running. Never
    // waits on the run's own thread (false).
    bool WaitForRun(int timeoutMs);
    // Hands the run to the reserved worker, once (the pipe's notice of a client, Stop, a pipe that cannot
    // be made). Needs no memory and never fails.
    void Launch();
    // Ends a listener whose run was not launched yet without launching it: its pipe is closed, its worker
    // given back. False when the run was launched already.
    bool EndUnlaunched();
    // Makes the pipe instance (pipe_ stays null when it cannot be made).
    void CreatePipe();
    void ManageCommunication();
    int Request(bool write, void* buffer, int size, int* count);
    // The request made on the listener's own thread: straight on the pipe. 1 when exactly size bytes moved.
    int RequestOnOwnThread(bool write, void* buffer, int size, int* count);
    // One read or write of exactly size bytes on the pipe; true when all of them moved.
    bool Transfer(bool write, void* buffer, size_t size);

    std::atomic<int> listenerState_{kStateIdle};
    std::unique_ptr<platform::Event> stop_;
    std::shared_ptr<Run> run_; // made by the first Start
    // The run waits to be launched by the one who sets launched_ first; the reserved worker is that one's.
    std::atomic<bool> launched_{true};
    ListenerWorkers::Reservation* reservation_ = nullptr;
    // What the reserved worker runs, made by Start: a launch (on the pipe's acceptor, in Stop) needs no memory,
    // so it cannot fail once the listener waits for its client.
    std::function<void()> runWork_;
    // The protocol thread's records to and from the pipe thread; ended when the connection is over.
    platform::PipeHandOff handOff_;
    // What the pipe calls are given, listed once (a list made at each call would be allocated at each
    // record); empty when an event could not be made (the listener then never starts).
    std::vector<platform::Waitable*> stopOnly_;
    std::u16string pipeName_;
    IPipeListenerEvent* owner_;
    std::atomic<int> terminating_{0};
    std::atomic<int> clientType_{0};
    std::atomic<uint32_t> clientPid_{0};
    std::atomic<uint32_t> clientUid_{kNoClientUser};
    std::atomic<std::thread::id> pipeThread_{}; // the thread of ManageCommunication while it runs
    std::unique_ptr<platform::PipeServer> pipe_;
};

} // namespace quillon
