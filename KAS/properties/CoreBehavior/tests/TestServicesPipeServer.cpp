/*
 * Plays the server end of a named pipe for tests, with one listener thread and one worker thread
 * per connected client. Start creates the first pipe instance and hands it to Listen, which wraps
 * a connected instance in a Link, gives it to a Serve worker and creates the next. Serve runs one
 * request through ReceiveMessage, the handler and SendAnswer, then either keeps the link for Push
 * or closes it. The workers and the test's own thread share the lists and counters under mutex_,
 * and changed_ wakes the Wait methods. Stop sets the event that the pipe calls watch, then joins
 * the threads.
 */
#include "TestServicesPipeServer.h"

#include "platform/Event.h"
#include "platform/NamedPipe.h"

#include <QByteArray>
#include <algorithm>
#include <chrono>

// The link owns its pipe but only borrows the stop event, so the server must outlive the use of
// its links.
TestServicesPipeServer::Link::Link(std::unique_ptr<platform::PipeServer> pipe, platform::Event* stop)
    : pipe_(std::move(pipe)), stop_(stop) {}

// Defined here because the header only forward-declares PipeServer, and destroying the unique_ptr
// needs the complete type.
TestServicesPipeServer::Link::~Link() = default;

// A short write counts as a failure, because both sides work in whole frames of kSize bytes. The
// call also gets the stop event, so that Stop need not wait out the 10 seconds.
bool TestServicesPipeServer::Link::WriteFrame(const ServicePipeFrame& frame) {
    size_t written = 0;
    return pipe_->Write(frame.Bytes(), ServicePipeFrame::kSize, &written, 10000, {stop_}) &&
           written == ServicePipeFrame::kSize;
}

bool TestServicesPipeServer::Link::ReadFrame(ServicePipeFrame* frame) {
    size_t read = 0;
    return pipe_->Read(frame->Bytes(), ServicePipeFrame::kSize, &read, 10000, {stop_}) &&
           read == ServicePipeFrame::kSize;
}

TestServicesPipeServer::TestServicesPipeServer(std::string pipeName)
    : name_(std::move(pipeName)), stop_(platform::Event::CreateUnnamed(true, false)) {}

TestServicesPipeServer::~TestServicesPipeServer() {
    Stop();
}

// Serve copies the handler for each request, so a change applies to requests whose copy is still
// to come, even after Start.
void TestServicesPipeServer::SetHandler(Handler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    handler_ = std::move(handler);
}

void TestServicesPipeServer::SetRawAnswer(RawAnswer raw) {
    std::lock_guard<std::mutex> lock(mutex_);
    raw_ = std::move(raw);
}

bool TestServicesPipeServer::Start() {
    uint32_t error = 0;
    // The first instance binds the pipe before Start returns, so clients find it at once.
    std::unique_ptr<platform::PipeServer> first =
        platform::PipeServer::Create(name_, platform::PipeServerOptions(), &error);
    if (!first) {
        return false;
    }
    // Ownership crosses into the thread as a raw pointer, and the unique_ptr built in the lambda
    // takes it back before Listen runs.
    listener_ =
        std::thread([this, instance = first.release()] { Listen(std::unique_ptr<platform::PipeServer>(instance)); });
    return true;
}

// May run twice, as when a test calls it before the destructor does: the listener is then no
// longer joinable and the worker list is empty.
void TestServicesPipeServer::Stop() {
    stop_->Set();
    // The listener goes first because it is the one that adds workers; once it has ended, the list
    // swapped out below is complete.
    if (listener_.joinable()) {
        listener_.join();
    }
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        workers.swap(workers_);
    }
    // Joined without mutex_, since a worker still finishing Serve needs that mutex and would
    // otherwise deadlock with this thread.
    for (std::thread& worker : workers) {
        worker.join();
    }
    // Cleared after the joins, because a worker can add its link to the subscribers until it ends.
    std::lock_guard<std::mutex> lock(mutex_);
    subscribers_.clear();
}

void TestServicesPipeServer::Listen(std::unique_ptr<platform::PipeServer> instance) {
    while (instance) {
        // A client may connect between the creation of the instance and this call. Connect then
        // reports kErrorPipeConnected, which means a usable connection and not a failure.
        if (!instance->Connect(platform::kInfinite, {stop_.get()}) &&
            platform::GetLastError() != platform::kErrorPipeConnected) {
            return; // stopped
        }
        auto link = std::make_shared<Link>(std::move(instance), stop_.get());
        {
            std::lock_guard<std::mutex> lock(mutex_);
            workers_.emplace_back([this, link] { Serve(link); });
        }
        // The move into the link left instance null. If no new instance can be created it stays
        // null and the loop ends.
        instance = platform::PipeServer::Create(name_, platform::PipeServerOptions());
    }
}

void TestServicesPipeServer::Serve(std::shared_ptr<Link> link) {
    uint8_t typeBytes[4] = {};
    size_t read = 0;
    if (!link->Pipe()->Read(typeBytes, sizeof(typeBytes), &read, 10000, {stop_.get()}) || read != 4) {
        return;
    }
    // The type arrives low byte first: 2, 0, 0, 0 gives 2. The top byte is widened before its
    // shift so that it cannot run into the sign bit of an int.
    const uint32_t type =
        typeBytes[0] | typeBytes[1] << 8 | typeBytes[2] << 16 | static_cast<uint32_t>(typeBytes[3]) << 24;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        clientTypes_.push_back(type);
    }
    std::string request;
    ServicePipeFrame last;
    // On failure, last still holds the latest frame read, which is sent back below with flag 0.
    // The request is recorded even then, possibly empty or only partly filled.
    bool outcome = ReceiveMessage(*link, &request, &last);
    std::string answer;
    Handler handler;
    RawAnswer raw;
    {
        // The callbacks are copied so that they run without the mutex and may call methods of this
        // server that lock it.
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
        handler = handler_;
        raw = raw_;
    }
    if (outcome) {
        // With no handler set, the request is refused.
        outcome = handler ? handler(request, &answer) : false;
    }
    last.SetFlag(outcome ? 1 : 0);
    bool sent = link->WriteFrame(last);
    if (sent && outcome) {
        if (raw) {
            raw(*link);
            // Marks the link as not to be kept: after a raw answer it is closed below, even for a
            // client of type 2.
            sent = false;
        } else {
            sent = SendAnswer(*link, answer);
        }
    }
    {
        // The count and the subscriber list change under one lock, so a waiter never sees a
        // subscription whose request is not yet counted.
        std::lock_guard<std::mutex> lock(mutex_);
        ++handled_;
        if (type == 2 && sent && outcome) {
            subscribers_.push_back(link);
        }
    }
    changed_.notify_all();
    if (!(type == 2 && sent && outcome)) {
        // Disconnecting a named pipe discards what the client has not read yet, so the last frames
        // are flushed first, for at most 2 seconds.
        link->Pipe()->Flush(2000, {stop_.get()});
        link->Pipe()->Disconnect();
    }
}

// Takes count and total from the first frame and holds the later ones to them. With a count of 3,
// frames 1 and 2 are echoed here with flag 1, while frame 3 is left in *frame for Serve to echo
// with the verdict.
bool TestServicesPipeServer::ReceiveMessage(Link& link, std::string* message, ServicePipeFrame* frame) {
    if (!link.ReadFrame(frame)) {
        return false;
    }
    const uint32_t count = frame->FrameCount();
    const uint32_t total = frame->TotalLength();
    if (!frame->AnnouncesValidMessage() || count == 0) {
        return false;
    }
    message->assign(total, '\0');
    uint32_t offset = 0;
    for (uint32_t k = 1;; ++k) {
        {
            // Journalled before the check, so a frame that is then rejected by FitsMessage still
            // shows up in the journal.
            std::lock_guard<std::mutex> lock(mutex_);
            journal_.push_back({frame->FrameCount(), frame->TotalLength(), frame->DataLength(), frame->Flag()});
        }
        changed_.notify_all();
        // Must come before the copy, which has no bounds check of its own against the total bytes
        // reserved in message.
        if (!frame->FitsMessage(k, count, total)) {
            return false;
        }
        std::copy(frame->Data(), frame->Data() + frame->DataLength(), message->begin() + offset);
        offset += frame->DataLength();
        if (k == count) {
            return true; // the last frame is echoed with the verdict
        }
        frame->SetFlag(1);
        if (!link.WriteFrame(*frame) || !link.ReadFrame(frame)) {
            return false;
        }
    }
}

// Sends one slice at a time and waits for its echo. An empty answer skips the loop and consists of
// the closing frame alone.
bool TestServicesPipeServer::SendAnswer(Link& link, const std::string& answer) {
    ServicePipeFrame frame;
    const uint32_t total = static_cast<uint32_t>(answer.size());
    frame.SetFrameCount(ServicePipeFrame::FrameCountFor(total));
    frame.SetTotalLength(total);
    frame.SetFlag(1);
    bool ok = true;
    for (uint32_t offset = 0; offset < total && ok;) {
        const uint32_t slice = std::min(ServicePipeFrame::kDataCapacity, total - offset);
        frame.SetSlice(reinterpret_cast<const uint8_t*>(answer.data()) + offset, slice);
        offset += slice;
        // The echo overwrites frame, so the next slice is put into what the client sent back and
        // not into a fresh frame.
        ok = link.WriteFrame(frame) && link.ReadFrame(&frame);
        if (ok) {
            std::lock_guard<std::mutex> lock(mutex_);
            journal_.push_back({frame.FrameCount(), frame.TotalLength(), frame.DataLength(), frame.Flag()});
        }
    }
    if (!ok) {
        frame.SetFlag(0);
    }
    return link.WriteFrame(frame) && ok; // the closing frame
}

// The values "a" and "b" become "a;b" and travel as "YTti". Without subscribers the result is
// false.
bool TestServicesPipeServer::Push(const std::vector<std::string>& values) {
    std::string joined;
    for (size_t i = 0; i < values.size(); ++i) {
        joined += (i > 0 ? ";" : "") + values[i];
    }
    const QByteArray base64 = QByteArray(joined.data(), static_cast<int>(joined.size())).toBase64();
    std::vector<std::shared_ptr<Link>> targets;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Copying the shared pointers keeps the links alive during the push without holding mutex_
        // through pipe calls.
        targets = subscribers_;
    }
    // Lets one push finish before the next, so their frames and echoes do not mix on a link.
    // mutex_ is taken inside this lock and not the other way round; keep that order to avoid a
    // deadlock.
    std::lock_guard<std::mutex> pushLock(pushMutex_);
    bool all = !targets.empty();
    for (const auto& link : targets) {
        ServicePipeFrame frame;
        const uint32_t total = static_cast<uint32_t>(base64.size());
        frame.SetFrameCount(ServicePipeFrame::FrameCountFor(total));
        frame.SetTotalLength(total);
        for (uint32_t offset = 0; offset < total;) {
            const uint32_t slice = std::min(ServicePipeFrame::kDataCapacity, total - offset);
            frame.SetSlice(reinterpret_cast<const uint8_t*>(base64.constData()) + offset, slice);
            offset += slice;
            if (!link->WriteFrame(frame) || !link->ReadFrame(&frame) || frame.Flag() != 1) {
                all = false;
                // Gives up on this client only; the remaining ones still get the whole message.
                break;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            journal_.push_back({frame.FrameCount(), frame.TotalLength(), frame.DataLength(), frame.Flag()});
        }
    }
    return all;
}

bool TestServicesPipeServer::WaitForSubscribers(size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return subscribers_.size() >= count; });
}

bool TestServicesPipeServer::WaitForFrames(size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return journal_.size() >= count; });
}

bool TestServicesPipeServer::WaitForRequests(size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return handled_ >= count; });
}

std::vector<TestServicesPipeServer::FrameRecord> TestServicesPipeServer::Journal() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return journal_;
}

std::vector<uint32_t> TestServicesPipeServer::ClientTypes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return clientTypes_;
}

std::vector<std::string> TestServicesPipeServer::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

size_t TestServicesPipeServer::SubscriberCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return subscribers_.size();
}
