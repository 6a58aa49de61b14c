#include "Link.h"

#include "TcpTransport.h"

#include "portmem.h"

#include "platform/Event.h"
#include "platform/WinError.h"

namespace portmem {

namespace {

// How long a closing link waits for the printer to end its side (it normally does at once).
constexpr uint32_t kFinishBoundMs = 1000;

// Every call on a link: a pending release of the exchange lock waits while the call runs, and a call that ends
// with the lock still held (a command written, its reply not read yet) gives it back after the hold bound.
class CallScope {
public:
    // lock: the link's lock member, which the call may create.
    explicit CallScope(const std::shared_ptr<ExchangeLock>& lock) : lock_(lock) {
        if (lock_) {
            lock_->Resume();
        }
    }
    ~CallScope() {
        if (lock_ && lock_->IsHeld()) {
            lock_->ReleaseAfter(PORTMEM_EXCHANGE_HOLD_MS);
        }
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    const std::shared_ptr<ExchangeLock>& lock_;
};

void FillAnswer(AnswerFramer& framer, Answer* answer) {
    answer->text = framer.TakeText();
    answer->trailer = framer.TakeTrailer();
}

} // namespace

Link::Link(std::unique_ptr<ITransport> transport, std::string name)
    : transport_(std::move(transport)), name_(std::move(name)), abort_(platform::Event::CreateUnnamed(true, false)) {}

Link::~Link() {
    // The owner closed the link: let the printer finish the exchange before the connection goes.
    if (transport_) {
        transport_->Finish(kFinishBoundMs);
    }
    if (lock_) {
        lock_->Release();
    }
}

WaitContext Link::MakeWait(uint32_t timeoutMs, const std::vector<platform::Waitable*>& stops) const {
    std::vector<platform::Waitable*> handles;
    handles.reserve(stops.size() + 1);
    handles.assign(stops.begin(), stops.end());
    handles.push_back(abort_.get());
    return WaitContext(timeoutMs, std::move(handles));
}

bool Link::Open(uint32_t timeoutMs, uint32_t* error) {
    const WaitContext wait = MakeWait(timeoutMs, {});
    return EnsureOpen(wait, error);
}

bool Link::EnsureOpen(const WaitContext& wait, uint32_t* error) {
    if (!transport_->IsOpen() && transport_->Open(wait, error) != IoResult::Ok) {
        return false;
    }
    if (!lock_) {
        lock_ = ExchangeLock::ForKey(transport_->LockKey());
    }
    return true;
}

bool Link::Write(const uint8_t* data, size_t count, uint32_t timeoutMs, const std::vector<platform::Waitable*>& stops,
                 uint32_t* error) {
    const WaitContext wait = MakeWait(timeoutMs, stops);
    CallScope scope(lock_);
    if (wait.Stopped()) {
        *error = platform::kErrorOperationAborted;
        return false;
    }
    if (!EnsureOpen(wait, error)) {
        return false;
    }
    if (count == 0) {
        // Testing the link: it is usable when the printer has not closed it (reconnected once if it has).
        if (!transport_->IsUsable()) {
            transport_->Close();
            return EnsureOpen(wait, error);
        }
        return true;
    }
    const IoResult locked = lock_->Acquire(wait, error);
    if (locked != IoResult::Ok) {
        return false;
    }
    // What is still waiting on the link is a reply nobody reads any more (its read gave up): drop it so it is
    // never taken for this command's reply. A printer that closed an idle link is reconnected once.
    if (!transport_->DiscardInput()) {
        transport_->Close();
        if (!EnsureOpen(wait, error)) {
            EndExchange();
            return false;
        }
    }
    const IoResult written = transport_->Write(data, count, wait, error);
    if (written != IoResult::Ok) {
        DropConnection();
        EndExchange();
        return false;
    }
    if (OneChannel()) {
        lock_->NoteCommandPending();
    }
    return true;
}

bool Link::ReadAnswer(uint32_t timeoutMs, const std::vector<platform::Waitable*>& stops, Answer* answer, bool* timedOut,
                      uint32_t* error) {
    *timedOut = false;
    const WaitContext wait = MakeWait(timeoutMs, stops);
    CallScope scope(lock_);
    if (wait.Stopped()) {
        *error = platform::kErrorOperationAborted;
        DropConnection();
        EndExchange();
        return false;
    }
    if (!transport_->IsOpen()) {
        // The link was lost (or dropped after a failed exchange): no reply can come on it.
        *error = platform::kErrorNetnameDeleted;
        EndExchange();
        return false;
    }
    const bool ok = ReadAnswerFrom(*transport_, wait, answer, timedOut, error);
    if (!ok) {
        DropConnection();
    } else if (OneChannel()) {
        lock_->RememberStatus(answer->trailer);
    }
    EndExchange();
    return ok;
}

bool Link::ReadStatusAnswer(uint32_t timeoutMs, const std::vector<platform::Waitable*>& stops, Answer* answer,
                            bool* timedOut, uint32_t* error) {
    *timedOut = false;
    const WaitContext wait = MakeWait(timeoutMs, stops);
    CallScope scope(lock_);
    if (wait.Stopped()) {
        *error = platform::kErrorOperationAborted;
        return false;
    }
    if (transport_->HasStatusChannel()) {
        // A channel of its own, so an exchange in progress on the link is left alone.
        return ReadStatusOnChannel(wait, answer, timedOut, error);
    }
    if (!EnsureOpen(wait, error)) {
        return false;
    }
    // One channel. While a command waits for its reply there (this link's or another's, of any process), the
    // printer answers nothing else before that reply: the status is the frame that came last on the device.
    // Otherwise the reading is an exchange of its own, without a command, under the lock; the wait for the lock
    // looks again in slices whether a command started waiting meanwhile.
    for (;;) {
        if (lock_->CommandPending() && lock_->LastStatus(&answer->trailer)) {
            answer->text.clear();
            return true;
        }
        if (lock_->IsHeld()) {
            // This link's own command waits, and nothing ends its exchange during this call: the reply stays.
            *error = platform::kErrorTimeout;
            *timedOut = true;
            return false;
        }
        const WaitContext slice(static_cast<uint32_t>(wait.RemainingMs(kLockRecheckMs)), wait.Handles());
        const IoResult locked = lock_->Acquire(slice, error);
        if (locked == IoResult::Ok) {
            break;
        }
        if (locked != IoResult::TimedOut) {
            return false;
        }
        if (wait.Expired()) {
            *timedOut = true;
            return false;
        }
    }
    transport_->DiscardInput();
    const bool ok = transport_->RequestStatus(wait, error) == IoResult::Ok &&
                    ReadAnswerFrom(*transport_, wait, answer, timedOut, error);
    if (!ok) {
        DropConnection();
    } else {
        lock_->RememberStatus(answer->trailer);
    }
    EndExchange();
    return ok;
}

bool Link::ReadStatusOnChannel(const WaitContext& wait, Answer* answer, bool* timedOut, uint32_t* error) {
    if (!statusChannel_) {
        statusChannel_ = transport_->OpenStatusChannel(wait, error);
        if (!statusChannel_) {
            return false;
        }
    }
    // A channel that other links read too (a device node) carries one reading at a time, under its own lock,
    // so that no reading takes another's answer; the link's exchanges go on meanwhile.
    std::shared_ptr<ExchangeLock> channelLock;
    if (statusChannel_->IsShared()) {
        channelLock = ExchangeLock::ForKey(statusChannel_->LockKey());
        if (channelLock->Acquire(wait, error) != IoResult::Ok) {
            return false;
        }
    }
    // Whatever waits on a kept channel was never asked for; a channel the printer ended is replaced.
    if (!statusChannel_->DiscardInput()) {
        statusChannel_ = transport_->OpenStatusChannel(wait, error);
    }
    const bool ok = statusChannel_ && statusChannel_->RequestStatus(wait, error) == IoResult::Ok &&
                    ReadAnswerFrom(*statusChannel_, wait, answer, timedOut, error);
    if (channelLock) {
        channelLock->Release();
    }
    if (!ok) {
        // After a failure the channel goes, so that a late answer is never taken for the next reading's.
        statusChannel_.reset();
    }
    return ok;
}

bool Link::ReadAnswerFrom(ITransport& transport, const WaitContext& wait, Answer* answer, bool* timedOut,
                          uint32_t* error) {
    AnswerFramer framer;
    uint8_t buffer[4096];
    for (;;) {
        const bool grace = framer.AwaitingTrailer();
        size_t received = 0;
        IoResult result;
        if (grace) {
            // Only the time-out of this piece is shortened; the call's stop handles stay.
            const WaitContext graceWait(static_cast<uint32_t>(wait.RemainingMs(kTrailerGraceMs)), wait.Handles());
            result = transport.ReadSome(buffer, sizeof buffer, &received, graceWait, error);
        } else {
            result = transport.ReadSome(buffer, sizeof buffer, &received, wait, error);
        }
        switch (result) {
        case IoResult::Ok: {
            // Bytes after the answer's end are not part of any reply asked for: they are dropped.
            const AnswerFramer::State state = framer.Feed(buffer, received, nullptr);
            if (state == AnswerFramer::State::Complete) {
                FillAnswer(framer, answer);
                return true;
            }
            if (state == AnswerFramer::State::Malformed) {
                *error = platform::kErrorInvalidData;
                return false;
            }
            continue;
        }
        case IoResult::TimedOut:
            if (grace) {
                // The text came and no status frame after it: a printer that sends none.
                framer.CompleteWithoutTrailer();
                FillAnswer(framer, answer);
                return true;
            }
            *timedOut = true;
            *error = platform::kErrorTimeout;
            return false;
        case IoResult::Closed:
            if (framer.ReceivedAnything() && framer.Finish() == AnswerFramer::State::Complete) {
                FillAnswer(framer, answer);
                return true;
            }
            *error = platform::kErrorNetnameDeleted;
            return false;
        case IoResult::Stopped:
        case IoResult::Failed:
            return false;
        }
    }
}

bool Link::OneChannel() const {
    return transport_->IsShared() && !transport_->HasStatusChannel();
}

void Link::EndExchange() {
    if (lock_) {
        lock_->Release();
    }
}

void Link::DropConnection() {
    transport_->Close();
}

void Link::Abort() {
    abort_->Set();
}

bool Link::HoldsExchangeLock() const {
    return lock_ && lock_->IsHeld();
}

bool Link::ShouldLogFailure(const char* operation, uint32_t error) {
    std::lock_guard<std::mutex> guard(logMutex_);
    std::string key = std::string(operation) + ":" + std::to_string(error);
    if (key == lastLogged_) {
        return false;
    }
    lastLogged_ = std::move(key);
    return true;
}

void Link::NoteSuccess() {
    std::lock_guard<std::mutex> guard(logMutex_);
    lastLogged_.clear();
}

} // namespace portmem
