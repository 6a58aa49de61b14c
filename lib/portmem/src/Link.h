#pragma once
// One printer link behind a portmem handle: its transport kept open between exchanges, the printer's exchange
// lock, and the reading of answers. One thread at a time calls it (the C operations serialise their calls on
// the handle); Abort may come from any thread and ends a call in progress.
#include "AnswerFramer.h"
#include "ExchangeLock.h"
#include "ITransport.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
class Event;
class Waitable;
} // namespace platform

namespace portmem {

// After the text's NUL, how long to wait for the first byte of a status frame before taking the answer as one
// without status (a printer that sends none). Frames come with their text, so this bounds only such printers.
constexpr int kTrailerGraceMs = 200;

// One answer of the printer.
struct Answer {
    std::string text;
    std::vector<uint8_t> trailer; // empty: the printer sent no status frame
};

class Link {
public:
    // name: what the caller opened (spooler name or address), for log lines.
    Link(std::unique_ptr<ITransport> transport, std::string name);
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Connects. *error on failure.
    bool Open(uint32_t timeoutMs, uint32_t* error);

    // The C operations' work. stops: the caller's stop events. *error on failure.
    bool Write(const uint8_t* data, size_t count, uint32_t timeoutMs, const std::vector<platform::Waitable*>& stops,
               uint32_t* error);
    // The answer to the last command. *timedOut tells a time-out from other failures.
    bool ReadAnswer(uint32_t timeoutMs, const std::vector<platform::Waitable*>& stops, Answer* answer, bool* timedOut,
                    uint32_t* error);
    // A fresh status answer without a command.
    bool ReadStatusAnswer(uint32_t timeoutMs, const std::vector<platform::Waitable*>& stops, Answer* answer,
                          bool* timedOut, uint32_t* error);

    // Ends a call in progress (from another thread) and every later one: CloseTomble.
    void Abort();

    // Held by the C operations around each call, so that calls on one handle never overlap.
    std::mutex& CallMutex() { return callMutex_; }

    const std::string& Name() const { return name_; }
    std::string Address() const { return transport_->Describe(); }
    // True when the printer's exchange lock is held by this link (for tests).
    bool HoldsExchangeLock() const;

    // Failure logging of the C layer: true when this failure should be logged (the same failure repeated
    // without a success in between is logged once).
    bool ShouldLogFailure(const char* operation, uint32_t error);
    void NoteSuccess();

private:
    WaitContext MakeWait(uint32_t timeoutMs, const std::vector<platform::Waitable*>& stops) const;
    bool EnsureOpen(const WaitContext& wait, uint32_t* error);
    bool ReadAnswerFrom(ITransport& transport, const WaitContext& wait, Answer* answer, bool* timedOut,
                        uint32_t* error);
    // A status reading on the link's status channel (opened when there is none, or when the printer ended it).
    bool ReadStatusOnChannel(const WaitContext& wait, Answer* answer, bool* timedOut, uint32_t* error);
    // A device node without a status node: commands, replies and statuses share the one channel, under the
    // exchange lock and its memo of the last status frame.
    bool OneChannel() const;
    // The exchange ended (reply read, or failed): the printer is free for the other links.
    void EndExchange();
    // After a failure in the middle of an exchange: a late reply must never be read as the next one.
    void DropConnection();

    std::unique_ptr<ITransport> transport_;
    std::unique_ptr<ITransport> statusChannel_; // kept between status readings; dropped after a failed one
    std::string name_;
    std::shared_ptr<ExchangeLock> lock_; // made once the transport knows its device
    std::unique_ptr<platform::Event> abort_;
    std::mutex callMutex_;
    std::mutex logMutex_;
    std::string lastLogged_;
};

} // namespace portmem
