/*
 * Keeps the socket of each running connection under the id of its thread, so that a stop can end
 * them all. Connections call Enter and Leave; the stopping side calls ShutdownAll and then
 * WaitForOthers. Both pass over the calling thread's own connection, so a request can itself cause
 * the stop.
 */
#include "TarnTcpConnectionTracker.h"

#include <sys/socket.h>

namespace Tarn {

namespace {
void ShutDown(Poco::Net::StreamSocket* socket) {
    // Both directions: a connection blocked in send to a client that does not read ends as well.
    ::shutdown(socket->impl()->sockfd(), SHUT_RDWR);
}
} // namespace

void TarnTcpConnectionTracker::Enter(Poco::Net::StreamSocket* socket) {
    std::lock_guard<std::mutex> lock(mutex_);
    connections_[std::this_thread::get_id()] = socket;
    // A connection that enters after ShutdownAll would otherwise be missed and keep WaitForOthers
    // waiting.
    if (closed_) {
        ShutDown(socket);
    }
}

void TarnTcpConnectionTracker::Leave() {
    std::lock_guard<std::mutex> lock(mutex_);
    connections_.erase(std::this_thread::get_id());
    changed_.notify_all();
}

void TarnTcpConnectionTracker::ShutdownAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    for (auto& entry : connections_) {
        if (entry.first != std::this_thread::get_id()) {
            ShutDown(entry.second);
        }
    }
}

void TarnTcpConnectionTracker::WaitForOthers() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] {
        return connections_.empty() ||
               (connections_.size() == 1 && connections_.begin()->first == std::this_thread::get_id());
    });
}

} // namespace Tarn
