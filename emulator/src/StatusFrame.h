#pragma once
// The bytes the printer sends back: a reply text, its terminating zero, and the binary status frame.
//
// Wire form of an answer (numbers big-endian):
//
//   reply text | 0x00 | frame length (2 bytes) | frame
//   frame:  0x10, config, info, warning, error (4 bytes each)
//           0x02, session (2 bytes)
//           0x04, extension word (4 bytes)      once per extension word, 0 to 4 times
//           0x00                                end of the block list
//
// One frame serves both status readers of the suite. The block reader takes length-prefixed blocks after the
// two bytes that follow the text's zero: 16 bytes of words, 2 bytes of session, then 4-byte extension blocks
// until a zero length. The byte-wise reader sees the same bytes at fixed offsets from the text's zero + 1:
// 0x10 at offset 2, raw bytes 0-15 at 3, 0x02 at 19, the session at 20, and an 0x04 marker with four bytes
// at 22, 27, 32 and 37, which it reads only while the chain bits say a word follows (raw byte 0 bit 3 for
// the first, bit 7 of raw bytes 16, 20 and 24 for the next). StatusWords keeps those bits equal to the
// number of extension blocks written, so both readers stop at the same word. The two bytes after the zero,
// which neither reader interprets, carry the frame's length so that a link reader knows where the answer
// ends; the frame also ends itself with its zero length byte.
//
// A status asked for by half-closing a connection is the same answer with an empty reply text.
#include "StatusWords.h"

#include <string>

namespace kyvemu {

class StatusFrame {
public:
    // Deliberate faults for tests of the readers' error paths.
    enum class Fault {
        kNone,
        kWordMarker,      // word block length 0x11 instead of 0x10: both readers reject the frame
        kSessionMarker,   // session block length 0x03 instead of 0x02: both readers reject the frame
        kExtensionMarker, // first extension block length 0x03: the byte-wise reader rejects, the block reader
                          // keeps the words and drops the extensions
        kShort,           // the frame cut after 10 bytes
    };

    // Parses a fault name as the control channel and profiles write it ("none", "marker", "session",
    // "ext-marker", "short"); false for an unknown name.
    static bool FaultFromName(const std::string& name, Fault* fault);

    // The frame alone (from the 0x10 length byte to the closing zero).
    static std::string Build(const StatusWords& status, Fault fault = Fault::kNone);

    // A whole answer: text, zero, frame length, frame. With withFrame false (a printer that sends no status
    // frame), only the text and its zero.
    static std::string BuildAnswer(const std::string& text, const StatusWords& status, bool withFrame,
                                   Fault fault = Fault::kNone);
};

} // namespace kyvemu
