/*
 * Turns printer commands into framed writes and polled reads over a transport's raw internalRead
 * and internalWrite, and keeps the printer's last status and session beside them. sendCommand goes
 * through write, then read, and copies the text out of a shared reply buffer. readStatus fills the
 * same buffer, so a status read must not fall between reading a reply and copying it. While
 * sessions are enabled, a command is written only if the printer's session equals the one held
 * here, which reserve takes and release gives up.
 */
#include "KyvConnectionIo.h"

#include "Clock.h"
#include "DeviceTables.h"
#include "KyvDeviceState.h"
#include "Logging.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <random>
#include <thread>
#include <vector>

namespace kyvio {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kCr = 0x0D;
constexpr int kReadRetryMs = 10;
constexpr int kSessionReplySize = 48;
constexpr char kSessionFormat[] = "Psid;%d;%d";
constexpr char kReplyOk[] = "OK";
// Random session numbers: from 10 (below are the printer's own and the library's fixed ones) to 65535.
constexpr int kRandomSessionMin = 10;
constexpr int kRandomSessionMax = 0xFFFF;

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The search is bounded by size, so a buffer without a zero byte yields size itself.
size_t textLength(const uint8_t* buffer, size_t size) {
    const void* zero = std::memchr(buffer, 0, size);
    return zero == nullptr ? size : static_cast<size_t>(static_cast<const uint8_t*>(zero) - buffer);
}

uint16_t randomSession() {
    // One generator a thread: transports on different threads never share its state.
    thread_local std::mt19937 generator(std::random_device{}());
    std::uniform_int_distribution<int> pick(kRandomSessionMin, kRandomSessionMax);
    return static_cast<uint16_t>(pick(generator));
}

} // namespace

// Zero stands for not yet known, so a failed identification is tried again at the next call, while
// a known brand costs no traffic.
int KyvConnectionIo::brand() {
    if (brand_ == 0) {
        identify();
    }
    return brand_;
}

int KyvConnectionIo::model() {
    if (model_ == 0) {
        identify();
    }
    return model_;
}

// The prefixed name is looked up only when the bare reply yields 0, so a reply that matches by
// itself never gets the prefix.
int KyvConnectionIo::modelOfIdentity(const std::string& reply) {
    const int model = modelFromName(reply, std::string());
    return model != 0 ? model : modelFromName(std::string(kModelNamePrefix) + reply, std::string());
}

void KyvConnectionIo::identify() {
    char reply[kIdentifyReplySize];
    // An empty reply is treated like a failure and leaves both ids as they were, for a later call
    // to fill.
    if (sendCommand(kCommandIdentify, reply, sizeof reply, kDefaultTimeoutMs) <= 0) {
        return;
    }
    const int model = modelOfIdentity(reply);
    model_ = model;
    const std::string brandName = brandNameOf(model);
    brand_ = brandName.empty() ? 0 : brandFromName(brandName);
}

// Repeats the raw read until the first byte is not zero or the transport reports an error. With a
// null buffer or no size there is no such byte to see, so only an error or the timeout ends the
// loop. Timing out is not turned into an error: the last raw result is returned, and sendCommand
// then sees an empty text.
int KyvConnectionIo::read(uint8_t* buffer, int maxSize, int timeout) {
    if (timeout < 1) {
        timeout = kDefaultTimeoutMs;
    }
    const uint64_t start = nowMs();
    KYVLOG(kLogTrace) << "read"
                      << ": _uri=" << uri() << ": "
                      << "maxSize=" << maxSize << ", timeout=" << timeout;
    int result = 0;
    while (true) {
        if (buffer != nullptr && maxSize > 0) {
            buffer[0] = 0; // what an attempt that delivers nothing leaves
        }
        result = internalRead(buffer, maxSize, timeout);
        const bool done = result < 0 || (buffer != nullptr && maxSize > 0 && buffer[0] != 0);
        // The time is tested between attempts, and each attempt gets the whole timeout: with 30000
        // ms, one begun at 29990 ms may still run for its full length.
        if (!done && nowMs() - start > static_cast<uint64_t>(timeout)) {
            KYVLOG(kLogError) << "read"
                              << ": _uri=" << uri() << ": "
                              << "read timeout, timeout=" << timeout;
            sleepMs(kReadRetryMs);
            break;
        }
        sleepMs(kReadRetryMs);
        if (done) {
            break;
        }
    }
    KYVLOG(kLogTrace) << "read"
                      << ": _uri=" << uri() << ": "
                      << "n=" << result;
    return result;
}

int KyvConnectionIo::write(const uint8_t* data, int size, int timeout) {
    if (sessionsEnabled()) {
        // The session may have changed since an older status, so that is read again first; a
        // mismatch ends the call before a byte is sent.
        if (!statusIsFresh() && !readStatus(kDefaultTimeoutMs)) {
            return kResultFailed;
        }
        if (status_.sessionId != session_) {
            return kResultOtherSession;
        }
    }
    KYVLOG(kLogTrace) << "write"
                      << ": _uri=" << uri() << ": "
                      << "size=" << size << ", timeout=" << timeout;
    KYVLOG_HELPER(kLogTrace).dump("write: data=", data, size > 0 ? static_cast<size_t>(size) : 0);
    int count = 0;
    // A raw write may take less than it was offered, so the position moves by what was taken. If
    // 10000 bytes are taken whole, the pieces are 4096, 4096 and 1808, and the count is 10000.
    for (int at = 0; at < size;) {
        const int piece = size - at < kWritePiece ? size - at : kWritePiece;
        const int written = internalWrite(data + at, piece, timeout);
        if (written < 1) {
            count = kResultFailed;
            break;
        }
        at += written;
        count = at;
    }
    const uint8_t zero = 0;
    // The closing zero byte goes out even after a failed piece and is not counted; if it cannot be
    // written, the whole write fails.
    const int result = internalWrite(&zero, 1, timeout) == 1 ? count : kResultFailed;
    KYVLOG(kLogTrace) << "write"
                      << ": _uri=" << uri() << ": "
                      << "n=" << result;
    return result;
}

// The result is the length of the text copied to reply, so 0 is an empty answer and a negative
// value a failure. For "Rtp" the frame is 1B 52 74 70 0D, and write has to report exactly 5.
int KyvConnectionIo::sendCommand(const uint8_t* cmd, int cmdLen, char* reply, int replyMax, int timeout) {
    if (reply == nullptr || replyMax <= 0 || cmdLen < 0 || (cmd == nullptr && cmdLen > 0)) {
        KYVLOG(kLogError) << "sendCommand"
                          << ": _uri=" << uri() << ": "
                          << "bad arguments: reply=NULL or replyMaxSize <= 0";
        return kResultFailed;
    }
    std::vector<uint8_t> frame;
    try {
        // Room for ESC and CR is included, so the inserts below need no allocation and cannot
        // throw outside this try.
        frame.reserve(static_cast<size_t>(cmdLen) + 2);
    } catch (const std::bad_alloc&) {
        KYVLOG(kLogError) << "sendCommand"
                          << ": _uri=" << uri() << ": "
                          << "error allocating " << (cmdLen + 3) << " bytes";
        return kResultFailed;
    }
    std::memset(reply, 0, static_cast<size_t>(replyMax));
    frame.push_back(kEsc);
    frame.insert(frame.end(), cmd, cmd + cmdLen);
    frame.push_back(kCr);
    const int frameLength = static_cast<int>(frame.size());
    const int written = write(frame.data(), frameLength, timeout);
    if (written != frameLength) {
        // A short count must not reach the caller as it is, since it would read as a reply length.
        return written < 0 ? written : kResultFailed;
    }
    sleepMs(kReplyPauseMs);
    const int got = read(replyBuffer_, kReplyBufferSize, timeout);
    if (got < 0) {
        return got;
    }
    // The text ends at its zero byte or at the bytes read; the copy keeps a terminating zero.
    size_t length = textLength(replyBuffer_, static_cast<size_t>(got));
    // Longer text is cut without an error: with replyMax 48, at most 47 characters are copied and
    // 47 is returned.
    if (length > static_cast<size_t>(replyMax - 1)) {
        length = static_cast<size_t>(replyMax - 1);
    }
    std::memcpy(reply, replyBuffer_, length);
    reply[length] = 0;
    return static_cast<int>(length);
}

int KyvConnectionIo::sendCommand(const std::string& text, char* reply, int replyMax, int timeout) {
    return sendCommand(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()), reply, replyMax,
                       timeout);
}

int KyvConnectionIo::sessionCommand(int session, char* reply, int replyMax) {
    char command[32];
    std::snprintf(command, sizeof command, kSessionFormat, session, kSessionArgument);
    return sendCommand(command, reply, replyMax, kDefaultTimeoutMs);
}

// Makes one attempt and does not wait. kResultBusy covers both a printer that is not free and a
// refused command; force skips only the test for a free printer.
int KyvConnectionIo::reserve(uint16_t sessionId, bool force) {
    if (!sessionsEnabled()) {
        return 9;
    }
    if (!readStatus(kDefaultTimeoutMs)) {
        return kResultFailed;
    }
    const uint16_t wanted = sessionId == 0 ? randomSession() : sessionId;
    if (status_.isFree() || force) {
        // Writes check the printer's session against ours: take the one it holds for the Psid command.
        session_ = status_.sessionId;
        char reply[kSessionReplySize];
        if (sessionCommand(wanted, reply, sizeof reply) > 0 && std::strcmp(reply, kReplyOk) == 0) {
            // The status kept from before may still show the former session. Setting session_ from
            // that would make a later write, once the status is refreshed, fail with
            // kResultOtherSession.
            readStatus(kDefaultTimeoutMs);
            session_ = status_.sessionId;
            return session_;
        }
        // Refused: the printer keeps whatever it held, this transport holds nothing.
        session_ = 0;
    }
    return kResultBusy;
}

// Decides on a status read afresh. A printer that is already free counts as released without a
// command, and one held by another session is left alone unless forced. Once the status has been
// asked for, this transport forgets its session whatever the outcome.
bool KyvConnectionIo::release(bool force) {
    if (!sessionsEnabled()) {
        return true;
    }
    if (!force && session_ == 0) {
        return false;
    }
    bool result = false;
    if (!readStatus(kDefaultTimeoutMs)) {
        result = false;
    } else if (status_.isFree()) {
        result = true;
    } else if (force || status_.sessionId == session_) {
        // A forced release may have to free a session other than ours, which write would refuse,
        // so the session check is off for this one command and on again after either outcome.
        if (force) {
            setSessionsEnabled(false);
        }
        char reply[kSessionReplySize];
        if (sessionCommand(0, reply, sizeof reply) > 0 && std::strcmp(reply, kReplyOk) == 0) {
            readStatus(kDefaultTimeoutMs);
            result = true;
        }
        if (force) {
            setSessionsEnabled(true);
        }
    }
    session_ = 0;
    return result;
}

bool KyvConnectionIo::statusIsFresh() const {
    // The limit is exclusive: a status 249 ms old is fresh, one of 250 ms is not.
    return statusTime_ != 0 && nowMs() - statusTime_ < static_cast<uint64_t>(kStatusFreshMs);
}

void KyvConnectionIo::markStatusTime() {
    statusTime_ = nowMs();
    // A clock reading of 0 would pass for no status at all, so it is stored as 1.
    if (statusTime_ == 0) {
        statusTime_ = 1;
    }
}

int KyvConnectionIo::setStatusFromReply(const uint8_t* buffer, int size) {
    if (buffer == nullptr || size <= 0) {
        return kResultFailed;
    }
    const size_t length = textLength(buffer, static_cast<size_t>(size));
    // Nothing follows the text's zero, so the kept status and its time stay untouched; evaluate
    // turns the cleared flag into kLinkNoFrame.
    if (length + 1 >= static_cast<size_t>(size)) {
        statusInReplies_ = false;
        return 0;
    }
    // The range test comes first so that the unsigned subtraction cannot wrap. A 26-byte reply
    // starting with "OK" has its zero at index 2 and its frame from index 5, which leaves 21
    // bytes, the least setData accepts.
    if (length + 3 >= static_cast<size_t>(size) ||
        !status_.setData(buffer + length + 3, static_cast<size_t>(size) - length - 3)) {
        return kResultFailed;
    }
    markStatusTime();
    statusInReplies_ = true;
    return 0;
}

bool KyvConnectionIo::setStatusFromText(const char* statusText, const char* sessionText) {
    markStatusTime();
    return status_.setDataFromText(statusText, sessionText, legacyStatus());
}

// True tells only that bytes arrived; the status words change when the transport passes them to
// setStatusFromReply.
bool KyvConnectionIo::readStatus(int timeout) {
    KYVLOG(kLogDebug) << "readStatus"
                      << ": _uri=" << uri() << ": "
                      << "refreshing status";
    return internalRead(replyBuffer_, kReplyBufferSize, timeout) > 0;
}

bool KyvConnectionIo::evaluate(int* severity, int* state, int timeout) {
    if (readStatus(timeout)) {
        status_.setLinkFlags(kLinkOffline, false);
        status_.setLinkFlags(kLinkRead, true);
        status_.setLinkFlags(kLinkNoFrame, !statusInReplies_);
    } else {
        status_.setLinkFlags(kLinkOffline, true);
    }
    // The link flags have to be set before update, which copies them and runs the evaluators at
    // once. After a failed read the words are still those of the last status, and the offline flag
    // marks the difference.
    KyvDeviceState deviceState;
    deviceState.update(status_);
    if (severity != nullptr) {
        *severity = deviceState.severity();
    }
    if (state != nullptr) {
        *state = deviceState.state();
    }
    return true;
}

bool KyvConnectionIo::isReserved() const {
    return !sessionsEnabled() || session_ > 0;
}

int KyvConnectionIo::internalRead(uint8_t*, int, int) {
    return kResultFailed;
}

int KyvConnectionIo::internalWrite(const uint8_t*, int, int) {
    return kResultFailed;
}

} // namespace kyvio
