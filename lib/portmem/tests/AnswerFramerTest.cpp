// Delimiting answers on a kept-open link: complete frames of every shape whatever the arrival pieces, frames
// broken in the ways a printer can break them, printers without status frames, and a link that ends early.
#include "AnswerFramer.h"

#include "printerstatus/StatusTrailer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using portmem::AnswerFramer;
using Bytes = std::vector<uint8_t>;
using State = AnswerFramer::State;

namespace {

printerstatus::RawStatus Chained(size_t words) {
    printerstatus::RawStatus raw{};
    raw[0] = words > 0 ? 0x08 : 0x00;
    for (size_t k = 0; k + 1 < words; ++k) {
        raw[16 + 4 * k] = 0x80;
    }
    raw[5] = 0x42;
    return raw;
}

// An answer as the printer sends it; withLength: the two bytes before the frame hold its length.
Bytes MakeAnswer(const std::string& text, size_t words, bool withLength) {
    // Without the length: two bytes that are no frame length (a printer that puts something else there).
    const Bytes trailer = withLength ? printerstatus::BuildStatusTrailer(Chained(words), 0x8005)
                                     : printerstatus::BuildStatusTrailer(Chained(words), 0x8005, 0, 0);
    Bytes answer(text.begin(), text.end());
    answer.push_back(0);
    answer.insert(answer.end(), trailer.begin(), trailer.end());
    return answer;
}

// Feeds the bytes in pieces of the given size; returns the state and the bytes consumed in all.
State FeedInPieces(AnswerFramer& framer, const Bytes& bytes, size_t piece, size_t* consumedTotal) {
    State state = State::NeedMore;
    *consumedTotal = 0;
    for (size_t at = 0; at < bytes.size() && state == State::NeedMore; at += piece) {
        size_t consumed = 0;
        state = framer.Feed(bytes.data() + at, std::min(piece, bytes.size() - at), &consumed);
        *consumedTotal += consumed;
    }
    return state;
}

} // namespace

TEST(PortmemAnswerFramerTest, CompleteAnswersInAnyPieces) {
    for (size_t words = 0; words <= 4; ++words) {
        for (bool withLength : {false, true}) {
            for (size_t piece : {size_t(1), size_t(3), size_t(4096)}) {
                SCOPED_TRACE(testing::Message() << words << " words, length " << withLength << ", piece " << piece);
                const Bytes answer = MakeAnswer("OK", words, withLength);
                Bytes stream = answer;
                stream.insert(stream.end(), {'n', 'e', 'x', 't', 0}); // whatever follows is not this answer's
                AnswerFramer framer;
                size_t consumed = 0;
                ASSERT_EQ(FeedInPieces(framer, stream, piece, &consumed), State::Complete);
                EXPECT_EQ(consumed, answer.size());
                EXPECT_EQ(framer.Text(), "OK");
                EXPECT_EQ(framer.Trailer(), Bytes(answer.begin() + 3, answer.end()));
            }
        }
    }
}

TEST(PortmemAnswerFramerTest, BrokenFrames) {
    struct Case {
        const char* name;
        size_t offset; // in the trailer
        int value;     // -1: cut the frame to 10 bytes
        State withLength;
        State withoutLength;
    };
    const Case cases[] = {
        // The frame's own length delimits what its blocks cannot; without it the link is out of step.
        {"status block length 0x11", 2, 0x11, State::Complete, State::Malformed},
        {"session block length 0x03", 19, 0x03, State::Complete, State::Malformed},
        {"extension block length 0x03", 22, 0x03, State::Complete, State::Malformed},
        {"frame cut short", 0, -1, State::Complete, State::NeedMore},
    };
    for (const Case& c : cases) {
        for (bool withLength : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << ", length " << withLength);
            Bytes answer = MakeAnswer("OK", 1, withLength);
            const size_t trailer = 3;
            if (c.value >= 0) {
                answer[trailer + c.offset] = static_cast<uint8_t>(c.value);
            } else {
                answer.resize(trailer + 2 + 10);
                answer[trailer] = 0;
                answer[trailer + 1] = withLength ? 10 : 0;
            }
            Bytes stream = answer;
            stream.insert(stream.end(), {'X', 0});
            AnswerFramer framer;
            size_t consumed = 0;
            const State state = FeedInPieces(framer, stream, 1, &consumed);
            const State expected = withLength ? c.withLength : c.withoutLength;
            if (expected == State::NeedMore) {
                // Nothing delimits it: the bytes after it are taken for the frame, and the end of the link
                // finds it incomplete.
                EXPECT_NE(state, State::Complete);
                EXPECT_EQ(framer.Finish(), State::Malformed);
                continue;
            }
            EXPECT_EQ(state, expected);
            if (expected == State::Complete) {
                EXPECT_EQ(consumed, answer.size());
                EXPECT_EQ(framer.Trailer(), Bytes(answer.begin() + trailer, answer.end()));
            }
        }
    }
}

TEST(PortmemAnswerFramerTest, PrinterWithoutStatusFrames) {
    AnswerFramer framer;
    const Bytes answer = {'O', 'K', 0};
    EXPECT_EQ(framer.Feed(answer.data(), answer.size(), nullptr), State::NeedMore);
    EXPECT_TRUE(framer.AwaitingTrailer());
    EXPECT_EQ(framer.CompleteWithoutTrailer(), State::Complete);
    EXPECT_EQ(framer.Text(), "OK");
    EXPECT_TRUE(framer.Trailer().empty());
}

TEST(PortmemAnswerFramerTest, EndOfLink) {
    struct Case {
        const char* name;
        Bytes received;
        State atEnd;
    };
    const Bytes full = MakeAnswer("", 0, true);
    const Case cases[] = {
        {"nothing", {}, State::Malformed},
        {"text without its NUL", {'O', 'K'}, State::Malformed},
        {"text and NUL: a printer without frames that closes", {'O', 'K', 0}, State::Complete},
        {"half a trailer", Bytes(full.begin(), full.begin() + 12), State::Malformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerFramer framer;
        framer.Feed(c.received.data(), c.received.size(), nullptr);
        EXPECT_EQ(framer.Finish(), c.atEnd);
    }
}

TEST(PortmemAnswerFramerTest, EndlessTextIsMalformed) {
    AnswerFramer framer;
    const Bytes chunk(64 * 1024, 'A');
    State state = State::NeedMore;
    size_t fed = 0;
    while (state == State::NeedMore && fed <= portmem::kMaxReplyText) {
        state = framer.Feed(chunk.data(), chunk.size(), nullptr);
        fed += chunk.size();
    }
    EXPECT_EQ(state, State::Malformed);
    EXPECT_LE(framer.Text().size(), portmem::kMaxReplyText);
}
