#include "AnswerFramer.h"

#include "printerstatus/StatusTrailer.h"

#include <cstring>

namespace portmem {

namespace {
// The two bytes before the frame: its length, big-endian. A frame holds at least the 0x10 block length byte
// and at most the fixed blocks, four extension blocks and the end byte.
constexpr size_t kLeadingBytes = 2;
constexpr size_t kMaxFrameLength = printerstatus::kTrailerMaxSize - kLeadingBytes;
} // namespace

AnswerFramer::State AnswerFramer::Feed(const uint8_t* data, size_t count, size_t* consumed) {
    size_t used = 0;
    if (count > 0) {
        receivedAny_ = true;
    }
    while (used < count && state_ == State::NeedMore) {
        if (phase_ == Phase::Text) {
            const void* nul = std::memchr(data + used, 0, count - used);
            const size_t textBytes =
                nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - (data + used)) : count - used;
            if (text_.size() + textBytes > kMaxReplyText) {
                state_ = State::Malformed;
                break;
            }
            text_.append(reinterpret_cast<const char*>(data + used), textBytes);
            used += textBytes;
            if (nul != nullptr) {
                ++used; // the NUL
                phase_ = Phase::Trailer;
            }
            continue;
        }
        state_ = TakeTrailerByte(data[used]);
        ++used;
    }
    if (consumed != nullptr) {
        *consumed = used;
    }
    return state_;
}

AnswerFramer::State AnswerFramer::TakeTrailerByte(uint8_t byte) {
    if (trailer_.empty()) {
        trailer_.reserve(printerstatus::kTrailerMaxSize); // no trailer is longer: one allocation an answer
    }
    trailer_.push_back(byte);
    size_t declared = 0;
    if (trailer_.size() >= kLeadingBytes) {
        declared = static_cast<size_t>(trailer_[0]) << 8 | trailer_[1];
        if (declared == 0 || declared > kMaxFrameLength) {
            declared = 0; // not a frame length: only the blocks delimit the frame
        }
    }
    size_t length = 0;
    const printerstatus::TrailerScan scan =
        printerstatus::MeasureStatusTrailer(trailer_.data(), trailer_.size(), &length);
    if (scan == printerstatus::TrailerScan::Complete ||
        (declared != 0 && trailer_.size() == kLeadingBytes + declared)) {
        phase_ = Phase::Done;
        return State::Complete;
    }
    if (scan == printerstatus::TrailerScan::Malformed && declared == 0 && trailer_.size() >= kLeadingBytes) {
        return State::Malformed;
    }
    if (trailer_.size() >= printerstatus::kTrailerMaxSize) {
        return State::Malformed;
    }
    return State::NeedMore;
}

AnswerFramer::State AnswerFramer::Finish() {
    if (state_ == State::NeedMore) {
        state_ = AwaitingTrailer() ? CompleteWithoutTrailer() : State::Malformed;
    }
    return state_;
}

AnswerFramer::State AnswerFramer::CompleteWithoutTrailer() {
    if (state_ == State::NeedMore && AwaitingTrailer()) {
        phase_ = Phase::Done;
        state_ = State::Complete;
    }
    return state_;
}

} // namespace portmem
