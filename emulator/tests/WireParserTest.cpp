// The wire parser on its own: the same events whatever pieces the bytes come in, and what a cut leaves.
#include "CommandTable.h"
#include "WireParser.h"

#include <gtest/gtest.h>

using kyvemu::CommandTable;
using kyvemu::WireEvent;
using kyvemu::WireParser;

namespace {

const char kEsc = 0x1b;
const char kCr = 0x0d;

// Frames a command with one byte on each side, so its raw size is the text's length plus 2: "Rsn"
// gives 5.
std::string Command(const std::string& text) {
    return std::string(1, kEsc) + text + kCr;
}

// Writes each event as kind[raw size,text,complete or cut], so a whole sequence compares as one
// string. The kind's value indexes kKinds, whose order therefore has to follow WireEvent::Kind.
std::string Describe(const std::vector<WireEvent>& events) {
    static const char* kKinds[] = {"command", "data", "job-command", "job", "garbage"};
    std::string out;
    for (const auto& e : events) {
        out += std::string(kKinds[static_cast<int>(e.kind)]) + "[" + std::to_string(e.raw.size()) + "," + e.text + "," +
               (e.complete ? "complete" : "cut") + "] ";
    }
    return out;
}

// One parser takes all the pieces, so its state has to carry over the cuts. piece must be above
// zero or the loop would not advance; finish makes the parser give up what it still holds at the
// end.
std::vector<WireEvent> ParseInPieces(const std::string& bytes, size_t piece, bool finish) {
    WireParser parser(CommandTable::MatchDataHeader);
    std::vector<WireEvent> events;
    for (size_t at = 0; at < bytes.size(); at += piece) {
        parser.Feed(bytes.data() + at, std::min(piece, bytes.size() - at), &events);
    }
    if (finish) {
        parser.Finish(&events);
    }
    return events;
}

// Garbage, commands with and without the zero byte, a firmware block holding framing bytes, a job stream
// with a binary payload, and a command after it.
std::string MixedStream() {
    // The explicit count of 8 keeps the zero byte, at which a plain C string would end. The same
    // goes for the panel bytes below.
    std::string data = std::string("\x1b\r\0<END>", 8);
    std::string header = "Df;" + std::to_string(data.size()) + ";";
    uint8_t x = 0;
    // The check byte is the XOR of the header and the data; the ESC before them and the ";" after
    // them stay out of it.
    for (unsigned char c : header + data) {
        x ^= c;
    }
    std::string panel = std::string("\r\x1b<END>\0", 8);
    return std::string("noise") + Command("Rsn") + '\0' + Command("Rfv") + std::string(1, kEsc) + header + data + ";" +
           char(x) + kCr + '\0' + Command("Psync;1;0") + "<HEADER>" + Command("Psid;2") +
           "<BINARY Size=" + std::to_string(panel.size()) + ">" + panel + "</BINARY>" + Command("Psync;11;1") +
           "<END>" + Command("Psync;11;0") + Command("Rsid");
}

} // namespace

TEST(EmulatorWireParser, GivesTheSameEventsWhateverPiecesTheBytesComeIn) {
    std::string stream = MixedStream();
    std::vector<WireEvent> whole = ParseInPieces(stream, stream.size(), true);
    // The data block's 17 bytes are ESC, 5 of header, 8 of data, ";", the check byte and CR; the
    // zero bytes after commands count nowhere. Job commands are reported ahead of their job, whose
    // 88 bytes hold them again: 43 in the four commands and 45 in the tags and the payload.
    EXPECT_EQ(Describe(whole), "garbage[5,,complete] command[5,Rsn,complete] command[5,Rfv,complete] "
                               "data[17,Df;8;,complete] job-command[11,Psync;1;0,complete] "
                               "job-command[8,Psid;2,complete] job-command[12,Psync;11;1,complete] "
                               "job-command[12,Psync;11;0,complete] job[88,,complete] command[6,Rsid,complete] ");
    for (size_t piece = 1; piece < 24; ++piece) {
        SCOPED_TRACE(piece);
        std::vector<WireEvent> pieces = ParseInPieces(stream, piece, true);
        // An assertion that stops the test, because the loop below indexes pieces by the size of
        // whole.
        ASSERT_EQ(Describe(pieces), Describe(whole));
        for (size_t i = 0; i < whole.size(); ++i) {
            // Describe shows only the sizes of the raw bytes, so their content is compared here.
            EXPECT_EQ(pieces[i].raw, whole[i].raw);
        }
    }
}

TEST(EmulatorWireParser, ACutLeavesGarbageOrAnIncompleteBlock) {
    // An unfinished command ends as garbage, while an unfinished data block or job keeps its kind
    // and is marked cut. The last two cases open no job: "Psync;2" is an ordinary command, and
    // "<DOC>" outside a job is garbage.
    const struct {
        std::string bytes;
        const char* events;
    } kCases[] = {
        {std::string(1, kEsc) + "Rs", "garbage[3,,complete] "},
        {std::string(1, kEsc) + "Df;10;abc", "data[10,Df;10;,cut] "},
        {Command("Psync;1;0") + "<HEADER>" + Command("Psid;2") + "<BINARY Size=100>xy",
         "job-command[11,Psync;1;0,complete] job-command[8,Psid;2,complete] job[46,,cut] "},
        {Command("Psync;2"), "command[9,Psync;2,complete] "},
        {"<DOC>", "garbage[5,,complete] "},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(Describe(ParseInPieces(c.bytes, c.bytes.size(), true)), c.events);
    }
}

TEST(EmulatorWireParser, AnOversizedOrUnreadableDataHeaderIsACommandAndResynchronises) {
    // The length has eleven digits, more than 32 bits can hold. The command ends at the second
    // ";", giving 16 raw bytes without a CR; "junk" is then garbage up to the next ESC, where
    // parsing finds its feet again.
    std::string bytes = std::string(1, kEsc) + "Df;99999999999;junk" + Command("Rsn");
    EXPECT_EQ(Describe(ParseInPieces(bytes, bytes.size(), true)),
              "command[16,Df;99999999999;,complete] garbage[4,,complete] command[5,Rsn,complete] ");
}

// Which job commands come between documents (after "</DOC>", before the next "<DOC ...>"), whatever pieces
// the bytes come in; the header's commands and those inside a document do not.
TEST(EmulatorWireParser, MarksTheJobCommandsBetweenDocuments) {
    // "<DOCX>" is there to be mistaken for a document's start, and "</DOC Note=1>" for something
    // other than its end. The command that closes the job after "<END>" still counts as between
    // documents; "Rg" after it is outside the job.
    const std::string stream = Command("Psync;1;0") + "<HEADER>" + Command("Ra") + "</HEADER><DOC Duplex=1>" +
                               Command("Rb") + "<DOCX>" + Command("Rc") + "</DOC>" + Command("Rd") + "<DOC>" +
                               Command("Re") + "</DOC Note=1>" + Command("Rf") + "<END>" + Command("Psync;1;1") +
                               Command("Rg");
    for (size_t piece : {stream.size(), size_t(1), size_t(5)}) {
        SCOPED_TRACE(piece);
        std::string marks;
        for (const WireEvent& e : ParseInPieces(stream, piece, true)) {
            if (e.kind == WireEvent::Kind::kJobCommand || e.kind == WireEvent::Kind::kCommand) {
                marks += e.text +
                         (e.kind == WireEvent::Kind::kCommand ? ":top"
                          : e.betweenDocuments                ? ":taken"
                                                              : "") +
                         " ";
            }
        }
        EXPECT_EQ(marks, "Psync;1;0 Ra Rb Rc Rd:taken Re Rf:taken Psync;1;1:taken Rg:top ");
    }
}
