/*
 * Passes a caller's buffer to a serving thread and blocks the caller until the bytes are moved or
 * serving ends. Request publishes the buffer under requestLock_ and signals its direction's event;
 * the serving thread claims it with Take and reports through Give. One set of request fields
 * serves both directions, because callerLock_ admits one request at a time.
 */
#include "platform/PipeHandOff.h"

namespace platform {

PipeHandOff::PipeHandOff(Waitable* stop)
    : writeRequest_(Event::CreateUnnamed(true, false)), writeDone_(Event::CreateUnnamed(true, false)),
      readRequest_(Event::CreateUnnamed(true, false)), readDone_(Event::CreateUnnamed(true, false)),
      ended_(Event::CreateUnnamed(true, false)) {
    if (stop != nullptr && writeRequest_ && writeDone_ && readRequest_ && readDone_ && ended_) {
        serveWaits_ = {stop, writeRequest_.get(), readRequest_.get()};
        writeWaits_ = {stop, writeDone_.get(), ended_.get()};
        readWaits_ = {stop, readDone_.get(), ended_.get()};
        writeEndWaits_ = {writeDone_.get(), ended_.get()};
        readEndWaits_ = {readDone_.get(), ended_.get()};
    }
}

bool PipeHandOff::Request(bool write, void* buffer, size_t size) {
    if (!Valid() || buffer == nullptr || size == 0) {
        return false;
    }
    std::lock_guard<std::mutex> caller(callerLock_);
    Event* request = write ? writeRequest_.get() : readRequest_.get();
    Event* done = write ? writeDone_.get() : readDone_.get();
    {
        std::lock_guard<std::mutex> guard(requestLock_);
        requestBuffer_ = buffer;
        requestSize_ = size;
        requestPending_ = true;
        requestServing_ = false;
    }
    request->Set();
    // The end of the serving is watched too: a request made after the thread stopped serving must not wait
    // for ever.
    bool finished = WaitForAny(write ? writeWaits_ : readWaits_, kInfinite) == kWaitObject0 + 1;
    // Stop or the end of serving came first. A buffer already claimed by Take may still be in use,
    // so the caller stays until Give or the end; an unclaimed one is withdrawn under the lock, and
    // a later Take finds nothing.
    if (!finished) {
        std::unique_lock<std::mutex> guard(requestLock_);
        if (requestServing_) {
            guard.unlock();
            WaitForAny(write ? writeEndWaits_ : readEndWaits_, kInfinite);
            finished = done->IsSignalled();
        } else {
            requestPending_ = false;
            request->Reset();
        }
    }
    std::lock_guard<std::mutex> guard(requestLock_);
    const bool moved = finished && transferOk_;
    if (finished) {
        done->Reset();
    }
    requestBuffer_ = nullptr;
    requestSize_ = 0;
    requestPending_ = false;
    requestServing_ = false;
    return moved;
}

// Resets the event before looking for a request, so one published after the reset signals it again
// and is not lost. False means nothing is pending, as after a withdrawal.
bool PipeHandOff::Take(bool write, void** buffer, size_t* size) {
    (write ? writeRequest_ : readRequest_)->Reset();
    std::lock_guard<std::mutex> guard(requestLock_);
    if (!requestPending_) {
        return false;
    }
    requestServing_ = true;
    transferOk_ = false;
    *buffer = requestBuffer_;
    *size = requestSize_;
    return true;
}

// The result is stored before the event is set, so the woken caller reads this transfer's outcome.
void PipeHandOff::Give(bool write, bool ok) {
    {
        std::lock_guard<std::mutex> guard(requestLock_);
        transferOk_ = ok;
    }
    (write ? writeDone_ : readDone_)->Set();
}

} // namespace platform
