#pragma once
// The journal of everything the printer received: commands, data blocks, job streams, skipped bytes, and the
// answers sent. Kept in memory (bounded: the oldest entries go first) for the control channel, and appended
// to a file as JSON lines when one is opened.
//
// Thread safety: all members may be called from any thread.
#include "JournalEntry.h"

#include <Poco/JSON/Object.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace kyvemu {

class Journal {
public:
    // Bounds of the in-memory journal: at most maxEntries entries and maxBytes bytes of received data.
    explicit Journal(size_t maxEntries = 100000, size_t maxBytes = size_t(256) << 20);
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Appends every later entry to path as one JSON line (the file is created or appended to, 0600). False
    // with *error when the file cannot be opened.
    bool OpenFile(const std::string& path, std::string* error);

    // Stamps the entry with the next sequence number and the time, keeps it, writes it to the file; returns
    // the sequence number.
    uint64_t Append(JournalEntry entry);

    // Marks a kept entry as not answered after all, adding note to its notes.
    void MarkNotAnswered(uint64_t seq, const std::string& note);

    // The kept entries whose sequence number is at least fromSeq, oldest first.
    std::vector<JournalEntry> EntriesFrom(uint64_t fromSeq) const;
    // Forgets the kept entries (the file is left alone); sequence numbers go on counting.
    void Clear();
    // Number of entries dropped to keep the bounds since the start or the last Clear.
    uint64_t Dropped() const;
    // The sequence number the next entry will get.
    uint64_t NextSeq() const;

    // One entry as a JSON object text: the fields of JournalEntry, "bytes" as lower-case hexadecimal digits,
    // "text" and "reply" with bytes outside printable ASCII written as \xNN (and '\' as "\\").
    static std::string ToJson(const JournalEntry& entry);
    // withBytes false leaves "bytes" empty ("data_length" still tells the size): the timings of a run
    // without the streams that came with them.
    static Poco::JSON::Object::Ptr ToObject(const JournalEntry& entry, bool withBytes = true);
    // The printable form used for "text" and "reply".
    static std::string Printable(const std::string& bytes);
    static std::string Hex(const std::string& bytes);

private:
    mutable std::mutex mutex_;
    std::deque<JournalEntry> entries_;
    size_t maxEntries_;
    size_t maxBytes_;
    size_t keptBytes_ = 0;
    uint64_t nextSeq_ = 1;
    uint64_t dropped_ = 0;
    FILE* file_ = nullptr;
};

} // namespace kyvemu
