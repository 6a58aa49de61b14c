#pragma once
// The incremental scanner of print-job streams: printer data framed by tags in angle brackets (<HEADER>,
// <DOC Duplex=1>, <DUVO>, <BINARY Size=n> followed by n raw bytes, <OPTION Dpi=600x300>, <END>, their closing
// tags ...). The stream arrives in buffers of any size; a tag, a token or a payload may be cut at any byte and
// the scan resumes in the next buffer. The scanner never copies or changes the data: it tells the caller
// where each tag or payload ends, so that the caller can forward the stream piece by piece.
//
// The scanner holds no state of its own; every operation works on a ParserContext that the caller owns, so
// one scanner may serve several streams (one thread per context).
#include <cstdint>

namespace Tarn {

// Scanner states: exactly one bit is set.
enum ParserState : uint32_t {
    kSeekTagStart = 0x01,
    kTagName = 0x02,
    kSizeAttribute = 0x04,
    kDuplexAttribute = 0x08,
    kOptionAttribute = 0x10,
    kSeekTagEnd = 0x20,
    kPayload = 0x40,
};

// Command codes of the tags (0: a well-formed tag name that is not one of these).
enum ParserCommand : int32_t {
    kCommandUnknown = 0,
    kCommandHeader = 1,
    kCommandHeaderEnd = 2,
    kCommandDoc = 3,
    kCommandDocEnd = 4,
    kCommandDuvo = 5,
    kCommandDuvoEnd = 6,
    kCommandBinary = 7,
    kCommandBinaryEnd = 8,
    kCommandMag = 9,
    kCommandMagEnd = 10,
    kCommandFace = 11,
    kCommandFaceEnd = 12,
    kCommandEnd = 13,
    kCommandOption = 14,
    kCommandOptionEnd = 15,
};

// Results of Parse.
constexpr int kParseBadCharacter = -2; // a byte outside the class allowed at that point
constexpr int kParseBadValue = -1;     // a token over 127 characters, a bad duplex flag or size, a payload not
                                       // followed by '<'
constexpr int kParseNeedData = 0;      // the buffer ended inside a tag or payload, or outside any tag
constexpr int kParseTag = 1;           // a tag without payload is complete up to its '>'
constexpr int kParsePayloadTag = 2;    // a BINARY or MAG tag is complete up to its '>'; its payload follows
constexpr int kParsePayloadEnd = 3;    // the payload has been passed over

// The longest token (tag name, attribute name or value), in characters; the fields hold one more byte.
constexpr int kParserTokenChars = 127;
// The most digits a size may have (a 32-bit count has at most 10).
constexpr int kParserMaxSizeDigits = 10;

struct ParserContext {
    uint32_t size = 0;                      // length of the current buffer
    const uint8_t* data = nullptr;          // the current buffer (borrowed)
    int32_t positionValid = 1;              // 0: the last sub-step ran out of data inside a token; it carries on
    int32_t payloadContinues = 0;           // 1 while a payload that began in an earlier buffer is being passed over
    uint32_t state = kSeekTagStart;         // one ParserState bit
    uint32_t tagId = 0;                     // 0 none, 1 unknown tag, 2-16 tag table index + 2
    int32_t command = 0;                    // ParserCommand of the tag that the last successful Parse completed
    uint32_t position = 0;                  // index in data of the next byte to examine
    uint32_t tagStart = 0;                  // index of the last '<' found
    int64_t payloadRemaining = -1;          // payload bytes still to pass over; -1 when none is pending
    int64_t payloadSize = -1;               // the size of the last BINARY or MAG tag; -1 when none
    int32_t duplex = 0;                     // 0 or 1, from the DOC tag's attribute
    int32_t attributePhase = 0;             // 0 before the attribute name was read, 1 after it
    int32_t tokenLength = 0;                // characters gathered in token
    char token[kParserTokenChars + 1] = {}; // the tag name, then the attribute value
    char attributeName[kParserTokenChars + 1] = {}; // the tag's attribute name
    // The caller's bookkeeping (the scanner reads pieceStart only).
    uint32_t sentOffset = 0;
    uint32_t consumedLength = 0; // bytes from pieceStart through the last byte the last sub-step consumed
    uint32_t lastPieceLength = 0;
    uint32_t pieceStart = 0; // offset in data where the piece not yet forwarded begins
    int32_t retryPending = 0;
    uint32_t retryRemaining = 0;
    int32_t stopWriting = 0;
};

class IParserManager {
public:
    virtual ~IParserManager() = default;
    // Starts a new stream: every field back to its initial value.
    virtual void Reset(ParserContext& context) = 0;
    // Makes data/size the current buffer (position, sentOffset, consumedLength, lastPieceLength and pieceStart
    // back to 0); the state, the partial token and the payload counters carry on.
    virtual void SetBuffer(ParserContext& context, const uint8_t* data, uint32_t size) = 0;
    // Scans from position until a tag or a payload is complete, the data runs out or an error occurs; returns
    // one of the kParse* results. position is then on the next byte to examine (on kParseNeedData: the end of
    // the buffer). After a negative result the caller sets state back to kSeekTagStart before going on.
    virtual int Parse(ParserContext& context) = 0;

    // The sub-steps that Parse runs; each returns a negative error, 0 when the data ran out, 1 when done.
    virtual int FindTagStart(ParserContext& context) = 0;
    virtual int ReadTagName(ParserContext& context) = 0;
    virtual int ReadSizeAttribute(ParserContext& context) = 0;
    virtual int ReadDuplexAttribute(ParserContext& context) = 0;
    virtual int ReadOptionAttribute(ParserContext& context) = 0;
    virtual int ReadToken(ParserContext& context, char* text) = 0;
    virtual int ReadNumber(ParserContext& context, int64_t* number) = 0;
    virtual int FindTagEnd(ParserContext& context) = 0;
    virtual int SkipPayload(ParserContext& context) = 0;
};

} // namespace Tarn
