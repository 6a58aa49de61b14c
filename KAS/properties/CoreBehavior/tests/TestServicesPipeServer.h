#pragma once
// A services-pipe server for the tests, written from the host's side of the framing: it reads the 4-byte
// client type, receives a message frame by frame (echoing all but the last with the flag 1), asks its handler,
// echoes the last frame with the verdict, then sends the answer frames (reading each echo) and the closing
// frame. Notification clients stay connected after their subscription and receive Push. Every frame it reads
// is journalled. Binds a pipe under the test's own machine root only.
#include "ServicePipeFrame.h"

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
} // namespace platform

class TestServicesPipeServer {
public:
    // A frame as it arrived at the server.
    struct FrameRecord {
        uint32_t frameCount;
        uint32_t totalLength;
        uint32_t dataLength;
        uint8_t flag;
    };
    // Answers one request: true with *answer to answer it, false to refuse it (last echo with the flag 0).
    using Handler = std::function<bool(const std::string& request, std::string* answer)>;

    // A connected client as the server sees it.
    class Link {
    public:
        explicit Link(std::unique_ptr<platform::PipeServer> pipe, platform::Event* stop);
        ~Link();
        bool WriteFrame(const ServicePipeFrame& frame);
        bool ReadFrame(ServicePipeFrame* frame);
        platform::PipeServer* Pipe() { return pipe_.get(); }

    private:
        std::unique_ptr<platform::PipeServer> pipe_;
        platform::Event* stop_;
    };
    // Sends whatever frames a test wants in place of the answer (after the verdict echo 1).
    using RawAnswer = std::function<void(Link& link)>;

    // pipeName: the full name "\\.\pipe\SP1234".
    explicit TestServicesPipeServer(std::string pipeName);
    // Stops (Stop).
    ~TestServicesPipeServer();

    bool Start();
    // Ends every connection and joins the threads.
    void Stop();

    void SetHandler(Handler handler);
    void SetRawAnswer(RawAnswer raw);

    // Pushes the values (joined with ";", UTF-8, Base64) to every subscribed client; true when each took
    // every frame with the flag 1.
    bool Push(const std::vector<std::string>& values);
    // Waits until count clients hold a subscription, at most timeoutMs.
    bool WaitForSubscribers(size_t count, int timeoutMs);
    // Waits until count frames were journalled, at most timeoutMs.
    bool WaitForFrames(size_t count, int timeoutMs);
    // Waits until count requests were handled (answered or refused), at most timeoutMs.
    bool WaitForRequests(size_t count, int timeoutMs);

    std::vector<FrameRecord> Journal() const;
    std::vector<uint32_t> ClientTypes() const;
    std::vector<std::string> Requests() const;
    size_t SubscriberCount() const;

private:
    void Listen(std::unique_ptr<platform::PipeServer> instance);
    void Serve(std::shared_ptr<Link> link);
    bool ReceiveMessage(Link& link, std::string* message, ServicePipeFrame* last);
    bool SendAnswer(Link& link, const std::string& answer);

    std::string name_;
    std::unique_ptr<platform::Event> stop_;
    std::thread listener_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::thread> workers_;
    std::vector<std::shared_ptr<Link>> subscribers_;
    std::vector<FrameRecord> journal_;
    std::vector<uint32_t> clientTypes_;
    std::vector<std::string> requests_;
    size_t handled_ = 0;
    Handler handler_;
    RawAnswer raw_;
    std::mutex pushMutex_;
};
