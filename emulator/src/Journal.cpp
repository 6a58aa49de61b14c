/*
 * Records entries in a bounded deque and, when a file is open, as JSON lines. Append numbers an
 * entry, writes it to the file and then trims the deque, so the file keeps what memory has
 * dropped. One mutex guards the deque, the counters and the file pointer; the static formatting
 * functions touch none of these and need no lock.
 */
#include "Journal.h"

#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>

#include <chrono>
#include <fcntl.h>
#include <sstream>
#include <unistd.h>

namespace kyvemu {

Journal::Journal(size_t maxEntries, size_t maxBytes) : maxEntries_(maxEntries), maxBytes_(maxBytes) {}

Journal::~Journal() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

bool Journal::OpenFile(const std::string& path, std::string* error) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = "cannot open journal file " + path;
        return false;
    }
    FILE* file = ::fdopen(fd, "a");
    if (file == nullptr) {
        ::close(fd);
        *error = "cannot open journal file " + path;
        return false;
    }
    // Locked only once the new file is open, so a failed call leaves the earlier file in use and
    // writers are not held up by the opening.
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_ != nullptr) {
        std::fclose(file_);
    }
    file_ = file;
    return true;
}

uint64_t Journal::Append(JournalEntry entry) {
    entry.timeUs =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    std::lock_guard<std::mutex> lock(mutex_);
    // Numbered under the same lock as the write and the push, so the order of the numbers is also
    // the order of the lines and of the deque.
    entry.seq = nextSeq_++;
    if (file_ != nullptr) {
        std::string line = ToJson(entry);
        line.push_back('\n');
        std::fwrite(line.data(), 1, line.size(), file_);
        // Flushed line by line, so a reader of the file sees each entry without waiting for the
        // buffer to fill.
        std::fflush(file_);
    }
    keptBytes_ += entry.bytes.size();
    entries_.push_back(std::move(entry));
    // The newest entry stays even when it alone is over the byte bound: with the default 256 MiB,
    // a 300 MiB entry pushes out all others and is kept. This also keeps back() valid below. Only
    // the bytes field counts towards the bound, not text, reply or notes.
    while (entries_.size() > 1 && (entries_.size() > maxEntries_ || keptBytes_ > maxBytes_)) {
        keptBytes_ -= entries_.front().bytes.size();
        entries_.pop_front();
        ++dropped_;
    }
    return entries_.back().seq;
}

// Changes the copy in memory only; a line already written to the file keeps its first state. A
// number that is no longer kept is ignored. The search runs from the newest entry, and an existing
// note "a" with "b" added becomes "a; b".
void Journal::MarkNotAnswered(uint64_t seq, const std::string& note) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if (it->seq == seq) {
            it->answered = false;
            it->note = it->note.empty() ? note : it->note + "; " + note;
            break;
        }
    }
}

// Returns copies, so the caller can work on them without the lock while the journal moves on.
std::vector<JournalEntry> Journal::EntriesFrom(uint64_t fromSeq) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<JournalEntry> out;
    for (const auto& entry : entries_) {
        if (entry.seq >= fromSeq) {
            out.push_back(entry);
        }
    }
    return out;
}

void Journal::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
    keptBytes_ = 0;
    dropped_ = 0;
}

uint64_t Journal::Dropped() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dropped_;
}

uint64_t Journal::NextSeq() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return nextSeq_;
}

// The backslash is doubled so that an escape cannot be mistaken for received text: the bytes 1B 53
// 5C become \x1bS\\.
std::string Journal::Printable(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            out += "\\x";
            out.push_back(kDigits[c >> 4]);
            out.push_back(kDigits[c & 0x0F]);
        }
    }
    return out;
}

std::string Journal::Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 0x0F]);
    }
    return out;
}

std::string Journal::ToJson(const JournalEntry& entry) {
    std::ostringstream out;
    ToObject(entry)->stringify(out);
    return out.str();
}

Poco::JSON::Object::Ptr Journal::ToObject(const JournalEntry& entry, bool withBytes) {
    Poco::JSON::Object::Ptr object = new Poco::JSON::Object;
    object->set("seq", entry.seq);
    object->set("time_us", entry.timeUs);
    object->set("link", entry.link);
    object->set("kind", entry.kind);
    // The key stays in the object even without the data, so readers find the same fields in both
    // forms.
    object->set("bytes", withBytes ? Hex(entry.bytes) : std::string());
    // Received text may hold any byte; Printable reduces it to ASCII, which keeps the JSON valid.
    // link and kind are set as they are, so they must already be proper text.
    object->set("text", Printable(entry.text));
    object->set("answered", entry.answered);
    object->set("reply", Printable(entry.reply));
    object->set("note", Printable(entry.note));
    object->set("data_length", entry.dataLength);
    object->set("complete", entry.complete);
    Poco::JSON::Array tags;
    for (const auto& tag : entry.tags) {
        tags.add(Printable(tag));
    }
    object->set("tags", tags);
    return object;
}

} // namespace kyvemu
