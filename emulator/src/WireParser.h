#pragma once
// Incremental parser of the bytes a client sends to the printer. Feed it what each read returned, in any
// pieces; it reports what it recognised in order.
//
// - A command is ESC, a text, CR. One zero byte right after the CR belongs to the framing and is dropped.
//   A text longer than kMaxCommandText, or an ESC before the CR, makes the bytes so far garbage.
// - A data command (firmware download) announces a byte count in its header ("Df;12;"): the parser then takes
//   exactly that many bytes raw, whatever they hold (CR, ESC, zero), then the command's fixed trailer, then
//   the closing CR. An optional "." and zero byte after that CR belong to the framing.
// - A job stream starts where "<HEADER>" follows a top-level command (the job's first synchronisation
//   command) and ends with the command after "<END>". Inside it every byte is kept raw; tags are noted, the
//   payloads announced by "Size=" ("<BINARY Size=n>", "<MAG Size=n>") are skipped as raw bytes, and the
//   commands are reported one by one (kJobCommand) so the printer can apply them without answering. A
//   command after a document's end tag ("</DOC>") and before the next document tag ("<DOC ...>") is marked
//   betweenDocuments: the printer has taken the document by then and answers it; it stays part of the job.
//   Synchronisation commands ("Psync...") at top level are held back one step to see whether a job follows.
// - Anything else is garbage: gathered and reported in runs of at most kMaxGarbageRun bytes.
//
// Not thread-safe: one parser per link, used by that link's thread.
#include "WireEvent.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace kyvemu {

class WireParser {
public:
    static constexpr size_t kMaxCommandText = 4096;
    static constexpr size_t kMaxGarbageRun = 4096;
    static constexpr size_t kMaxTagText = 128;
    static constexpr size_t kMaxJobBytes = size_t(256) << 20;

    enum class HeaderMatch { kNone, kData, kRejected };
    // Asked at each ';' of a command text: is the text so far the complete header of a data command? kData
    // with the data byte count and the trailer length; kRejected for a header whose count is not acceptable
    // (the command is then reported as a plain command and what follows is garbage).
    using DataHeaderMatcher = std::function<HeaderMatch(const std::string& text, size_t* length, size_t* trailer)>;

    explicit WireParser(DataHeaderMatcher matcher);

    // Parses the bytes and appends the events they complete.
    void Feed(const char* data, size_t size, std::vector<WireEvent>* events);
    // The peer stopped sending: reports what is pending (cut commands and tags as garbage, a cut data block
    // or job as incomplete).
    void Finish(std::vector<WireEvent>* events);
    // True while the bytes fed so far end inside a data command's data or trailer.
    bool InData() const { return state_ == State::kData || state_ == State::kDataTrailer; }
    // True while the bytes fed so far end inside a job stream.
    bool InJob() const {
        return state_ == State::kJob || state_ == State::kJobCommand || state_ == State::kJobTag ||
               state_ == State::kJobPayload;
    }

private:
    enum class State {
        kIdle,
        kCommand,
        kTopTag,
        kData,
        kDataTrailer,
        kDataEnd,
        kJob,
        kJobCommand,
        kJobTag,
        kJobPayload,
    };

    void IdleByte(char c, std::vector<WireEvent>* events);
    void CommandByte(char c, std::vector<WireEvent>* events);
    void TopTagByte(char c, std::vector<WireEvent>* events);
    void DataEndByte(char c, std::vector<WireEvent>* events);
    void JobByte(char c, std::vector<WireEvent>* events);
    void JobCommandByte(char c, std::vector<WireEvent>* events);
    void JobTagByte(char c, std::vector<WireEvent>* events);

    void AddGarbage(const std::string& bytes, std::vector<WireEvent>* events);
    void FlushGarbage(std::vector<WireEvent>* events);
    void FlushPendingSync(std::vector<WireEvent>* events);
    void StartCommand(std::vector<WireEvent>* events);
    void EmitDataBlock(bool complete, std::vector<WireEvent>* events);
    void AppendJob(const std::string& bytes, std::vector<WireEvent>* events);
    void EndJob(bool complete, std::vector<WireEvent>* events);

    DataHeaderMatcher matcher_;
    State state_ = State::kIdle;
    std::string swallow_; // optional framing bytes still accepted, in order
    std::string text_;    // command text or tag being read
    std::string garbage_;
    bool havePendingSync_ = false;
    WireEvent pendingSync_;
    WireEvent block_;      // data block being read
    size_t remaining_ = 0; // data or payload bytes still to take
    size_t trailerLength_ = 0;
    WireEvent job_;              // job stream being read
    bool jobEndSeen_ = false;    // "<END>" met: the job ends with the next command
    bool documentTaken_ = false; // the last document tag of the job was its end ("</DOC>")
};

} // namespace kyvemu
