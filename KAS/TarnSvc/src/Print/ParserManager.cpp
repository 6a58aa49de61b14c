/*
 * Splits a print stream of tags such as <DOC ...> into commands, one buffer at a time. The caller
 * hands in a buffer with SetBuffer and calls Parse again and again; each call reports one tag, the
 * end of one payload, an error or the need for more data. All progress sits in the ParserContext,
 * so a tag, a number or a payload may be cut at any byte between two buffers. The state in the
 * context selects the sub-step, and each finished sub-step sets the state of the next one.
 */
#include "ParserManager.h"

#include <cstring>
#include <new>

namespace Tarn {

namespace {

// The tag table, searched in order; the command code of entry i is i + 1 and its tag identifier i + 2.
constexpr const char* kTagNames[] = {"HEADER", "/HEADER", "DOC",  "/DOC",  "DUVO", "/DUVO",  "BINARY", "/BINARY",
                                     "MAG",    "/MAG",    "FACE", "/FACE", "END",  "OPTION", "/OPTION"};
constexpr uint32_t kTagCount = sizeof(kTagNames) / sizeof(kTagNames[0]);
constexpr uint32_t kTagIdUnknown = 1;
// Each of these is the index of the tag in kTagNames plus 2: DOC has index 2, so its identifier is
// 4 and its command 3. A tag inserted ahead of them in the table shifts the identifiers, and these
// sums must follow.
constexpr uint32_t kTagIdDoc = 2 + 2;
constexpr uint32_t kTagIdBinary = 6 + 2;
constexpr uint32_t kTagIdMag = 8 + 2;
constexpr uint32_t kTagIdOption = 13 + 2;
constexpr uint64_t kMaxPayloadSize = 0xFFFFFFFFull;

bool IsAlphanumeric(uint8_t byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9');
}

bool IsDigit(uint8_t byte) {
    return byte >= '0' && byte <= '9';
}

// Undoes the offset between the two numberings: identifier 4 gives command 3, while kTagIdUnknown,
// which is 1, gives 0.
int32_t CommandOfTagId(uint32_t tagId) {
    return tagId >= 2 ? static_cast<int32_t>(tagId - 1) : 0;
}

} // namespace

std::unique_ptr<IParserManager> ParserManager::Create() {
    return std::unique_ptr<IParserManager>(new (std::nothrow) ParserManager());
}

// Compares the whole name with its case, so "doc" is unknown, and a closing tag such as "/DOC" has
// a command of its own.
int32_t ParserManager::CommandOfTagName(const char* name) {
    for (uint32_t i = 0; i < kTagCount; ++i) {
        if (std::strcmp(kTagNames[i], name) == 0) {
            return static_cast<int32_t>(i + 1);
        }
    }
    return kCommandUnknown;
}

void ParserManager::Reset(ParserContext& context) {
    context = ParserContext();
}

// Starts a new buffer but leaves the state, the partial token and the remaining payload alone,
// because the stream goes on across buffers; only Reset clears those. The bytes are not copied and
// must stay in place while they are parsed. Null data counts as an empty buffer.
void ParserManager::SetBuffer(ParserContext& context, const uint8_t* data, uint32_t size) {
    context.data = data;
    context.size = data != nullptr ? size : 0;
    context.position = 0;
    context.sentOffset = 0;
    context.consumedLength = 0;
    context.lastPieceLength = 0;
    context.pieceStart = 0;
}

// The current sub-step needs the next buffer: everything from the piece start is consumed.
int ParserManager::RunOutOfData(ParserContext& context) {
    context.consumedLength = context.size - context.pieceStart;
    context.position = context.size;
    // Tells the reader that resumes in the next buffer to keep tokenLength and append. With "<DO"
    // in one buffer and "C " in the next, the token becomes "DOC"; with the flag set it would
    // restart as "C".
    context.positionValid = 0;
    return kParseNeedData;
}

int ParserManager::FindTagStart(ParserContext& context) {
    for (uint32_t i = context.position; i < context.size; ++i) {
        if (context.data[i] == '<') {
            // From here the tag counts as found even if the buffer ends with '<': the state has
            // moved on, so the next buffer is read as the tag's name.
            context.tagStart = i;
            context.consumedLength = i - context.pieceStart + 1;
            context.positionValid = 1;
            context.state = kTagName;
            context.position = i + 1;
            context.tagId = 0;
            return 1;
        }
    }
    context.consumedLength = context.size - context.pieceStart;
    context.position = context.size;
    return kParseNeedData;
}

int ParserManager::ReadTagName(ParserContext& context) {
    // A set flag means that a new token starts; a cleared one means that the token goes on from
    // the buffer before. ReadToken and ReadNumber follow the same rule.
    if (context.positionValid) {
        context.tokenLength = 0;
    }
    for (uint32_t i = context.position; i < context.size; ++i) {
        const uint8_t byte = context.data[i];
        if (byte != ' ' && byte != '>') {
            // The limit is tested before the store, and the closing zero goes to index
            // tokenLength, so the token array needs room for kParserTokenChars characters and one
            // more.
            if (context.tokenLength >= kParserTokenChars) {
                return kParseBadValue;
            }
            if (!IsAlphanumeric(byte) && byte != '/') {
                return kParseBadCharacter;
            }
            context.token[context.tokenLength++] = static_cast<char>(byte);
            continue;
        }
        context.token[context.tokenLength] = '\0';
        context.positionValid = 1;
        context.consumedLength = i - context.pieceStart + 1;
        const int32_t command = CommandOfTagName(context.token);
        // An unknown name is no error: the tag is skipped up to its '>' and reported with command
        // 0.
        context.tagId = command == kCommandUnknown ? kTagIdUnknown : static_cast<uint32_t>(command) + 1;
        switch (context.tagId) {
        case kTagIdBinary:
        case kTagIdMag:
        case kTagIdDoc:
        case kTagIdOption:
            // These tags carry one attribute, after a space.
            if (byte != ' ') {
                return kParseBadCharacter;
            }
            context.state = context.tagId == kTagIdDoc      ? kDuplexAttribute
                            : context.tagId == kTagIdOption ? kOptionAttribute
                                                            : kSizeAttribute;
            context.attributePhase = 0;
            context.position = i + 1;
            break;
        default:
            context.state = kSeekTagEnd;
            // The position stays on the byte that ended the name. When that is the '>' itself,
            // FindTagEnd must still see it; stepping over it would run on to the '>' of a later
            // tag.
            context.position = i;
            break;
        }
        return 1;
    }
    return RunOutOfData(context);
}

int ParserManager::ReadToken(ParserContext& context, char* text) {
    if (context.positionValid) {
        context.tokenLength = 0;
    }
    for (uint32_t i = context.position; i < context.size; ++i) {
        const uint8_t byte = context.data[i];
        if (byte == ' ' || byte == '=' || byte == '>') {
            context.token[context.tokenLength] = '\0';
            // ReadAttribute passes context.token itself for an option's value, and memcpy must not
            // be given overlapping memory.
            if (text != context.token) {
                std::memcpy(text, context.token, static_cast<size_t>(context.tokenLength) + 1);
            }
            context.consumedLength = i - context.pieceStart + 1;
            context.positionValid = 1;
            // Leaves the position on the separator. ReadAttribute steps over it after a name,
            // while after a value FindTagEnd needs it, as it may be the '>'.
            context.position = i;
            return 1;
        }
        if (context.tokenLength >= kParserTokenChars) {
            return kParseBadValue;
        }
        if (!IsAlphanumeric(byte)) {
            return kParseBadCharacter;
        }
        context.token[context.tokenLength++] = static_cast<char>(byte);
    }
    return RunOutOfData(context);
}

int ParserManager::ReadNumber(ParserContext& context, int64_t* number) {
    if (context.positionValid) {
        context.tokenLength = 0;
    }
    for (uint32_t i = context.position; i < context.size; ++i) {
        const uint8_t byte = context.data[i];
        if (byte == ' ' || byte == '>') {
            context.token[context.tokenLength] = '\0';
            uint64_t value = 0;
            for (int32_t d = 0; d < context.tokenLength; ++d) {
                // Builds the number digit by digit in 64 bits, so a value just above the limit is
                // seen and not wrapped: 4294967295 passes and 4294967296 is refused.
                value = value * 10 + static_cast<uint64_t>(context.token[d] - '0');
            }
            // Ten digits may still exceed a 32-bit count.
            if (value > kMaxPayloadSize) {
                return kParseBadValue;
            }
            *number = static_cast<int64_t>(value);
            context.consumedLength = i - context.pieceStart + 1;
            context.positionValid = 1;
            context.position = i;
            return 1;
        }
        if (!IsDigit(byte)) {
            return kParseBadCharacter;
        }
        if (context.tokenLength >= kParserMaxSizeDigits) {
            return kParseBadValue;
        }
        context.token[context.tokenLength++] = static_cast<char>(byte);
    }
    return RunOutOfData(context);
}

// Reads name and value in two phases, since the buffer may end in either. attributePhase remembers
// that the name is done, so a resumed call goes straight on with the value. The name is stored but
// not compared with anything; the tag alone decides how the value is read.
int ParserManager::ReadAttribute(ParserContext& context) {
    if (context.attributePhase == 0) {
        const int result = ReadToken(context, context.attributeName);
        if (result <= 0) {
            return result;
        }
        // The byte that ended the name separates it from the value, whatever it is ("Duplex=1", "Duplex 1").
        ++context.position;
        context.attributePhase = 1;
    }
    if (context.attributePhase != 1) {
        return kParseBadValue;
    }
    int result = 0;
    if (context.tagId == kTagIdOption) {
        result = ReadToken(context, context.token);
    } else {
        int64_t value = 0;
        result = ReadNumber(context, &value);
        if (result > 0 && context.tagId == kTagIdDoc) {
            if (value != 0 && value != 1) {
                return kParseBadValue;
            }
            context.duplex = static_cast<int32_t>(value);
        } else if (result > 0) {
            // A payload size of 0 or more also tells FindTagEnd that a payload follows the tag; -1
            // stands for none.
            context.payloadSize = value;
            context.payloadRemaining = value;
        }
    }
    if (result > 0) {
        context.state = kSeekTagEnd;
    }
    return result;
}

int ParserManager::ReadSizeAttribute(ParserContext& context) {
    // The state and the tag identifier must agree; a context in which they don't is refused before
    // any byte is read.
    return context.tagId == kTagIdBinary || context.tagId == kTagIdMag ? ReadAttribute(context) : kParseBadValue;
}

int ParserManager::ReadDuplexAttribute(ParserContext& context) {
    return context.tagId == kTagIdDoc ? ReadAttribute(context) : kParseBadValue;
}

int ParserManager::ReadOptionAttribute(ParserContext& context) {
    return context.tagId == kTagIdOption ? ReadAttribute(context) : kParseBadValue;
}

int ParserManager::FindTagEnd(ParserContext& context) {
    for (uint32_t i = context.position; i < context.size; ++i) {
        if (context.data[i] == '>') {
            context.consumedLength = i - context.pieceStart + 1;
            context.positionValid = 1;
            context.position = i + 1;
            // Tests for >= 0 and not > 0, so a payload of size 0 still passes through SkipPayload,
            // which checks that a '<' follows and reports the payload's end.
            context.state = context.payloadRemaining >= 0 ? kPayload : kSeekTagStart;
            return 1;
        }
    }
    return RunOutOfData(context);
}

// Passes over the payload by counting, without looking at its bytes, so a '<' inside binary data
// starts no tag. With 250 bytes to go and 100 in the buffer, 150 remain and more data is asked
// for; with 150 to go and 200 available, the payload ends at offset 150 from the position.
int ParserManager::SkipPayload(ParserContext& context) {
    const uint32_t available = context.size - context.position;
    if (context.payloadRemaining >= static_cast<int64_t>(available)) {
        // The payload reaches the end of this buffer; when it ends exactly there, the '<' that must follow it
        // is checked at the start of the next buffer.
        context.payloadRemaining -= available;
        context.payloadContinues = 1;
        context.consumedLength = context.size - context.pieceStart;
        context.position = context.size;
        return kParseNeedData;
    }
    // The sum stays inside the buffer, because here payloadRemaining is smaller than the bytes
    // available; reading data[end] below relies on that.
    const uint32_t end = context.position + static_cast<uint32_t>(context.payloadRemaining);
    context.payloadContinues = 0;
    context.payloadRemaining = 0;
    if (context.data[end] != '<') {
        return kParseBadValue;
    }
    // Leaves out the '<' at end: it belongs to the next tag, and FindTagStart finds it there in
    // the next call.
    context.consumedLength = end - context.pieceStart;
    context.position = end;
    context.positionValid = 1;
    context.state = kSeekTagStart;
    return 1;
}

// The tests stand in the order of the sub-steps, so one call can run from '<' to '>' and a resumed
// call enters at the step where the data ran out. A sub-step that returns 0 or less ends the call
// with that result. <DOC Duplex=1> goes through four sub-steps and returns kParseTag with command
// 3.
int ParserManager::Parse(ParserContext& context) {
    int result = 0;
    if (context.state & kSeekTagStart) {
        if ((result = FindTagStart(context)) <= 0) {
            return result;
        }
    }
    if (context.state & kTagName) {
        if ((result = ReadTagName(context)) <= 0) {
            return result;
        }
    }
    if (context.state & kSizeAttribute) {
        if ((result = ReadSizeAttribute(context)) <= 0) {
            return result;
        }
    }
    if (context.state & kDuplexAttribute) {
        if ((result = ReadDuplexAttribute(context)) <= 0) {
            return result;
        }
    }
    if (context.state & kOptionAttribute) {
        if ((result = ReadOptionAttribute(context)) <= 0) {
            return result;
        }
    }
    if (context.state & kSeekTagEnd) {
        if ((result = FindTagEnd(context)) <= 0) {
            return result;
        }
        context.command = CommandOfTagId(context.tagId);
        // Returns before the payload is skipped and keeps its size in the context, so the caller
        // can learn it. The next call goes on with SkipPayload.
        if (context.state == kPayload) {
            return kParsePayloadTag;
        }
        context.payloadRemaining = -1;
        context.payloadSize = -1;
        return kParseTag;
    }
    if (context.state & kPayload) {
        if ((result = SkipPayload(context)) <= 0) {
            return result;
        }
        // Back to "no payload"; otherwise the next tag without a size would be taken for one with
        // a payload in FindTagEnd.
        context.payloadRemaining = -1;
        context.payloadSize = -1;
        return kParsePayloadEnd;
    }
    return kParseBadValue;
}

} // namespace Tarn
