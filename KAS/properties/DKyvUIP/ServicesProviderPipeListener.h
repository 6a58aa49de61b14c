#pragma once
// One instance of the host's services pipe (message mode, clients of the host's own user only) on its own
// thread: it waits for a client, reads its 4-byte type code (little-endian), then keeps the instance open for
// the Read and Write of one thread at a time (each runs on its caller's thread, bounded by about 10 s, 99 polls
// of 100 ms, and ended by the stop event) until it is stopped. The owner learns of the connection, the type
// code and the end of the instance through IServicesProviderListenerEvent.
//
// The listener serves one client once and is never restarted. Its destructor waits for its thread, so it is
// deleted on another thread once the disconnection callback has returned (or after TerminateListener).
#include "../Shared/GenericThreadManager.h"
#include "IServicesProviderListener.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

class ITransversalServicesProvider;
class IServicesProviderListenerEvent;

namespace platform {
class Event;
class PipeServer;
} // namespace platform

class ServicesProviderPipeListener : public IServicesProviderListener, public GenericThreadManager {
public:
    static constexpr int kStateNotStarted = 0;
    static constexpr int kStateStarted = 1;
    static constexpr int kStateStopRequested = 2;
    // The bound of every transfer the listener waits for: 99 polls of 100 ms.
    static constexpr uint32_t kTransferTimeoutMs = 9900;
    static constexpr int kTerminateTimeoutMs = 15000;
    // The longest pipe name kept (511 characters and the terminator of the designed buffer).
    static constexpr size_t kMaxPipeNameLength = 511;

    ServicesProviderPipeListener(ITransversalServicesProvider* host, IServicesProviderListenerEvent* sink,
                                 const std::u16string& pipeName);
    ~ServicesProviderPipeListener() override;

    // Makes the pipe instance and starts the thread; false when either fails.
    bool StartListener() override;
    void StopListener() override;
    void TerminateListener() override;
    bool Write(const void* data, size_t size, size_t* written) override;
    bool Read(void* buffer, size_t size, size_t* read) override;
    int32_t GetClientType() override { return clientType_.load(); }

    int GetListenerState() const { return state_.load(); }

    void Run() override;

private:
    void ManageCommunication();
    bool Request(bool write, void* buffer, size_t size, size_t* count);
    bool Transfer(bool write, void* buffer, size_t size);
    void LogLine(const char16_t* level, const char16_t* format, const char16_t* method) const;

    std::atomic<int> state_{kStateNotStarted};
    ITransversalServicesProvider* host_;
    quillonUI1::ILogger* logger_;
    std::unique_ptr<platform::Event> ended_; // set once the instance no longer serves transfers
    std::u16string pipeName_;
    IServicesProviderListenerEvent* sink_;
    std::atomic<bool> terminated_{false};
    std::atomic<int32_t> clientType_{0};
    std::mutex callerLock_; // one transfer at a time: the supervisor's answer and the provider's pushes share it
    std::atomic<bool> serving_{false}; // from the client's type code until the thread closes the instance
    std::unique_ptr<platform::PipeServer> pipe_;
};

class FactoryServicesProviderListener {
public:
    // A new listener in state 0 owned by the caller, or null when it cannot be allocated.
    static std::unique_ptr<IServicesProviderListener>
    Build(ITransversalServicesProvider* host, IServicesProviderListenerEvent* sink, const std::u16string& pipeName);
};
