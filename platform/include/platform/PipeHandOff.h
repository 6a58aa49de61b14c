#pragma once
// One read or write at a time handed from a caller's thread to the thread that serves a pipe's connection:
// the caller lends its buffer and waits; the serving thread, waiting in Serve, moves the bytes over its pipe
// and wakes the caller. A request the serving thread has not taken yet is withdrawn when the stop event is set
// or the serving has ended (End); a caller whose buffer is in use waits until the serving thread lets go (its
// pipe call ends at once on the stop event). Callers take turns. Nothing is allocated after construction.
#include "platform/Event.h"
#include "platform/Waitable.h"
#include "platform/WinError.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

class PipeHandOff {
public:
    // stop: the serving thread's stop event (not owned; it outlives the hand-off).
    explicit PipeHandOff(Waitable* stop);
    PipeHandOff(const PipeHandOff&) = delete;
    PipeHandOff& operator=(const PipeHandOff&) = delete;

    // False when an event could not be made: nothing may be handed then.
    bool Valid() const { return !serveWaits_.empty(); }

    // The caller's side: hands over buffer for one transfer of size bytes and waits for its end; true when
    // all of them were moved.
    bool Request(bool write, void* buffer, size_t size);

    // The serving thread's side: serves the requests with transfer(write, buffer, size) (true when all size
    // bytes moved) until the stop event is set or a transfer fails.
    template <typename Transfer> void Serve(Transfer transfer) {
        for (;;) {
            const uint32_t wait = WaitForAny(serveWaits_, kInfinite);
            if (wait != kWaitObject0 + 1 && wait != kWaitObject0 + 2) {
                return;
            }
            const bool write = wait == kWaitObject0 + 1;
            void* buffer = nullptr;
            size_t size = 0;
            if (!Take(write, &buffer, &size)) {
                continue; // withdrawn by its caller
            }
            const bool ok = transfer(write, buffer, size);
            Give(write, ok);
            if (!ok) {
                return;
            }
        }
    }
    // The serving has ended: a waiting or later request fails (set once the serving thread is done).
    void End() { ended_->Set(); }

private:
    // The pending request of that direction for the serving thread; false when its caller withdrew it.
    bool Take(bool write, void** buffer, size_t* size);
    // Its end: the caller is woken.
    void Give(bool write, bool ok);

    std::unique_ptr<Event> writeRequest_;
    std::unique_ptr<Event> writeDone_;
    std::unique_ptr<Event> readRequest_;
    std::unique_ptr<Event> readDone_;
    std::unique_ptr<Event> ended_;
    // The lists the waits are given, made once (empty when an event could not be made).
    std::vector<Waitable*> serveWaits_;    // stop, write request, read request
    std::vector<Waitable*> writeWaits_;    // stop, write done, ended
    std::vector<Waitable*> readWaits_;     // stop, read done, ended
    std::vector<Waitable*> writeEndWaits_; // write done, ended
    std::vector<Waitable*> readEndWaits_;  // read done, ended
    std::mutex callerLock_;  // one caller at a time: a second would overwrite the request and take its end
    std::mutex requestLock_; // the request's fields between the caller and the serving thread
    void* requestBuffer_ = nullptr;
    size_t requestSize_ = 0;
    bool requestPending_ = false; // set by the caller, cleared when it withdraws or is done
    bool requestServing_ = false; // set by the serving thread while it uses the caller's buffer
    bool transferOk_ = false;
};

} // namespace platform
