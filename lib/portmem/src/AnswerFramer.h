#pragma once
// Finds where one printer answer ends in the bytes of a link: the reply text up to its NUL, then the status
// trailer (two bytes of the printer's own, then the frame of length-prefixed blocks that ends with a zero
// length byte). The printer also puts the frame's length into those two bytes; a frame that its blocks do not
// delimit (a broken length byte, a frame cut short) ends where that length says, when the length is one a
// frame can have. The parse of the status then tells the caller that such a frame is not valid.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace portmem {

// Longest reply text accepted; a printer that sends more without a NUL has lost the framing.
constexpr size_t kMaxReplyText = 1024 * 1024;

class AnswerFramer {
public:
    enum class State {
        NeedMore,  // the answer is not complete yet
        Complete,  // Text() and Trailer() hold the answer
        Malformed, // the answer cannot be delimited: the link is out of step
    };

    // Takes received bytes. *consumed: how many belong to this answer (the rest came after it).
    State Feed(const uint8_t* data, size_t count, size_t* consumed);

    // The printer ended the link. An answer whose text ended and no trailer byte followed is complete (a
    // printer that sends no status and closes); anything else cut by the end is Malformed.
    State Finish();

    // The text and its NUL have arrived, no trailer byte yet: a printer that sends no status frame stops here.
    bool AwaitingTrailer() const { return phase_ == Phase::Trailer && trailer_.empty(); }
    // The answer as received so far ends with the text's NUL: end it there (no status frame came).
    State CompleteWithoutTrailer();

    State Current() const { return state_; }
    bool ReceivedAnything() const { return receivedAny_; }
    const std::string& Text() const { return text_; }
    const std::vector<uint8_t>& Trailer() const { return trailer_; }
    // The text and the trailer moved out, once the answer is complete.
    std::string TakeText() { return std::move(text_); }
    std::vector<uint8_t> TakeTrailer() { return std::move(trailer_); }

private:
    enum class Phase { Text, Trailer, Done };
    State TakeTrailerByte(uint8_t byte);

    Phase phase_ = Phase::Text;
    State state_ = State::NeedMore;
    bool receivedAny_ = false;
    std::string text_;
    std::vector<uint8_t> trailer_;
};

} // namespace portmem
