// The print-stream tag scanner over buffers cut at any byte, with the caller moving the piece start past each
// piece as the language monitor does.
#include "ParserManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Tarn;

namespace {

// Runs the buffers through one context and writes each Parse result: "result:command:consumed" for a complete
// tag, "result:consumed" otherwise; "|" between buffers. Stops at the first error.
std::string Scan(const std::vector<std::string>& buffers, ParserContext* last = nullptr) {
    // The buffers share one parser and one context, so whatever a cut leaves unfinished is carried
    // in the context. Reset therefore runs once, before the first SetBuffer, and not between
    // buffers.
    std::unique_ptr<IParserManager> parser = ParserManager::Create();
    ParserContext context;
    parser->Reset(context);
    std::string trace;
    for (size_t b = 0; b < buffers.size(); ++b) {
        if (b > 0) {
            trace += "|";
        }
        parser->SetBuffer(context, reinterpret_cast<const uint8_t*>(buffers[b].data()),
                          static_cast<uint32_t>(buffers[b].size()));
        // A buffer can hold several pieces, so Parse is repeated until it asks for more data. The
        // flag only decides whether a space goes before the next result.
        for (bool first = true;; first = false) {
            const int result = parser->Parse(context);
            trace += (first ? "" : " ") + std::to_string(result) + ":";
            if (result == kParseTag || result == kParsePayloadTag) {
                trace += std::to_string(context.command) + ":";
            }
            trace += std::to_string(context.consumedLength);
            // An error ends the whole scan without moving pieceStart, so the consumed count
            // written for it is recorded but not used to advance. Later buffers are not fed in.
            if (result < 0) {
                if (last != nullptr) {
                    *last = context;
                }
                return trace;
            }
            if (result == kParseNeedData) {
                break;
            }
            // Parse leaves the move to its caller; without it the next call would start on the
            // same piece again. For "<BINARY Size=4>ABCD</BINARY>" the steps are 15, 4 and 9,
            // which add up to the 28 bytes of the buffer.
            context.pieceStart += context.consumedLength;
        }
    }
    if (last != nullptr) {
        *last = context;
    }
    return trace;
}

// One input cut into buffers, and the full trace Scan must give for it; the name labels a failure.
struct ScanCase {
    const char* name;
    std::vector<std::string> buffers;
    const char* expected;
};

} // namespace

TEST(ParserManager, ScansTagsAndPayloadsAcrossBuffers) {
    const std::string longName(128, 'A');
    // In the traces 0 asks for data, 1 is a tag, 2 a tag that announces a payload, 3 the end of a
    // payload, and negative values are errors. Counts cover the current buffer only: a 10-byte
    // payload cut as "ABCD", "EFGH", "IJ</" gives 0:4, 0:4, 3:2, then 0:2 for the start of the
    // closing tag. A payload that ends exactly with its buffer is reported as 3:0 at the start of
    // the next one.
    const ScanCase cases[] = {
        {"tag cut after its third byte", {"<DU", "VO>"}, "0:3|1:5:3 0:0"},
        {"duplex 1", {"<DOC Duplex=1>"}, "1:3:14 0:0"},
        {"duplex 2", {"<DOC Duplex=2>"}, "-1:14"},
        {"duplex not a digit", {"<DOC Duplex=x>"}, "-2:12"},
        {"any attribute name", {"<DOC Other=0>"}, "1:3:13 0:0"},
        // One byte after the attribute name separates it from the value, whatever that byte is.
        {"duplex after a space", {"<DOC Duplex 1>"}, "1:3:14 0:0"},
        {"size after a space, cut at the separator",
         {"<BINARY Size", " 2>", "AB<END>"},
         "0:12|2:7:3 0:0|3:2 1:13:5 0:0"},
        {"option after a space", {"<OPTION Dpi 600x300>"}, "1:14:20 0:0"},
        {"a name ends only at a space, = or >", {"<DOC Duplex:1>"}, "-2:5"},
        {"payload in one buffer", {"<BINARY Size=4>ABCD</BINARY>"}, "2:7:15 3:4 1:8:9 0:0"},
        {"payload not followed by a tag", {"<BINARY Size=4>ABCDX"}, "2:7:15 -1:15"},
        {"payload over four buffers",
         {"<BINARY Size=10>", "ABCD", "EFGH", "IJ</", "BINARY>"},
         "2:7:16 0:0|0:4|0:4|3:2 0:2|1:8:7 0:0"},
        {"payload ends with its buffer", {"<MAG Size=2>AB", "</MAG>"}, "2:9:12 0:2|3:0 1:10:6 0:0"},
        {"empty payload", {"<BINARY Size=0></BINARY>"}, "2:7:15 3:0 1:8:9 0:0"},
        {"empty payload at the end of a buffer", {"<BINARY Size=0>", "</BINARY>"}, "2:7:15 0:0|3:0 1:8:9 0:0"},
        {"largest 32-bit size", {"<BINARY Size=4294967295>"}, "2:7:24 0:0"},
        {"size above 32 bits", {"<BINARY Size=4294967296>"}, "-1:13"},
        {"size of eleven digits", {"<BINARY Size=00000000001>"}, "-1:13"},
        {"size cut inside its digits", {"<BINARY Size=1", "2>", "AAAAAAAAAAAA<"}, "0:14|2:7:2 0:0|3:12 0:1"},
        {"unknown tag", {"<FOO>"}, "1:0:5 0:0"},
        {"bad character in a name", {"<F_O>"}, "-2:1"},
        {"name of 128 characters", {"<" + longName + ">"}, "-1:1"},
        {"XML declaration", {"<?xml>"}, "-2:1"},
        {"attribute tag without attribute", {"<DOC>"}, "-2:5"},
        {"no tags", {"\x1bPsync;3;1\r plain data"}, "0:22"},
        {"command before the first tag", {"\x1bPsync;3;1\r<DUVO>\x1bPsync;3;0\r"}, "1:5:17 0:11"},
        {"stray closing bracket", {"a>b<END>"}, "1:13:8 0:0"},
        {"tab inside an attribute", {"<OPTION Dpi=\t600x300>"}, "-2:12"},
    };
    // Scan makes a new parser and context each time, so a case that ends in an error cannot
    // disturb the next.
    for (const ScanCase& c : cases) {
        EXPECT_EQ(Scan(c.buffers), c.expected) << c.name;
    }
}

TEST(ParserManager, KeepsTheAttributesOfTheLastTag) {
    // Only an output here: each Scan overwrites it with its own final context.
    ParserContext context;
    EXPECT_EQ(Scan({"<OPTION Dpi=600x300>"}, &context), "1:14:20 0:0");
    // The trace ends with a Parse call that found no more data, so these checks also show that
    // such a call leaves the last attribute in place.
    EXPECT_STREQ(context.attributeName, "Dpi");
    EXPECT_STREQ(context.token, "600x300");

    // The value is joined from "1200x" and "300" across a cut and ends at the space; " junk" is
    // consumed, as the count of 9 shows, but is not part of the token.
    EXPECT_EQ(Scan({"<OPTION Res", "=1200x", "300 junk>"}, &context), "0:11|0:6|1:14:9 0:0");
    EXPECT_STREQ(context.attributeName, "Res");
    EXPECT_STREQ(context.token, "1200x300");

    // After a tag without payload the scanner is back to looking for a tag start, and
    // payloadRemaining is -1, not 0.
    EXPECT_EQ(Scan({"<DOC Duplex=1>"}, &context), "1:3:14 0:0");
    EXPECT_EQ(context.duplex, 1);
    EXPECT_EQ(context.payloadRemaining, -1);
    EXPECT_EQ(context.state, static_cast<uint32_t>(kSeekTagStart));
}
