/*
 * Reaches the printer through calls to KyvService rather than a link of its own. write() makes
 * sure a status is at hand, compares its session with the transport's, sends the command and
 * appends the answer to pendingReply_, which read() hands over and empties. reserve() and
 * release() change the session number and mark the status stale, so the next write() asks for it
 * again.
 */
#include "private/KyvSrvConnectionIo.h"

#include "DeviceTables.h"
#include "KyvService.h"
#include "Logging.h"
#include "../../../KyvCore/src/Text.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace kyvio {

namespace {

using kyvern::KyvService;

constexpr size_t kSchemeLength = 9; // "kyvern://"

} // namespace

KyvSrvConnectionIo::KyvSrvConnectionIo(const std::string& uri)
    : KyvConnectionIo(uri), name_(uri.size() > kSchemeLength ? uri.substr(kSchemeLength) : std::string()) {
    KYVLOG_HELPER(kLogDebug).log("new KyvSrvConnectionIo(%s) name=%s", uri, name_);
}

KyvSrvConnectionIo::~KyvSrvConnectionIo() = default;

std::u16string KyvSrvConnectionIo::name() const {
    return kyvcore::toWide(name_);
}

int KyvSrvConnectionIo::read(uint8_t* buffer, int maxSize, int timeout) {
    (void)timeout; // the answer came with its command
    // A maxSize of 1 is valid: it yields just the closing zero and returns 0.
    if (buffer == nullptr || maxSize < 1) {
        return kResultFailed;
    }
    // One byte is kept back for the zero: with 10 bytes waiting and maxSize 8, 7 are copied,
    // buffer[7] is 0 and 7 is returned.
    const size_t copied = pendingReply_.size() < static_cast<size_t>(maxSize - 1) ? pendingReply_.size()
                                                                                  : static_cast<size_t>(maxSize - 1);
    std::memcpy(buffer, pendingReply_.data(), copied);
    buffer[copied] = 0;
    // Clears everything, so a part that did not fit is dropped and not kept for the next read.
    pendingReply_.clear();
    return static_cast<int>(copied);
}

int KyvSrvConnectionIo::write(const uint8_t* data, int size, int timeout) {
    if (size < 0 || (data == nullptr && size > 0)) {
        return kResultFailed;
    }
    const std::string command = "base64:" + kyvcore::base64Encode(data, static_cast<size_t>(size));
    // The status read and the command share the command's time-out: the call ends within it.
    using Clock = std::chrono::steady_clock;
    const int budget = timeout > 0 ? timeout : kDefaultTimeoutMs;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(budget);
    if (!statusIsFresh()) {
        readStatus(budget);
    }
    // The printer is held under another session, so the command is not sent; the separate result
    // lets the caller tell this from a failure.
    if (status().sessionId != session()) {
        return kResultOtherSession;
    }
    // What the status read left of the budget: 5000 ms less 1200 spent gives 3800 for the command.
    const int left =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    if (left <= 0) {
        return kResultFailed;
    }
    std::string answer;
    // The letters give the type of each argument in order. The "timeout" argument carries the
    // caller's own value, while left limits the call itself.
    if (KyvService::instance().callText(
            &answer, "CMD.SendCommand", "ssdd",
            {{"device", name_}, {"command", command}, {"timeout", timeout}, {"session", session()}}, left) != 0) {
        return kResultFailed;
    }
    // Appended, not assigned, so several writes before one read keep all their answers.
    pendingReply_ += answer;
    return size;
}

int KyvSrvConnectionIo::reserve(uint16_t sessionId, bool force) {
    (void)force;
    std::string answer;
    if (KyvService::instance().callText(&answer, "CMD.Reserve", "sd",
                                        {{"device", name_}, {"session", static_cast<int32_t>(sessionId)}}) != 0) {
        return kResultFailed;
    }
    // strtol sets errno on overflow but never clears it, so an old ERANGE would look like a new
    // one.
    errno = 0;
    char* end = nullptr;
    const long number = std::strtol(answer.c_str(), &end, 10);
    // Rejects an answer that doesn't start with a number, and one beyond int, which a 64-bit long
    // could hold.
    if (end == answer.c_str() || errno == ERANGE || number < INT_MIN || number > INT_MAX) {
        return kResultFailed;
    }
    // The session comes from the service's answer, which need not equal the sessionId asked for.
    setSession(static_cast<int>(number));
    staleStatus(); // the status read before names the printer's earlier holder
    return static_cast<int>(number);
}

bool KyvSrvConnectionIo::release(bool force) {
    std::string answer;
    // force chooses the command, but both must answer exactly "OK". Otherwise the session and the
    // kept status stay as they were.
    const bool released = KyvService::instance().callText(&answer, force ? "CMD.ResetCom" : "CMD.Release", "sd",
                                                          {{"device", name_}, {"session", session()}}) == 0 &&
                          answer == "OK";
    if (released) {
        // The printer is free again: commands outside a session go with session 0, as the printer reports it.
        setSession(0);
        staleStatus();
    }
    return released;
}

bool KyvSrvConnectionIo::readStatus(int timeout) {
    KYVLOG(kLogDebug) << "readStatus: refreshing status";
    std::string answer;
    if (KyvService::instance().callText(&answer, "CMD.GetStatus", "s", {{"device", name_}}, timeout) != 0) {
        return false;
    }
    // Splits at the first colon: "ABC:12" gives status "ABC" and session "12". Without a colon the
    // whole answer serves as both.
    const size_t colon = answer.find(':');
    const std::string statusText = colon == std::string::npos ? answer : answer.substr(0, colon);
    const std::string sessionText = colon == std::string::npos ? answer : answer.substr(colon + 1);
    return setStatusFromText(statusText.c_str(), sessionText.c_str());
}

bool KyvSrvConnectionIo::evaluate(int* severity, int* state, int timeout) {
    std::string answer;
    *severity = 0;
    *state = 0;
    if (KyvService::instance().callText(&answer, "SUPERVISION.GetState", "s", {{"device", name_}}, timeout) != 0) {
        return false;
    }
    const size_t comma = answer.find(',');
    // Exactly one comma is required: "a,b" is taken, "a" and "a,b,c" are refused, with both
    // outputs left at 0.
    if (comma == std::string::npos || answer.find(',', comma + 1) != std::string::npos) {
        return false;
    }
    *severity = severityFromName(answer.substr(0, comma));
    *state = stateFromName(answer.substr(comma + 1));
    return true;
}

// read() and write() are overridden above and do not pass through these two, which therefore just
// fail.
int KyvSrvConnectionIo::internalRead(uint8_t*, int, int) {
    return kResultFailed;
}

int KyvSrvConnectionIo::internalWrite(const uint8_t*, int, int) {
    return kResultFailed;
}

} // namespace kyvio
