/*
 * Turns method calls into one-line JSON requests over a Unix stream socket, and the one-line
 * answers into results. The operations build their request text by hand and pass it to Request,
 * which leaves the transfer to Call and then looks at the answer's "ok" member. Call collects
 * bytes in buffer_ until a line end. When a transfer fails, the socket is closed but socketPath_
 * is kept, so the next Call opens a new connection; Disconnect forgets the path too.
 */
#include "emulator/EmulatorControl.h"

#include <Poco/Dynamic/Var.h>
#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <Poco/JSON/Stringifier.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace kyvemu {

namespace {

// The result carries its own quotation marks, so callers put it straight after the colon.
std::string Quote(const std::string& text) {
    std::ostringstream out;
    Poco::JSON::Stringifier::formatString(text, out);
    return out.str();
}

// A character that is no hex digit counts as 0 and raises no error.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return 0;
}

// Takes two digits a byte, the high one first: "1b" gives 1 * 16 + 11 = 27. A single digit left at
// the end is ignored, and empty text gives no bytes.
std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(HexValue(hex[i]) * 16 + HexValue(hex[i + 1])));
    }
    return bytes;
}

// Throws a Poco::Exception when the text is not JSON or its outermost value is not an object;
// Request, Journal and State turn that into lastError_.
Poco::JSON::Object::Ptr ParseObject(const std::string& text) {
    Poco::JSON::Parser parser;
    return parser.parse(text).extract<Poco::JSON::Object::Ptr>();
}

// How often WaitForJournal reads the journal again.
constexpr auto kJournalPollStep = std::chrono::milliseconds(10);
// How long a journal read waits for the first piece of its answer at least. The emulator writes the whole
// answer before it sends any of it: for a journal that holds whole job streams (twice their size as hex, some
// 24 MB of text for a 12 MB job) that takes a second or two, and some twenty seconds on a heavily loaded
// machine, where a plain request takes milliseconds.
constexpr int kJournalAnswerMs = 120000;

// The request as an error names it: its text, shortened.
std::string RequestForError(const std::string& requestJson) {
    constexpr size_t kShown = 80;
    return requestJson.size() <= kShown ? requestJson : requestJson.substr(0, kShown) + "...";
}

} // namespace

// A name that is not in the list gives false, just like a flag that is off.
bool EmulatorState::Flag(const std::string& name) const {
    for (const auto& flag : flags) {
        if (flag.first == name) {
            return flag.second;
        }
    }
    return false;
}

EmulatorControl::EmulatorControl() = default;

EmulatorControl::~EmulatorControl() {
    Disconnect();
}

// The path and time-out are stored before the attempt, so after a failed Connect the next request
// tries the same socket again.
bool EmulatorControl::Connect(const std::string& socketPath, int timeoutMs) {
    Disconnect();
    socketPath_ = socketPath;
    timeoutMs_ = timeoutMs;
    return Open();
}

// Expects that no connection is open, since fd_ is simply overwritten: Connect disconnects first,
// and Call comes here only with fd_ below 0. A failure leaves fd_ as it was.
bool EmulatorControl::Open() {
    sockaddr_un address{};
    // The path's terminating zero has to fit as well: with the 108 bytes of Linux, 107 characters
    // are the most.
    if (socketPath_.size() >= sizeof(address.sun_path)) {
        connectErrno_ = ENAMETOOLONG;
        lastError_ = "control socket path too long: " + socketPath_;
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath_.c_str(), socketPath_.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        lastError_ = std::string("cannot create a socket: ") + std::strerror(errno);
        return false;
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        // Kept at once, because the calls that follow may change errno.
        connectErrno_ = errno;
        lastError_ = "cannot connect to " + socketPath_ + ": " + std::strerror(connectErrno_);
        ::close(fd);
        return false;
    }
    connectErrno_ = 0;
    fd_ = fd;
    buffer_.clear();
    return true;
}

// Clearing the path is what makes Call refuse with "not connected" instead of connecting again.
void EmulatorControl::Disconnect() {
    Drop();
    socketPath_.clear();
    dropReason_.clear();
}

// Part of an answer left in buffer_ goes with the socket, or it would become the head of the next
// answer. The overload with a count is something else: a request to the emulator.
void EmulatorControl::Drop() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    buffer_.clear();
}

// The reason is kept twice because Open overwrites lastError_ when connecting again fails, while
// dropReason_ still names the first cause.
void EmulatorControl::Fail(const std::string& why) {
    lastError_ = why;
    dropReason_ = why;
    Drop();
}

// A line end closes both request and answer, so requestJson must not contain one itself. Whenever
// this returns false, no connection is left open.
bool EmulatorControl::Call(const std::string& requestJson, std::string* answerJson, int firstAnswerMs) {
    if (fd_ < 0) {
        if (socketPath_.empty()) {
            lastError_ = "not connected";
            return false;
        }
        // The connection ended with an earlier request: this one goes on a new connection.
        if (!Open()) {
            // Open has already put its own reason into lastError_; the earlier one is added behind
            // it.
            lastError_ += " (connecting again after: " + dropReason_ + ")";
            return false;
        }
    }
    std::string line = requestJson + "\n";
    size_t sent = 0;
    while (sent < line.size()) {
        // send may take only part of the line, so the loop goes on from what was sent. Without
        // MSG_NOSIGNAL, writing to a connection the emulator has closed would raise SIGPIPE, which
        // by default ends the whole process.
        ssize_t n = ::send(fd_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // Part of the request may have gone.
            Fail(std::string("control send failed: ") + std::strerror(errno) + " for " + RequestForError(requestJson));
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    // With a time-out of 5000, a journal read's 120000 wins and a plain request's 0 leaves 5000.
    int waitMs = std::max(timeoutMs_, firstAnswerMs);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    size_t searched = 0; // the answer's end is looked for only in what came since the last look
    size_t end;
    while ((end = buffer_.find('\n', searched)) == std::string::npos) {
        searched = buffer_.size();
        // Worked out anew on each round from a fixed deadline, so interrupted polls do not
        // lengthen the wait.
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (left <= 0) {
            // Its answer may still come: the connection is out of step, and the next request takes a new one.
            Fail("no answer from the emulator within " + std::to_string(waitMs) + " ms to " +
                 RequestForError(requestJson));
            return false;
        }
        pollfd p{fd_, POLLIN, 0};
        int ready = ::poll(&p, 1, left);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // A poll that ran out of time is not reported here: the next round finds nothing left and
        // fails there.
        if (ready <= 0) {
            continue;
        }
        char chunk[65536];
        ssize_t n = ::recv(fd_, chunk, sizeof(chunk), 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // 0 means the other end closed the connection. An answer without its line end is dropped,
        // however much of it came.
        if (n <= 0) {
            Fail("the emulator closed the control connection before it answered " + RequestForError(requestJson));
            return false;
        }
        buffer_.append(chunk, static_cast<size_t>(n));
        // The answer is coming: each further piece is waited for as long as a plain request's answer.
        waitMs = timeoutMs_;
        // The limit is on the gap between pieces, not on the whole answer: at 5000 ms, pieces that
        // come 4 seconds apart may go on for a minute.
        deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    }
    *answerJson = buffer_.substr(0, end);
    // The line end goes too; bytes behind it stay for the next call.
    buffer_.erase(0, end + 1);
    return true;
}

// 0 adds no longer first wait, so the connection's time-out holds.
bool EmulatorControl::Request(const std::string& requestJson, std::string* answerJson) {
    return Request(requestJson, answerJson, 0);
}

// Tells two kinds of failure apart: a transfer that failed has closed the connection, while a
// refusal or an unreadable answer leaves it open, since a whole line was taken and the next answer
// starts cleanly.
bool EmulatorControl::Request(const std::string& requestJson, std::string* answerJson, int firstAnswerMs) {
    std::string answer;
    if (!Call(requestJson, &answer, firstAnswerMs)) {
        return false;
    }
    // Handed over before it is checked, so the caller also gets the text of a refusal.
    if (answerJson != nullptr) {
        *answerJson = answer;
    }
    try {
        Poco::JSON::Object::Ptr object = ParseObject(answer);
        // An answer without "ok" counts as refused.
        if (!object->optValue<bool>("ok", false)) {
            lastError_ = object->optValue<std::string>("error", "request refused");
            return false;
        }
    } catch (const Poco::Exception& e) {
        lastError_ = "bad answer from the emulator: " + e.displayText();
        return false;
    }
    return true;
}

bool EmulatorControl::Ping() {
    return Request("{\"op\":\"ping\"}", nullptr);
}

bool EmulatorControl::SetFlag(const std::string& name, bool on) {
    return Request("{\"op\":\"set_flag\",\"name\":" + Quote(name) + ",\"on\":" + (on ? "true" : "false") + "}",
                   nullptr);
}

// The flags go as members of one object, such as {"a":true,"b":false}; an empty list sends an
// empty object.
bool EmulatorControl::SetFlags(const std::vector<std::pair<std::string, bool>>& flags) {
    std::string request = "{\"op\":\"set_flags\",\"flags\":{";
    for (size_t i = 0; i < flags.size(); ++i) {
        request += (i == 0 ? "" : ",") + Quote(flags[i].first) + ":" + (flags[i].second ? "true" : "false");
    }
    return Request(request + "}}", nullptr);
}

// Writes two digits a byte, high half first, the order FromHex reads: 0x2f becomes "2f", and the
// 32 bytes make 64 digits.
bool EmulatorControl::SetRawStatus(const std::array<uint8_t, 32>& raw) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t b : raw) {
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 0x0F]);
    }
    return Request("{\"op\":\"set_raw_status\",\"hex\":\"" + hex + "\"}", nullptr);
}

// The index is passed on unchecked. The value is written as a decimal number and not as a
// character, because to_string takes the byte as an int.
bool EmulatorControl::SetRawByte(int index, uint8_t value) {
    return Request("{\"op\":\"set_raw_byte\",\"index\":" + std::to_string(index) +
                       ",\"value\":" + std::to_string(value) + "}",
                   nullptr);
}

bool EmulatorControl::SetWord(const std::string& word, uint32_t value) {
    return Request("{\"op\":\"set_word\",\"word\":" + Quote(word) + ",\"value\":" + std::to_string(value) + "}",
                   nullptr);
}

bool EmulatorControl::SetExtensions(const std::vector<uint32_t>& words) {
    std::string list;
    for (uint32_t word : words) {
        // An empty list marks the first word, which works because a number's text is never empty:
        // 1 and 2 give "1,2".
        list += (list.empty() ? "" : ",") + std::to_string(word);
    }
    return Request("{\"op\":\"set_extensions\",\"words\":[" + list + "]}", nullptr);
}

bool EmulatorControl::SetSession(int session) {
    return Request("{\"op\":\"set_session\",\"session\":" + std::to_string(session) + "}", nullptr);
}

bool EmulatorControl::SetReply(const std::string& command, const std::string& reply) {
    return Request("{\"op\":\"set_reply\",\"command\":" + Quote(command) + ",\"reply\":" + Quote(reply) + "}", nullptr);
}

bool EmulatorControl::ClearReply(const std::string& command) {
    return Request("{\"op\":\"clear_reply\",\"command\":" + Quote(command) + "}", nullptr);
}

bool EmulatorControl::SetSilent(const std::string& command, bool on) {
    return Request("{\"op\":\"set_silent\",\"command\":" + Quote(command) + ",\"on\":" + (on ? "true" : "false") + "}",
                   nullptr);
}

// Shares the operation "set_delay" with DelayCommand; only the "command" member tells the two
// requests apart.
bool EmulatorControl::Delay(int delayMs) {
    return Request("{\"op\":\"set_delay\",\"ms\":" + std::to_string(delayMs) + "}", nullptr);
}

bool EmulatorControl::DelayCommand(const std::string& command, int delayMs) {
    return Request("{\"op\":\"set_delay\",\"command\":" + Quote(command) + ",\"ms\":" + std::to_string(delayMs) + "}",
                   nullptr);
}

// The count goes out as it is, so -1 reaches the emulator as -1.
bool EmulatorControl::Drop(int count) {
    return Request("{\"op\":\"drop\",\"count\":" + std::to_string(count) + "}", nullptr);
}

bool EmulatorControl::Garbage(const std::string& kind, int count) {
    return Request("{\"op\":\"garbage\",\"kind\":" + Quote(kind) + ",\"count\":" + std::to_string(count) + "}",
                   nullptr);
}

bool EmulatorControl::SetFrames(bool on) {
    // The explicit std::string is needed here: without it the first + would have two character
    // pointers, which cannot be added.
    return Request(std::string("{\"op\":\"set_frames\",\"on\":") + (on ? "true" : "false") + "}", nullptr);
}

bool EmulatorControl::SetPower(bool on) {
    return Request(std::string("{\"op\":\"set_power\",\"on\":") + (on ? "true" : "false") + "}", nullptr);
}

// Each narrower choice adds a member to the one before: kNow sends neither, kJob sends "in_job",
// and kJobLink sends "in_job" and "job_link_only".
bool EmulatorControl::SetStall(bool on, StallAt at) {
    std::string request = std::string("{\"op\":\"set_stall\",\"on\":") + (on ? "true" : "false");
    if (at != StallAt::kNow) {
        request += ",\"in_job\":true";
    }
    if (at == StallAt::kJobLink) {
        request += ",\"job_link_only\":true";
    }
    return Request(request + "}", nullptr);
}

bool EmulatorControl::SetMechanicalError(const std::string& code) {
    return Request("{\"op\":\"set_mechanical_error\",\"code\":" + Quote(code) + "}", nullptr);
}

bool EmulatorControl::SetDiscoveryAnswer(const std::string& mode, int lateMs) {
    return Request("{\"op\":\"set_discovery_answer\",\"mode\":" + Quote(mode) + ",\"ms\":" + std::to_string(lateMs) +
                       "}",
                   nullptr);
}

bool EmulatorControl::SetJobDataFollowsJobs(bool on) {
    return Request(std::string("{\"op\":\"job_data_follows_jobs\",\"on\":") + (on ? "true" : "false") + "}", nullptr);
}

bool EmulatorControl::CloseLinks(int* closed) {
    std::string answer;
    // The answer's text is kept because the number of closed links is in it.
    if (!Request("{\"op\":\"close_links\"}", &answer)) {
        return false;
    }
    if (closed != nullptr) {
        *closed = ParseObject(answer)->getValue<int>("closed");
    }
    return true;
}

// Passing the *next of one call as fromSeq of the following one reads on without gaps or repeats.
// The request allows the long first wait of kJournalAnswerMs, as the answer may be very large.
bool EmulatorControl::Journal(std::vector<EmulatorJournalEntry>* entries, uint64_t fromSeq, uint64_t* next,
                              bool withBytes) {
    std::string answer;
    if (!Request("{\"op\":\"journal\",\"from\":" + std::to_string(fromSeq) + (withBytes ? "" : ",\"bytes\":false") +
                     "}",
                 &answer, kJournalAnswerMs)) {
        return false;
    }
    try {
        Poco::JSON::Object::Ptr object = ParseObject(answer);
        Poco::JSON::Array::Ptr list = object->getArray("entries");
        // Cleared only once an answer has been parsed: a failed request leaves the caller's old
        // entries, while a bad entry further on leaves those read before it.
        entries->clear();
        for (unsigned i = 0; i < list->size(); ++i) {
            Poco::JSON::Object::Ptr e = list->getObject(i);
            EmulatorJournalEntry entry;
            // getValue throws when a member is missing, so each one read here must be in the
            // entry, "bytes" too when the bytes were not asked for.
            entry.seq = e->getValue<uint64_t>("seq");
            entry.timeUs = e->getValue<int64_t>("time_us");
            entry.link = e->getValue<int>("link");
            entry.kind = e->getValue<std::string>("kind");
            entry.bytes = FromHex(e->getValue<std::string>("bytes"));
            entry.text = e->getValue<std::string>("text");
            entry.answered = e->getValue<bool>("answered");
            entry.reply = e->getValue<std::string>("reply");
            entry.note = e->getValue<std::string>("note");
            entry.dataLength = e->getValue<uint64_t>("data_length");
            entry.complete = e->getValue<bool>("complete");
            Poco::JSON::Array::Ptr tags = e->getArray("tags");
            for (unsigned t = 0; t < tags->size(); ++t) {
                entry.tags.push_back(tags->getElement<std::string>(t));
            }
            entries->push_back(std::move(entry));
        }
        if (next != nullptr) {
            *next = object->getValue<uint64_t>("next");
        }
    } catch (const Poco::Exception& e) {
        lastError_ = "bad journal answer: " + e.displayText();
        return false;
    }
    return true;
}

bool EmulatorControl::ClearJournal() {
    return Request("{\"op\":\"clear_journal\"}", nullptr);
}

// Fills *state member by member, so after a bad answer it may be partly new. Members read with
// optValue may be missing and then get the default given; the others must be there.
bool EmulatorControl::State(EmulatorState* state) {
    std::string answer;
    if (!Request("{\"op\":\"state\"}", &answer)) {
        return false;
    }
    try {
        Poco::JSON::Object::Ptr object = ParseObject(answer);
        std::string raw = FromHex(object->getValue<std::string>("raw"));
        // Stops at the shorter of the two: a short "raw" leaves the remaining bytes as the caller
        // had them, and extra bytes are ignored.
        for (size_t i = 0; i < state->raw.size() && i < raw.size(); ++i) {
            state->raw[i] = static_cast<uint8_t>(raw[i]);
        }
        state->session = object->getValue<int>("session");
        state->extCount = object->getValue<int>("ext_count");
        state->links = object->getValue<int>("links");
        state->firmwareDownloads = object->getValue<uint64_t>("firmware_downloads");
        state->powered = object->optValue<bool>("powered", true);
        state->address = object->optValue<std::string>("address", "");
        state->mechanicalErrorCode = object->optValue<std::string>("mechanical_error_code", "");
        // Without this, a state object used again would collect the flags of each call.
        state->flags.clear();
        Poco::JSON::Object::Ptr flags = object->getObject("flags");
        for (const auto& name : flags->getNames()) {
            state->flags.emplace_back(name, flags->getValue<bool>(name));
        }
    } catch (const Poco::Exception& e) {
        lastError_ = "bad state answer: " + e.displayText();
        return false;
    }
    return true;
}

// True says that the request was accepted; the end of the process is not waited for here.
bool EmulatorControl::Quit() {
    return Request("{\"op\":\"quit\"}", nullptr);
}

// The predicate gets all entries from fromSeq on each round, not just the new ones, so it can look
// for a sequence of them. A failed read ends the wait at once with Journal's error.
bool EmulatorControl::WaitForJournal(const std::function<bool(const std::vector<EmulatorJournalEntry>&)>& predicate,
                                     int timeoutMs, std::vector<EmulatorJournalEntry>* entries, uint64_t fromSeq) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<EmulatorJournalEntry> local;
    std::vector<EmulatorJournalEntry>* out = entries != nullptr ? entries : &local;
    while (true) {
        if (!Journal(out, fromSeq)) {
            return false;
        }
        if (predicate(*out)) {
            return true;
        }
        // Looked at only after a read and its predicate, so even a timeoutMs of 0 gets one full
        // look.
        if (std::chrono::steady_clock::now() >= deadline) {
            lastError_ = "the journal did not show what was awaited within " + std::to_string(timeoutMs) + " ms";
            return false;
        }
        std::this_thread::sleep_for(kJournalPollStep);
    }
}

} // namespace kyvemu
