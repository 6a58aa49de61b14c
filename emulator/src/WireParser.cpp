/*
 * Turns the bytes of one link into WireEvents with a state machine that keeps its place between
 * calls, so a read may end at any byte. Feed passes bytes to the handler of the current state, or
 * takes counted runs whole, and the handlers move state_ on. At top level a held Psync command is
 * older than any garbage gathered, so it is flushed first to keep events in stream order. Inside a
 * job, commands are reported as they end and the job itself last, with all their bytes in its raw.
 * Finish must follow the last Feed, or held bytes stay unreported.
 */
#include "WireParser.h"

#include <algorithm>

namespace kyvemu {

namespace {

constexpr char kEsc = 0x1B;
constexpr char kCr = 0x0D;
// Built by count, because a literal holding just a zero byte would be read as an empty string.
const std::string kZero(1, '\0');
const std::string kDotZero = std::string(".") + kZero;
const char kSyncPrefix[] = "Psync";
// Compared with its brackets, since TopTagByte keeps them in text_; JobTagByte collects tags bare,
// so the names below have none.
const char kJobStartTag[] = "<HEADER>";
const char kJobEndTag[] = "END";
const char kDocumentTag[] = "DOC";
const char kDocumentEndTag[] = "/DOC";
const char kSizeAttribute[] = "Size=";

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// The payload size a tag announces ("BINARY Size=123"); false when it announces none.
bool AnnouncedSize(const std::string& tag, size_t limit, size_t* size) {
    // For "BINARY Size=123" the attribute is found at 7 and the digits start at 12, giving 1, 12,
    // 123. Without a digit after "Size=" the result is false.
    size_t at = tag.find(kSizeAttribute);
    if (at == std::string::npos) {
        return false;
    }
    at += std::char_traits<char>::length(kSizeAttribute);
    size_t value = 0;
    bool any = false;
    while (at < tag.size() && tag[at] >= '0' && tag[at] <= '9') {
        value = value * 10 + static_cast<size_t>(tag[at] - '0');
        // Clamping at every digit keeps the next multiplication from overflowing however long the
        // number is, as long as ten times the limit fits in size_t.
        if (value > limit) {
            value = limit;
        }
        any = true;
        ++at;
    }
    *size = value;
    return any;
}

} // namespace

// An empty matcher is allowed: each ';' is then ordinary command text and no data block is
// recognised.
WireParser::WireParser(DataHeaderMatcher matcher) : matcher_(std::move(matcher)) {}

// Counted states take what this piece holds: 12 announced bytes arriving as 5 and 7 leave
// remaining_ at 7, then 0. The other states take one byte per turn, because that byte may change
// the state.
void WireParser::Feed(const char* data, size_t size, std::vector<WireEvent>* events) {
    size_t i = 0;
    while (i < size) {
        switch (state_) {
        case State::kData: {
            size_t n = std::min(remaining_, size - i);
            block_.payload.append(data + i, n);
            block_.raw.append(data + i, n);
            remaining_ -= n;
            i += n;
            if (remaining_ == 0) {
                remaining_ = trailerLength_;
                state_ = trailerLength_ > 0 ? State::kDataTrailer : State::kDataEnd;
            }
            break;
        }
        case State::kDataTrailer: {
            size_t n = std::min(remaining_, size - i);
            block_.trailer.append(data + i, n);
            block_.raw.append(data + i, n);
            remaining_ -= n;
            i += n;
            if (remaining_ == 0) {
                state_ = State::kDataEnd;
            }
            break;
        }
        case State::kJobPayload: {
            size_t n = std::min(remaining_, size - i);
            // Counted down before AppendJob, which may end the job and reset the state.
            remaining_ -= n;
            AppendJob(std::string(data + i, n), events);
            i += n;
            // A job that outgrew its limit in AppendJob is already idle here and must not be put
            // back into kJob.
            if (remaining_ == 0 && state_ == State::kJobPayload) {
                state_ = State::kJob;
            }
            break;
        }
        case State::kIdle:
            IdleByte(data[i++], events);
            break;
        case State::kCommand:
            CommandByte(data[i++], events);
            break;
        case State::kTopTag:
            TopTagByte(data[i++], events);
            break;
        case State::kDataEnd:
            DataEndByte(data[i++], events);
            break;
        case State::kJob:
            JobByte(data[i++], events);
            break;
        case State::kJobCommand:
            JobCommandByte(data[i++], events);
            break;
        case State::kJobTag:
            JobTagByte(data[i++], events);
            break;
        }
    }
}

// Leaves the parser idle with nothing held, so it could be fed again from a fresh start.
void WireParser::Finish(std::vector<WireEvent>* events) {
    switch (state_) {
    case State::kCommand:
        FlushPendingSync(events);
        AddGarbage(std::string(1, kEsc) + text_, events);
        break;
    case State::kTopTag:
        FlushPendingSync(events);
        AddGarbage(text_, events);
        break;
    case State::kData:
    case State::kDataTrailer:
    case State::kDataEnd:
        EmitDataBlock(false, events);
        break;
    case State::kJob:
    case State::kJobCommand:
    case State::kJobTag:
    case State::kJobPayload:
        EndJob(false, events);
        break;
    case State::kIdle:
        break;
    }
    FlushPendingSync(events);
    FlushGarbage(events);
    state_ = State::kIdle;
    swallow_.clear();
    text_.clear();
}

void WireParser::IdleByte(char c, std::vector<WireEvent>* events) {
    // Framing bytes are optional but ordered: with ".", zero expected, a zero alone is found at
    // index 1 and clears both, while a "." leaves the zero still accepted. The first byte that
    // does not fit ends the allowance and is parsed normally.
    if (!swallow_.empty()) {
        size_t at = swallow_.find(c);
        if (at != std::string::npos) {
            swallow_.erase(0, at + 1);
            return;
        }
        swallow_.clear();
    }
    if (c == kEsc) {
        StartCommand(events);
    } else if (c == '<') {
        // The held Psync command is not flushed yet, because this may be the "<HEADER>" that makes
        // it part of a job.
        text_.assign(1, c);
        state_ = State::kTopTag;
    } else {
        FlushPendingSync(events);
        AddGarbage(std::string(1, c), events);
    }
}

void WireParser::StartCommand(std::vector<WireEvent>* events) {
    FlushPendingSync(events);
    FlushGarbage(events);
    text_.clear();
    state_ = State::kCommand;
}

void WireParser::CommandByte(char c, std::vector<WireEvent>* events) {
    if (c == kCr) {
        WireEvent event;
        event.kind = WireEvent::Kind::kCommand;
        event.text = text_;
        event.raw = std::string(1, kEsc) + text_ + kCr;
        text_.clear();
        state_ = State::kIdle;
        swallow_ = kZero;
        if (StartsWith(event.text, kSyncPrefix)) {
            // Held back: if a job header follows, this command is the job's first.
            pendingSync_ = std::move(event);
            havePendingSync_ = true;
        } else {
            events->push_back(std::move(event));
        }
        return;
    }
    if (c == kEsc) {
        // A command cut short by the next one: what came so far is garbage.
        AddGarbage(std::string(1, kEsc) + text_, events);
        FlushGarbage(events);
        // state_ stays kCommand, since this ESC already opens the next command.
        text_.clear();
        return;
    }
    text_.push_back(c);
    // The matcher sees the text up to and including this ';', so a header such as "Df;12;" is
    // offered first as "Df;" and then whole.
    if (c == ';' && matcher_) {
        size_t length = 0;
        size_t trailer = 0;
        HeaderMatch match = matcher_(text_, &length, &trailer);
        if (match == HeaderMatch::kData) {
            block_ = WireEvent();
            block_.kind = WireEvent::Kind::kDataBlock;
            block_.text = text_;
            block_.raw = std::string(1, kEsc) + text_;
            text_.clear();
            trailerLength_ = trailer;
            // A count of zero goes straight to the trailer, or to the wait for the closing CR when
            // there is no trailer either.
            if (length > 0) {
                remaining_ = length;
                state_ = State::kData;
            } else {
                remaining_ = trailer;
                state_ = trailer > 0 ? State::kDataTrailer : State::kDataEnd;
            }
            return;
        }
        if (match == HeaderMatch::kRejected) {
            // Reported without waiting for a CR, so raw has none. The rest is parsed from idle and
            // becomes garbage until an ESC or a tag.
            WireEvent event;
            event.kind = WireEvent::Kind::kCommand;
            event.text = text_;
            event.raw = std::string(1, kEsc) + text_;
            events->push_back(std::move(event));
            text_.clear();
            state_ = State::kIdle;
            return;
        }
    }
    // The 4097th text byte trips this. With the ESC that makes 4098 bytes, of which AddGarbage
    // reports 4096 at once and keeps 2.
    if (text_.size() > kMaxCommandText) {
        AddGarbage(std::string(1, kEsc) + text_, events);
        text_.clear();
        state_ = State::kIdle;
    }
}

// Only the exact text "<HEADER>" opens a job. Any other tag, an overlong one or one cut by ESC is
// garbage, and the held Psync command is then released ahead of it as a plain command.
void WireParser::TopTagByte(char c, std::vector<WireEvent>* events) {
    if (c == kEsc) {
        FlushPendingSync(events);
        AddGarbage(text_, events);
        StartCommand(events);
        return;
    }
    text_.push_back(c);
    if (c == '>') {
        if (text_ == kJobStartTag) {
            FlushGarbage(events);
            job_ = WireEvent();
            job_.kind = WireEvent::Kind::kJob;
            jobEndSeen_ = false;
            documentTaken_ = false;
            state_ = State::kJob;
            // The held command opens the job's raw bytes and is reported as a job command instead
            // of a top-level one. Without one, the job starts at the tag itself.
            if (havePendingSync_) {
                job_.raw = pendingSync_.raw;
                WireEvent first;
                first.kind = WireEvent::Kind::kJobCommand;
                first.text = pendingSync_.text;
                first.raw = pendingSync_.raw;
                events->push_back(std::move(first));
                havePendingSync_ = false;
                pendingSync_ = WireEvent();
            }
            job_.tags.push_back(text_.substr(1, text_.size() - 2));
            // Copied because text_ is emptied before the bytes are appended.
            std::string tag = text_;
            text_.clear();
            AppendJob(tag, events);
        } else {
            FlushPendingSync(events);
            AddGarbage(text_, events);
            text_.clear();
            state_ = State::kIdle;
        }
        return;
    }
    if (text_.size() > kMaxTagText) {
        FlushPendingSync(events);
        AddGarbage(text_, events);
        text_.clear();
        state_ = State::kIdle;
    }
}

void WireParser::DataEndByte(char c, std::vector<WireEvent>* events) {
    if (c == kCr) {
        block_.raw.push_back(kCr);
        EmitDataBlock(true, events);
        swallow_ = kDotZero;
        return;
    }
    // The block must be closed first: this sets the state to idle, and the byte may then open a
    // command or tag of its own.
    EmitDataBlock(false, events);
    IdleByte(c, events);
}

void WireParser::EmitDataBlock(bool complete, std::vector<WireEvent>* events) {
    block_.complete = complete;
    events->push_back(std::move(block_));
    block_ = WireEvent();
    state_ = State::kIdle;
}

// After "<END>" a zero byte still belongs to the job, and an ESC opens the closing command.
void WireParser::JobByte(char c, std::vector<WireEvent>* events) {
    if (jobEndSeen_ && c != kEsc && c != '\0') {
        // "<END>" without its closing command: the job ends here, the byte belongs to what follows.
        EndJob(true, events);
        IdleByte(c, events);
        return;
    }
    if (c == kEsc) {
        text_.clear();
        state_ = State::kJobCommand;
    } else if (c == '<') {
        text_.clear();
        state_ = State::kJobTag;
    }
    // Appended after the state change, because AppendJob may end the job and its return to idle
    // has to stand.
    AppendJob(std::string(1, c), events);
}

void WireParser::JobCommandByte(char c, std::vector<WireEvent>* events) {
    if (c == kCr) {
        WireEvent command;
        command.kind = WireEvent::Kind::kJobCommand;
        command.text = text_;
        command.raw = std::string(1, kEsc) + text_ + kCr;
        command.betweenDocuments = documentTaken_;
        events->push_back(std::move(command));
        text_.clear();
        state_ = State::kJob;
        AppendJob(std::string(1, c), events);
        // The state is checked again because the CR may have pushed the job over its limit; ending
        // it twice would report a second, empty job.
        if (jobEndSeen_ && state_ == State::kJob) {
            EndJob(true, events);
        }
        return;
    }
    if (c == kEsc) {
        // The cut command gets no event of its own, but its bytes remain in the job's raw. The
        // same holds for an overlong command below.
        text_.clear();
    } else {
        text_.push_back(c);
        if (text_.size() > kMaxCommandText) {
            text_.clear();
            state_ = State::kJob;
        }
    }
    AppendJob(std::string(1, c), events);
}

void WireParser::JobTagByte(char c, std::vector<WireEvent>* events) {
    if (c == '>') {
        job_.tags.push_back(text_);
        // A payload is skipped by count, so an ESC or '<' inside it cannot be taken for a command
        // or tag. A size of zero goes on with the next job byte.
        size_t size = 0;
        if (AnnouncedSize(text_, kMaxJobBytes, &size) && size > 0) {
            remaining_ = size;
            state_ = State::kJobPayload;
        } else {
            state_ = State::kJob;
        }
        if (text_ == kJobEndTag) {
            jobEndSeen_ = true;
        }
        // The tag's name ends at its first space ("DOC Duplex=1").
        const std::string name = text_.substr(0, text_.find(' '));
        if (name == kDocumentTag) {
            documentTaken_ = false;
        } else if (name == kDocumentEndTag) {
            documentTaken_ = true;
        }
        text_.clear();
    } else if (c == kEsc) {
        text_.clear();
        state_ = State::kJobCommand;
    } else {
        text_.push_back(c);
        if (text_.size() > kMaxTagText) {
            text_.clear();
            state_ = State::kJob;
        }
    }
    AppendJob(std::string(1, c), events);
}

// Every byte of a job passes through here. Past kMaxJobBytes the job is reported incomplete and
// the state is idle on return, so callers must set their state before the call.
void WireParser::AppendJob(const std::string& bytes, std::vector<WireEvent>* events) {
    job_.raw += bytes;
    if (job_.raw.size() > kMaxJobBytes) {
        EndJob(false, events);
    }
}

void WireParser::EndJob(bool complete, std::vector<WireEvent>* events) {
    job_.complete = complete;
    events->push_back(std::move(job_));
    job_ = WireEvent();
    jobEndSeen_ = false;
    documentTaken_ = false;
    text_.clear();
    state_ = State::kIdle;
    // A complete job may be followed by the zero byte of its last command's framing; after a cut
    // job nothing is dropped.
    swallow_ = complete ? kZero : std::string();
}

// May report events at once, so a held Psync command has to be flushed before the call. Less than
// one full run stays in garbage_ afterwards.
void WireParser::AddGarbage(const std::string& bytes, std::vector<WireEvent>* events) {
    garbage_ += bytes;
    while (garbage_.size() >= kMaxGarbageRun) {
        WireEvent event;
        event.kind = WireEvent::Kind::kGarbage;
        event.raw = garbage_.substr(0, kMaxGarbageRun);
        garbage_.erase(0, kMaxGarbageRun);
        events->push_back(std::move(event));
    }
}

void WireParser::FlushGarbage(std::vector<WireEvent>* events) {
    if (garbage_.empty()) {
        return;
    }
    WireEvent event;
    event.kind = WireEvent::Kind::kGarbage;
    event.raw = std::move(garbage_);
    garbage_.clear();
    events->push_back(std::move(event));
}

// Releases the held command as a plain top-level command once it is clear that no job header
// follows it.
void WireParser::FlushPendingSync(std::vector<WireEvent>* events) {
    if (!havePendingSync_) {
        return;
    }
    events->push_back(std::move(pendingSync_));
    pendingSync_ = WireEvent();
    havePendingSync_ = false;
}

} // namespace kyvemu
