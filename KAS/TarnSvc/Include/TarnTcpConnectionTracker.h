#pragma once
// The connections of one start of the TCP server, so that stopping the server ends them: Stop shuts their
// sockets down (a connection blocked in poll or receive then sees the peer's end at once) and waits until
// every connection's run has returned. Thread-safe.
#include <Poco/Net/StreamSocket.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace Tarn {

class TarnTcpConnectionTracker {
public:
    // Enters a connection that starts serving on the calling thread. After ShutdownAll the socket is shut
    // down at once, so a connection that was still queued ends without serving.
    void Enter(Poco::Net::StreamSocket* socket);
    // Removes the calling thread's connection; call before its socket goes.
    void Leave();
    // Shuts down every connection's socket except the calling thread's own (a request that stops the server
    // it arrived on still gets its answer), and every later one.
    void ShutdownAll();
    // Waits until only the calling thread's own connection (if any) is left.
    void WaitForOthers();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::thread::id, Poco::Net::StreamSocket*> connections_;
    bool closed_ = false;
};

} // namespace Tarn
