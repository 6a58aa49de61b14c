// The printer wire as a client sees it: commands, replies, status frames read by both status readers,
// half-close status reads, shared printer state across links, raw data blocks and job streams.
#include "EmulatorFixture.h"

#include <chrono>

using emutest::FrameStatus;
using emutest::ParseFrame;
using emutest::ParseRawStatus;
using emutest::RawStatusRecord;
using emutest::ReplyText;

// Talks to a running emulator over TCP links and compares reply texts, the status frames behind
// them and the journal read through control_. Exchange() gets one command answered,
// StatusByHalfClose() reads the status alone, and Link() gives a link that a test drives itself.
// ExpectReadersAgree() decodes the same answer with two readers and compares the results. Session,
// claim and status belong to the printer, so a change made on one link shows on the next. Start-up
// and the link helpers come from the fixture.
class EmulatorWire : public emutest::EmulatorFixture {};

namespace {

// Big-endian: 00 20 00 00 at offset 4 gives 0x00200000. Each byte is widened to uint32_t before
// its shift, since a plain uint8_t would become a signed int and a byte of 0x80 or more shifted by
// 24 would reach the sign bit. The offset may be at most 28.
uint32_t WordAt(const std::array<uint8_t, 32>& raw, int offset) {
    return (uint32_t(raw[offset]) << 24) | (uint32_t(raw[offset + 1]) << 16) | (uint32_t(raw[offset + 2]) << 8) |
           uint32_t(raw[offset + 3]);
}

// Both readers accept the answer's status and agree on every word and the session.
void ExpectReadersAgree(const std::string& answer) {
    RawStatusRecord raw = ParseRawStatus(answer);
    FrameStatus frame = ParseFrame(answer);
    // A failed ASSERT leaves only this helper, so the comparisons below never see a rejected
    // record, but the calling test goes on with its next line.
    ASSERT_TRUE(raw.valid) << "byte-wise reader rejected the status";
    ASSERT_TRUE(frame.valid) << "block reader rejected the frame";
    EXPECT_EQ(raw.session, frame.sessionId);
    EXPECT_EQ(WordAt(raw.raw, 0), frame.config);
    EXPECT_EQ(WordAt(raw.raw, 4), frame.info);
    EXPECT_EQ(WordAt(raw.raw, 8), frame.warning);
    EXPECT_EQ(WordAt(raw.raw, 12), frame.error);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(WordAt(raw.raw, 16 + 4 * i), frame.ext[i]) << "extension word " << i;
    }
}

const char kEsc = 0x1b;
const char kCr = 0x0d;

// Frames a command as the wire carries it: Command("Rsn") is the five bytes 1B 52 73 6E 0D. Text
// holding ESC or CR is not escaped.
std::string Command(const std::string& text) {
    return std::string(1, kEsc) + text + kCr;
}

// The XOR of two joined strings is the XOR of their separate values, and empty text gives 0. The
// firmware test relies on the first to choose a byte that brings a checksum to a wanted value.
uint8_t Xor(const std::string& bytes) {
    uint8_t x = 0;
    for (unsigned char c : bytes) {
        x ^= c;
    }
    return x;
}

} // namespace

TEST_F(EmulatorWire, IdentityAndSimpleReadsAnswerWithAFrameBothReadersAccept) {
    const struct {
        const char* command;
        const char* reply;
    } kCases[] = {
        {"Rtp", "Kyvern Oravin"},
        {"Rtp;a", "Kyvern Oravin"},
        {"Rtp;d", "3"},
        {"Rfv", "F1301"},
        {"Rsn", "K0A1B2C3D4"},
        {"Rkn", "HK0042"},
        {"Rzp", "EUR"},
        {"Rck", "5A3C91E2"},
        {"Echo;Ready", "Ready"},
        {"Rsid", "0"},
        {"Scs", "OK"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.command);
        std::string answer = Exchange(c.command);
        EXPECT_EQ(ReplyText(answer), c.reply);
        ExpectReadersAgree(answer);
        RawStatusRecord raw = ParseRawStatus(answer);
        EXPECT_EQ(raw.session, 0);
        EXPECT_EQ(raw.raw[1] & 0x12, 0x12) << "flip-over and magnetic options of the default profile";
        EXPECT_EQ(raw.raw[7] & 0x04, 0x04) << "job data taken";
        EXPECT_EQ(raw.raw[0] & 0x08, 0) << "no extension word by default";
    }
}

TEST_F(EmulatorWire, SupervisionCommandsAndRefusedCommandsGetTheirReply) {
    // An unknown name gets "ERROR CDE", as does an empty command (ESC, CR); a known name with
    // missing or unfit parameters gets "ERROR PARAMETRES". 65536 is one past the largest 16-bit
    // session and is refused, not wrapped to 0.
    const struct {
        const char* command;
        const char* reply;
    } kCases[] = {
        {"Xyz", "ERROR CDE"},
        {"", "ERROR CDE"},
        {"Psid", "ERROR PARAMETRES"},
        {"Psid;abc", "ERROR PARAMETRES"},
        {"Psid;65536", "ERROR PARAMETRES"},
        {"Pcla;2", "ERROR PARAMETRES"},
        {"Df", "ERROR PARAMETRES"},
        {"Echo", "ERROR PARAMETRES"},
        {"Ppcid;PC1;6", "OK"},
        {"Ppcid;0", "OK"},
        {"Ppcid", "ERROR PARAMETRES"},
        {"Psmgr;2", "OK"},
        {"Psmgr;0", "OK"},
        {"Psmgr;22", "ERROR PARAMETRES"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.command);
        std::string answer = Exchange(c.command);
        EXPECT_EQ(ReplyText(answer), c.reply);
        ExpectReadersAgree(answer);
    }
    EXPECT_EQ(ReplyText(Exchange("Rsid")), "0") << "refused session commands change nothing";
}

TEST_F(EmulatorWire, HalfCloseWithoutCommandGetsTheStatusAtOnceThenTheLinkCloses) {
    auto link = Link();
    link->HalfClose();
    std::string answer = link->ReadAnswer(2000);
    // An empty string means that no answer came; a status answer is not empty, as its empty text
    // is still followed by a zero byte and the frame.
    ASSERT_FALSE(answer.empty());
    EXPECT_EQ(ReplyText(answer), "");
    ExpectReadersAgree(answer);
    std::string rest;
    EXPECT_TRUE(link->WaitClosed(2000, &rest));
    EXPECT_TRUE(rest.empty());

    std::vector<kyvemu::EmulatorJournalEntry> entries;
    ASSERT_TRUE(control_.WaitForJournal([](const std::vector<kyvemu::EmulatorJournalEntry>& e) { return !e.empty(); },
                                        2000, &entries));
    EXPECT_EQ(entries.back().kind, "status");
    EXPECT_TRUE(entries.back().answered);
}

// Urgent bytes ask for the status on a link that stays open; they are not part of the byte stream, so a
// command around them is answered as usual. A printer without frames closes the link instead.
TEST_F(EmulatorWire, UrgentByteAsksForTheStatusOnALinkThatStaysOpen) {
    auto link = Link();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(link->SendUrgent());
        std::string answer = link->ReadAnswer(2000);
        ASSERT_FALSE(answer.empty()) << "request " << i;
        EXPECT_EQ(ReplyText(answer), "");
        ExpectReadersAgree(answer);
    }
    // The urgent byte falls inside "Rsn": the status must come back while the printer keeps ESC, R
    // and s, and "n" with CR then completes the command.
    ASSERT_TRUE(link->Send("\x1bRs"));
    ASSERT_TRUE(link->SendUrgent());
    EXPECT_EQ(ReplyText(link->ReadAnswer(2000)), "");
    ASSERT_TRUE(link->Send("n\r"));
    EXPECT_EQ(ReplyText(link->ReadAnswer(2000)), "K0A1B2C3D4");

    std::vector<kyvemu::EmulatorJournalEntry> entries;
    ASSERT_TRUE(control_.Journal(&entries));
    size_t statuses = 0;
    for (const auto& entry : entries) {
        EXPECT_NE(entry.kind, "garbage");
        if (entry.kind == "status") {
            ++statuses;
            EXPECT_EQ(entry.note, "on request");
            EXPECT_TRUE(entry.bytes.empty());
        }
    }
    // Three from the loop and one from the middle of the split command.
    EXPECT_EQ(statuses, 4u);

    ASSERT_TRUE(control_.SetFrames(false));
    ASSERT_TRUE(link->SendUrgent());
    std::string rest;
    EXPECT_TRUE(link->WaitClosed(2000, &rest));
    EXPECT_TRUE(rest.empty());
}

// A half-close asks for the status only on a link that has carried no command; after an answered
// one it just ends the link.
TEST_F(EmulatorWire, HalfCloseAfterACommandEndsTheLinkWithoutAnotherStatus) {
    auto link = Link();
    ASSERT_TRUE(link->SendCommand("Rsn"));
    EXPECT_EQ(ReplyText(link->ReadAnswer()), "K0A1B2C3D4");
    link->HalfClose();
    std::string rest;
    EXPECT_TRUE(link->WaitClosed(2000, &rest));
    EXPECT_TRUE(rest.empty());
}

TEST_F(EmulatorWire, SessionsAndClaimsBelongToThePrinterNotTheLink) {
    auto holder = Link();
    // 4660 is 0x1234, whose two bytes differ, so a session read in the wrong byte order would show
    // as 13330.
    ASSERT_TRUE(holder->SendCommand("Psid;4660;45"));
    std::string answer = holder->ReadAnswer();
    EXPECT_EQ(ReplyText(answer), "OK");
    EXPECT_EQ(ParseFrame(answer).sessionId, 4660) << "the reply's frame already shows the new session";

    std::string status = StatusByHalfClose();
    ExpectReadersAgree(status);
    EXPECT_EQ(ParseRawStatus(status).session, 4660);
    EXPECT_EQ(ParseRawStatus(status).raw[4] & 0x80, 0);

    ASSERT_TRUE(holder->SendCommand("Pcla;1"));
    EXPECT_EQ(ReplyText(holder->ReadAnswer()), "OK");
    status = StatusByHalfClose();
    EXPECT_EQ(ParseRawStatus(status).raw[4] & 0x80, 0x80) << "claim flag seen on another link";
    // The top bit of byte 4 and bit 0x80000000 of the info word are the same flag, read once by
    // each reader.
    EXPECT_EQ(ParseFrame(status).info & 0x80000000u, 0x80000000u);
    EXPECT_EQ(ReplyText(Exchange("Rsid")), "4660");

    // The device manager library's form frees it, and the claim goes with "Pcla;0".
    EXPECT_EQ(ReplyText(Exchange("Psid;0;0;D")), "OK");
    // The holder's link is still open here, yet the claim it made is freed by a command from
    // elsewhere: the printer does not tie it to a link.
    EXPECT_EQ(ReplyText(Exchange("Pcla;0")), "OK");
    status = StatusByHalfClose();
    EXPECT_EQ(ParseRawStatus(status).session, 0);
    EXPECT_EQ(ParseRawStatus(status).raw[4] & 0x80, 0);
    // The centre service's form.
    EXPECT_EQ(ParseFrame(Exchange("Psid;32773")).sessionId, 32773);
}

TEST_F(EmulatorWire, ExtensionWordsZeroToFourReadTheSameThroughBothReaders) {
    // None of the words has its top bit set, so the chain bit the printer adds can be masked off
    // and checked by itself.
    const uint32_t kWords[4] = {0x00080000u, 0x00400000u, 0x12345678u, 0x0000ABCDu};
    for (int count = 0; count <= 4; ++count) {
        SCOPED_TRACE(count);
        ASSERT_TRUE(control_.SetExtensions(std::vector<uint32_t>(kWords, kWords + count))) << control_.LastError();
        std::string status = StatusByHalfClose();
        ExpectReadersAgree(status);
        RawStatusRecord raw = ParseRawStatus(status);
        FrameStatus frame = ParseFrame(status);
        EXPECT_EQ(frame.extCount, count);
        EXPECT_EQ((raw.raw[0] & 0x08) != 0, count > 0) << "extension flag";
        for (int i = 0; i < 4; ++i) {
            if (i < count) {
                EXPECT_EQ(frame.ext[i] & 0x7FFFFFFFu, kWords[i]);
                // With three words, the first two go out with 0x80000000 added (0x80080000 and
                // 0x80400000) and the third as given, which tells a reader to stop.
                EXPECT_EQ((frame.ext[i] & 0x80000000u) != 0, i + 1 < count) << "chain bit of word " << i;
            } else {
                EXPECT_EQ(frame.ext[i], 0u);
            }
        }
    }
}

TEST_F(EmulatorWire, RawStatusFromControlKeepsItsChainOfExtensions) {
    std::array<uint8_t, 32> raw{};
    raw[0] = 0x08;  // one extension follows
    raw[9] = 0x02;  // cover open
    raw[16] = 0x80; // and a second
    raw[19] = 0x11;
    raw[23] = 0x22; // second word, chain bit clear: no third
    raw[27] = 0x33; // would be a third word: not announced, so not sent
    ASSERT_TRUE(control_.SetRawStatus(raw)) << control_.LastError();
    std::string status = StatusByHalfClose();
    ExpectReadersAgree(status);
    // Counted along the announcing bits, not by non-zero bytes: byte 0 announces the word at 16,
    // byte 16 the word at 20, and byte 20 is zero, so the 0x33 in the word at 24 is dropped.
    EXPECT_EQ(ParseFrame(status).extCount, 2);
    EXPECT_EQ(ParseRawStatus(status).raw[9], 0x02);
    EXPECT_EQ(ParseRawStatus(status).raw[19], 0x11);
    EXPECT_EQ(ParseRawStatus(status).raw[23], 0x22);
    EXPECT_EQ(ParseRawStatus(status).raw[27], 0x00);
}

TEST_F(EmulatorWire, GarbageIsSkippedAndRecordedAndCommandsSurviveAnySplit) {
    auto link = Link();
    // Junk, a command cut short by the next ESC, then a real command.
    std::string junk = std::string("junk\r\n") + '\0' + "\xff" + kEsc + "Rs";
    // The unfinished "Rs" is directly followed by the ESC of "Rfv"; that ESC drops the fragment
    // and starts afresh, so "Rs" and its own ESC land in the garbage.
    ASSERT_TRUE(link->Send(junk + Command("Rfv")));
    EXPECT_EQ(ReplyText(link->ReadAnswer()), "F1301");
    // A command arriving one byte at a time, followed by the optional zero byte.
    std::string split = Command("Rsn") + '\0';
    for (char c : split) {
        ASSERT_TRUE(link->Send(std::string(1, c)));
    }
    EXPECT_EQ(ReplyText(link->ReadAnswer()), "K0A1B2C3D4");
    ASSERT_TRUE(link->SendCommand("Rzp"));
    EXPECT_EQ(ReplyText(link->ReadAnswer()), "EUR");

    std::vector<kyvemu::EmulatorJournalEntry> entries;
    ASSERT_TRUE(control_.Journal(&entries));
    std::string skipped;
    std::vector<std::string> commands;
    for (const auto& e : entries) {
        if (e.kind == "garbage") {
            skipped += e.bytes;
        } else if (e.kind == "command") {
            commands.push_back(e.text);
        }
    }
    EXPECT_EQ(skipped, junk) << "exactly the junk is garbage; the zero after a command is framing";
    EXPECT_EQ(commands, (std::vector<std::string>{"Rfv", "Rsn", "Rzp"}));
}

TEST_F(EmulatorWire, FirmwareBlocksAreTakenRawWithEitherChecksumForm) {
    // Data holding every framing byte; the last byte makes the header+data checksum equal CR.
    std::string data = std::string("\x1b\r\0;\r\x1b", 6) + "firmware" + std::string(1, '\0');
    // The + 1 counts the byte pushed on the next line: data has 15 bytes now, so the header is
    // "Df;16;". It must be built first because the last byte depends on its checksum.
    std::string header = "Df;" + std::to_string(data.size() + 1) + ";";
    // Appending s ^ CR to bytes whose XOR is s leaves CR. The library form's checksum is then a CR
    // itself, right before the closing CR, and a reader that stopped at the first one would end
    // the block early.
    data.push_back(static_cast<char>(Xor(header + data) ^ kCr));
    ASSERT_EQ(Xor(header + data), kCr);

    // The header "Df;16;" XORs to 0x25 and header with data to 0x0D, so the data alone gives 0x28.
    // The bad case sends 0x28 ^ 0x5A = 0x72, which matches neither form.
    const struct {
        const char* name;
        std::string block; // ESC to the closing CR
        std::string after; // optional framing bytes after the CR
        const char* reply;
        const char* note;
    } kCases[] = {
        {"library form", std::string(1, kEsc) + header + data + ";" + char(Xor(header + data)) + kCr,
         std::string(1, '\0'), "OK", "checksum header+data"},
        {"tool form", std::string(1, kEsc) + header + data + ";" + char(Xor(data)) + kCr, ".", "OK", "checksum data"},
        {"bad checksum", std::string(1, kEsc) + header + data + ";" + char(Xor(data) ^ 0x5A) + kCr, "",
         "ERROR PARAMETRES", "checksum bad"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(control_.ClearJournal());
        auto link = Link();
        // Sent in one piece, so a block length misjudged by even a byte would damage the "Rsid"
        // that follows.
        ASSERT_TRUE(link->Send(c.block + c.after + Command("Rsid")));
        std::string answer = link->ReadAnswer();
        EXPECT_EQ(ReplyText(answer), c.reply);
        ExpectReadersAgree(answer);
        EXPECT_EQ(ReplyText(link->ReadAnswer()), "0") << "the next command is read after the block";

        std::vector<kyvemu::EmulatorJournalEntry> entries;
        ASSERT_TRUE(control_.Journal(&entries));
        ASSERT_EQ(entries.size(), 2u) << "no garbage around the block";
        EXPECT_EQ(entries[0].kind, "data");
        // The recorded bytes run from ESC to the closing CR without the optional byte after it,
        // while dataLength counts the 16 data bytes alone.
        EXPECT_EQ(entries[0].bytes, c.block);
        EXPECT_EQ(entries[0].dataLength, data.size());
        EXPECT_NE(entries[0].note.find(c.note), std::string::npos) << entries[0].note;
        EXPECT_EQ(entries[1].text, "Rsid");
    }
}

TEST_F(EmulatorWire, JobStreamIsStoredRawAppliedAndAnsweredOnlyAfterItsDocument) {
    std::string panel = std::string(1, kEsc) + "<END>\r\0binary" + kCr; // payload bytes that look like framing
    std::string head = Command("Psync;1;0") + "<HEADER>" + Command("Psmgr;1") + Command("Pcla;1") + Command("Psid;2") +
                       Command("Psync;2") + "</HEADER>" + Command("Psync;3;1") + "<DOC Duplex=0>" +
                       Command("Psync;3;0");
    // Size comes from the payload itself, so the reader can step over it by count; the "<END>"
    // inside must not end the job.
    std::string card = Command("Psync;5;1") + "<DUVO>" + Command("Psync;5;0") +
                       "<BINARY Size=" + std::to_string(panel.size()) + ">" + panel + "</BINARY>" +
                       Command("Psync;6;1") + "</DUVO>" + Command("Psync;6;0");
    std::string tail = Command("Psync;4;1") + "</DOC>" + Command("Psync;4;0") + Command("Pcla;0") + Command("Psid;0") +
                       Command("Psync;11;1") + "<END>" + Command("Psync;11;0");

    auto link = Link();
    ASSERT_TRUE(link->Send(head));
    // The job's own commands take effect as they arrive: the spooler's session and the claim.
    kyvemu::EmulatorState state;
    // Send() can return before the printer has worked through the bytes, so the state is polled
    // for up to 5 seconds. "Pcla;1" stands before "Psid;2" in the stream, so once session 2 shows,
    // the claim has been applied too.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
        ASSERT_TRUE(control_.State(&state));
    } while (state.session != 2 && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(state.session, 2);
    EXPECT_TRUE(state.Flag("claimed"));

    ASSERT_TRUE(link->Send(card));
    EXPECT_TRUE(link->NothingFor(100)) << "nothing of the document is answered";
    ASSERT_TRUE(link->Send(tail));
    // After the document's end the printer has taken it: the unclaim and the session end are answered (the
    // synchronisation markers are silent, as outside a job).
    EXPECT_EQ(ReplyText(link->ReadAnswer()), "OK");
    EXPECT_EQ(ReplyText(link->ReadAnswer()), "OK");
    ASSERT_TRUE(link->SendCommand("Rsid"));
    std::string answer = link->ReadAnswer();
    EXPECT_EQ(ReplyText(answer), "0") << "the session the job ended";
    EXPECT_TRUE(link->NothingFor(100));

    std::vector<kyvemu::EmulatorJournalEntry> entries;
    ASSERT_TRUE(control_.Journal(&entries));
    std::vector<kyvemu::EmulatorJournalEntry> jobs;
    std::string answered;
    for (const auto& e : entries) {
        if (e.kind == "job") {
            jobs.push_back(e);
        } else if (e.answered) {
            answered += e.text + "=" + e.reply + " ";
        }
    }
    // Only commands after "</DOC>" and after the job reach this list; the claim and session set in
    // the header were applied without an answer.
    EXPECT_EQ(answered, "Pcla;0=OK Psid;0=OK Rsid=0 ");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(jobs[0].complete);
    EXPECT_FALSE(jobs[0].answered);
    EXPECT_EQ(jobs[0].bytes, head + card + tail);
    EXPECT_EQ(jobs[0].tags, (std::vector<std::string>{"HEADER", "/HEADER", "DOC Duplex=0", "DUVO",
                                                      "BINARY Size=" + std::to_string(panel.size()), "/BINARY", "/DUVO",
                                                      "/DOC", "END"}));
    ASSERT_TRUE(control_.State(&state));
    EXPECT_FALSE(state.Flag("claimed"));
}

// A job as a centre supervises it: reads that come inside a document are applied, not answered; reads after
// the document's end (a checkpoint's ribbon and cleaning reads) are answered as outside a job, on the same
// link, while the job goes on; the job still ends with the command after "<END>" and is journalled whole.
TEST_F(EmulatorWire, ReadsAreAnsweredBetweenTheDocumentsOfAJob) {
    // Steps run in order on one link, and an empty list means silence. In "card", Command("Rs") is
    // exactly 4 bytes (ESC, R, s, CR), matching Size=4, so the printer must take it as payload
    // although it looks like a command.
    const struct {
        const char* step;
        std::string bytes;
        std::vector<std::string> replies; // the answers that come, in order
    } kSteps[] = {
        {"header", Command("Psync;1;0") + "<HEADER>" + Command("Rrt;ref") + Command("Psync;2") + "</HEADER>", {}},
        {"document", Command("Psync;3;1") + "<DOC Duplex=1>" + Command("Psync;3;0") + Command("Rrt;ref"), {}},
        {"card", "<DUVO><BINARY Size=4>" + Command("Rs") + "</BINARY>" + Command("Rco;clp") + "</DUVO>", {}},
        {"document end", Command("Psync;4;1") + "</DOC>", {}},
        {"checkpoint reads",
         Command("Rrt;ref") + Command("Rco;clp") + Command("Rzz"),
         {"R5F008E1", "1250", "ERROR CDE"}},
        {"between the documents", Command("Psync;4;0") + Command("Psid;0"), {"OK"}},
        {"second document",
         Command("Psync;3;1") + "<DOC Duplex=0>" + Command("Rrt;ref") + "</DOC>" + Command("Rrt;ref"),
         {"R5F008E1"}},
        {"job end", Command("Psync;11;1") + "<END>" + Command("Psync;11;0"), {}},
        {"after the job", Command("Rrt;ref"), {"R5F008E1"}},
    };
    auto link = Link();
    std::string sent;
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.step);
        ASSERT_TRUE(link->Send(step.bytes));
        // The test goes by the step's name: bytes sent after the job must stay out of this string,
        // which is held against the job's recorded bytes at the end.
        if (std::string(step.step) != "after the job") {
            sent += step.bytes;
        }
        for (const std::string& reply : step.replies) {
            const std::string answer = link->ReadAnswer();
            EXPECT_EQ(ReplyText(answer), reply);
            if (!answer.empty()) {
                ExpectReadersAgree(answer);
            }
        }
        // Silence here also means that an answer read in the next step cannot be left over from
        // this one.
        EXPECT_TRUE(link->NothingFor(100)) << "an answer too many";
    }

    std::vector<kyvemu::EmulatorJournalEntry> entries;
    ASSERT_TRUE(control_.Journal(&entries));
    std::vector<std::string> jobs;
    std::string inJob;
    for (const auto& e : entries) {
        if (e.kind == "job") {
            EXPECT_TRUE(e.complete);
            jobs.push_back(e.bytes);
        } else if (e.kind == "command" && e.note.find("in job") != std::string::npos) {
            inJob += e.text + (e.answered ? "=" + e.reply : "") + " ";
        }
    }
    // The list begins after the first "</DOC>": reads in the header and inside the documents have
    // no "in job" entry of their own and are kept only in the job's bytes. The read after the job
    // lacks that note too.
    EXPECT_EQ(inJob, "Rrt;ref=R5F008E1 Rco;clp=1250 Rzz=ERROR CDE Psync;4;0 Psid;0=OK Psync;3;1 Rrt;ref=R5F008E1 "
                     "Psync;11;1 Psync;11;0 ");
    ASSERT_EQ(jobs.size(), 1u) << "one job, ended by the command after its last end tag";
    EXPECT_EQ(jobs[0], sent);
}
