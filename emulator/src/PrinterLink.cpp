/*
 * Serves one client connection of the virtual printer on a thread of its own. Run waits for bytes,
 * feeds them to the wire parser and passes the events to Handle, which changes the printer model,
 * records the bytes or leads to Answer. Answer applies the configured drop, delay and fault,
 * journals the result and then sends it. The model is touched only inside WithLock, while sleeps
 * and sends happen outside it, so a slow link does not hold up the others. RequestClose cuts the
 * waits short through wake_.
 */
#include "PrinterLink.h"

#include "CommandTable.h"
#include "DeviceCommands.h"
#include "MaintenanceCommands.h"
#include "Journal.h"
#include "PrinterState.h"
#include "SocketIo.h"
#include "StatusFlags.h"
#include "StatusFrame.h"
#include "WireParser.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace kyvemu {

namespace {

// A client that reads nothing for this long loses its link.
constexpr int kSendTimeoutMs = 30000;
// Upper bound of one recv, not of a message: the parser keeps its state between calls, so a
// command or job may span several chunks.
constexpr size_t kReadChunk = 64 * 1024;
// How often a stalled link looks whether the printer goes on again.
constexpr int kStallCheckMs = 20;

// The journal note for a fault put into a frame. kNone gives an empty text, which JoinNotes leaves
// out, so a normal answer gets no extra note.
const char* FaultName(StatusFrame::Fault fault) {
    switch (fault) {
    case StatusFrame::Fault::kNone:
        return "";
    case StatusFrame::Fault::kWordMarker:
        return "fault marker";
    case StatusFrame::Fault::kSessionMarker:
        return "fault session";
    case StatusFrame::Fault::kExtensionMarker:
        return "fault ext-marker";
    case StatusFrame::Fault::kShort:
        return "fault short";
    }
    return "";
}

// Leaves out the separator when one side is empty: "in job" and "dropped" give "in job; dropped",
// while "" and "dropped" give just "dropped".
std::string JoinNotes(const std::string& a, const std::string& b) {
    if (a.empty()) {
        return b;
    }
    if (b.empty()) {
        return a;
    }
    return a + "; " + b;
}

// Needs the state lock, since it writes the printer's status words. The flag's place is looked up
// by name; a bit number of 3, say, gives the mask 8. If the table has no such flag, nothing
// changes.
void SetJobDataTaken(PrinterModel& printer, bool on) {
    if (const StatusFlag* flag = StatusFlags::Find("job_data_taken")) {
        printer.status.SetBits(flag->word, 1u << flag->bit, on);
    }
}

} // namespace

// The state and the journal are kept as references, so both must outlive the link. No thread runs
// until Start.
PrinterLink::PrinterLink(int id, int fd, PrinterState& state, Journal& journal, bool verbose)
    : id_(id), fd_(fd), state_(state), journal_(journal), verbose_(verbose) {}

// RequestClose must come before the join, because the thread may be in a wait without a time
// limit. The last CloseSocket is for a link whose thread never ran; after Run it finds fd_ at -1
// and does nothing.
PrinterLink::~PrinterLink() {
    RequestClose();
    if (thread_.joinable()) {
        thread_.join();
    }
    CloseSocket();
}

bool PrinterLink::Start() {
    // Without a working wake_ the thread's sleeps could not be cut short, so the link is not
    // started. Setting finished_ makes it count as ended.
    if (!wake_.Valid()) {
        CloseSocket();
        finished_ = true;
        return false;
    }
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::exception&) {
        CloseSocket();
        finished_ = true;
        return false;
    }
    return true;
}

void PrinterLink::RequestClose() {
    // Set before the signal, so that a thread woken by it already sees closing_. The link never
    // clears wake_, so later waits end at once too.
    closing_ = true;
    wake_.Signal();
    // The lock keeps the link's thread from closing fd_ between the check and the shutdown; by
    // then the number could belong to another socket. The shutdown also ends a recv that is
    // blocking.
    std::lock_guard<std::mutex> lock(fdMutex_);
    if (fd_ >= 0) {
        ::shutdown(fd_, SHUT_RDWR);
    }
}

void PrinterLink::CloseSocket() {
    std::lock_guard<std::mutex> lock(fdMutex_);
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void PrinterLink::Run() {
    try {
        WireParser parser(CommandTable::MatchDataHeader);
        std::vector<char> buffer(kReadChunk);
        std::vector<WireEvent> events;
        bool sawCommand = false;
        // True when the whole printer is stalled or this link alone. Asked afresh each time, since
        // other threads can change the model.
        auto stalled = [&] {
            return state_.WithLock(
                [&](PrinterModel& printer) { return printer.stalled || printer.stalledLink == id_; });
        };
        while (!closing_) {
            if (stalled()) {
                if (SocketIo::Sleep(wake_.Fd(), kStallCheckMs) == SocketIo::Wait::kWoken) {
                    break;
                }
                continue;
            }
            bool urgent = false;
            // -1 means no time limit: an idle link stays open until the client or RequestClose
            // ends it.
            SocketIo::Wait wait = SocketIo::WaitReadable(fd_, wake_.Fd(), -1, &urgent);
            if (wait != SocketIo::Wait::kReady || closing_) {
                break;
            }
            if (stalled()) {
                continue; // stalled while this link waited: what arrived stays unread
            }
            if (urgent) {
                // An urgent byte asks for the status; it is not part of what the client sends on the link.
                char request = 0;
                const ssize_t got = ::recv(fd_, &request, 1, MSG_OOB);
                if (got == 1) {
                    // Counts as a request, so a later half-close does not send the status a second
                    // time.
                    sawCommand = true;
                    Answer("status", nullptr, std::string(), "on request");
                    if (endLink_) {
                        break;
                    }
                    continue;
                }
                if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
                    continue; // announced, not arrived yet
                }
            }
            // A paced download is read one byte at a time, so that each of its bytes can wait its turn.
            const bool paced = state_.WithLock([](PrinterModel& printer) { return printer.device.downloadPaceMs > 0; });
            // While a pace is set, each read takes one byte, whatever it belongs to; the pause
            // itself follows only while the parser is in data. At a pace of 5 ms, 1000 data bytes
            // take at least 5 seconds.
            ssize_t n = ::recv(fd_, buffer.data(), paced ? 1 : buffer.size(), 0);
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN) {
                    continue;
                }
                break;
            }
            events.clear();
            // The client has finished sending. Finish lets the parser hand out what it still
            // holds, and those events are handled like any others.
            if (n == 0) {
                parser.Finish(&events);
            } else {
                parser.Feed(buffer.data(), static_cast<size_t>(n), &events);
            }
            for (const auto& event : events) {
                if (closing_) {
                    break;
                }
                Handle(event, &sawCommand);
            }
            if (n > 0 && parser.InData() && !PaceDownload()) {
                break;
            }
            // The request to stall is cleared under the same lock that sets the stall, so only one
            // link can take it. The bytes just read have been handled by now; the stall takes hold
            // at the top of the next pass.
            if (parser.InJob()) {
                state_.WithLock([&](PrinterModel& printer) {
                    if (printer.stallInJob) {
                        printer.stallInJob = false;
                        if (printer.stallJobLinkOnly) {
                            printer.stalledLink = id_;
                        } else {
                            printer.stalled = true;
                        }
                    }
                });
            }
            if (n == 0) {
                // Half-closed by the client. Without a command on this link that asks for the status.
                if (!sawCommand && !closing_) {
                    Answer("status", nullptr, std::string(), std::string());
                }
                break;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kyvern-emulator: link %d: %s\n", id_, e.what());
    }
    // Reached after an exception too. The socket is closed before finished_ is set, so Finished()
    // tells the truth about both, and a join after it is short.
    CloseSocket();
    finished_ = true;
}

// Turns one parser event into model changes, journal entries and answers. sawCommand is set for
// what counts as a request, so that the closing half-close brings no extra status.
void PrinterLink::Handle(const WireEvent& event, bool* sawCommand) {
    switch (event.kind) {
    case WireEvent::Kind::kCommand:
        *sawCommand = true;
        HandleCommand(event, std::string());
        return;
    case WireEvent::Kind::kDataBlock: {
        *sawCommand = true;
        CommandAnswer answer =
            state_.WithLock([&](PrinterModel& printer) { return CommandTable::AnswerData(printer, event); });
        if (verbose_) {
            std::fprintf(stderr, "kyvern-emulator: link %d: %s<%zu bytes> -> %s\n", id_,
                         Journal::Printable(event.text).c_str(), event.payload.size(),
                         Journal::Printable(answer.reply).c_str());
        }
        // The kind "data" keeps commandDelaysMs out of play; only the general answer delay
        // applies.
        Answer("data", &event, answer.reply, answer.note);
        return;
    }
    case WireEvent::Kind::kJobCommand:
        if (event.betweenDocuments) {
            // The printer has taken the document: it answers as it does outside a job, and the command stays
            // part of the job's bytes.
            HandleCommand(event, "in job");
            return;
        }
        // Inside a document a command changes the model but gets no answer and no journal entry of
        // its own.
        state_.WithLock([&](PrinterModel& printer) {
            // The job's data is arriving: the printer has not taken all of it yet.
            if (printer.jobDataTakenFollowsJobs) {
                SetJobDataTaken(printer, false);
            }
            CommandTable::ApplyInJob(printer, event.text);
        });
        return;
    case WireEvent::Kind::kJob: {
        *sawCommand = true;
        JournalEntry entry;
        entry.link = id_;
        entry.kind = "job";
        entry.bytes = event.raw;
        entry.dataLength = event.raw.size();
        entry.complete = event.complete;
        entry.tags = event.tags;
        entry.note = event.complete ? "" : "incomplete";
        // Only a job that arrived whole sets the flag again. If the job's commands cleared it and
        // the job then breaks off, it stays cleared.
        if (event.complete) {
            state_.WithLock([&](PrinterModel& printer) {
                if (printer.jobDataTakenFollowsJobs) {
                    SetJobDataTaken(printer, true);
                }
            });
        }
        if (verbose_) {
            std::fprintf(stderr, "kyvern-emulator: link %d: job stream of %zu bytes%s\n", id_, event.raw.size(),
                         event.complete ? "" : " (incomplete)");
        }
        journal_.Append(std::move(entry));
        return;
    }
    case WireEvent::Kind::kGarbage: {
        // Recorded but not answered. sawCommand stays as it was, so a client that sent nothing
        // else still gets the status on its half-close.
        JournalEntry entry;
        entry.link = id_;
        entry.kind = "garbage";
        entry.bytes = event.raw;
        entry.dataLength = event.raw.size();
        journal_.Append(std::move(entry));
        return;
    }
    }
}

void PrinterLink::HandleCommand(const WireEvent& event, const std::string& note) {
    CommandAnswer answer = state_.WithLock([&](PrinterModel& printer) {
        // Compared before and after within one lock, so a change can only come from this command.
        // The stored id lets AnswerSent tell which link's answer the restart waits for.
        const unsigned asks = printer.device.restart.asks;
        CommandAnswer made = CommandTable::Answer(printer, event.text);
        if (printer.device.restart.asks != asks) {
            printer.device.restart.link = id_; // due once this command's answer is out
        }
        return made;
    });
    // The hold is slept without the state lock, so the other links are still answered meanwhile.
    if (answer.holdMs > 0) {
        if (SocketIo::Sleep(wake_.Fd(), answer.holdMs) == SocketIo::Wait::kWoken) {
            JournalEntry entry;
            entry.link = id_;
            entry.kind = "command";
            entry.bytes = event.raw;
            entry.text = event.text;
            entry.note = JoinNotes(note, "link closed before the answer");
            journal_.Append(std::move(entry));
            // What the command does after its hold still happens when the link is closed; only the
            // answer is left out.
            state_.WithLock([&](PrinterModel& printer) {
                if (answer.afterHold) {
                    answer.afterHold(printer, answer);
                }
            });
            return;
        }
        state_.WithLock([&](PrinterModel& printer) {
            if (answer.afterHold) {
                answer.afterHold(printer, answer);
            }
        });
    }
    if (verbose_) {
        std::fprintf(stderr, "kyvern-emulator: link %d: %s -> %s\n", id_, Journal::Printable(event.text).c_str(),
                     answer.silent ? "(silent)" : Journal::Printable(answer.reply).c_str());
    }
    // Returns before Answer, so a silent command uses up neither a drop nor a fault.
    if (answer.silent) {
        JournalEntry entry;
        entry.link = id_;
        entry.kind = "command";
        entry.bytes = event.raw;
        entry.text = event.text;
        entry.note = JoinNotes(note, answer.note);
        journal_.Append(std::move(entry));
        return;
    }
    Answer("command", &event, answer.reply, JoinNotes(note, answer.note));
}

// The order is fixed: take a drop, wait out the delay, build the frame, journal it, send it, then
// see whether a restart is due. event is null for a status request, whose entry then has no bytes
// or text.
bool PrinterLink::Answer(const std::string& kind, const WireEvent* event, const std::string& replyText,
                         const std::string& note) {
    JournalEntry entry;
    entry.link = id_;
    entry.kind = kind;
    if (event != nullptr) {
        entry.bytes = event->raw;
        entry.text = event->text;
        entry.complete = event->complete;
        if (event->kind == WireEvent::Kind::kDataBlock) {
            entry.dataLength = event->payload.size();
        }
    }
    entry.note = note;

    int delayMs = 0;
    bool drop = state_.WithLock([&](PrinterModel& printer) {
        delayMs = printer.answerDelayMs;
        if (kind == "command") {
            // Looked up by the whole command text. The longer delay wins and the two are not
            // added: 200 ms in general and 500 ms for this command give 500 ms.
            auto slow = printer.commandDelaysMs.find(entry.text);
            if (slow != printer.commandDelaysMs.end()) {
                delayMs = std::max(delayMs, slow->second);
            }
        }
        return printer.TakeDrop();
    });
    if (drop) {
        entry.note = JoinNotes(entry.note, "dropped");
        journal_.Append(std::move(entry));
        // A status link is ended without a word, as a half-closed one always is; a command link stays open.
        if (kind == "status") {
            endLink_ = true;
        }
        return true;
    }
    if (delayMs > 0 && SocketIo::Sleep(wake_.Fd(), delayMs) == SocketIo::Wait::kWoken) {
        entry.note = JoinNotes(entry.note, "link closed before the answer");
        journal_.Append(std::move(entry));
        return false;
    }
    StatusFrame::Fault fault = StatusFrame::Fault::kNone;
    std::string bytes;
    bool withFrame = true;
    bool bareStatus = false;
    size_t pieceSize = 0;
    int piecePauseMs = 0;
    state_.WithLock([&](PrinterModel& printer) {
        // Done after the delay, so the frame shows the status at sending time rather than at the
        // request. Settle goes first so that what it changes is in the frame.
        MaintenanceCommands::Settle(printer);
        withFrame = printer.framesInReplies;
        // A fault is taken only when a frame goes out; answers without one do not count faultCount
        // down.
        fault = withFrame ? printer.TakeFault() : StatusFrame::Fault::kNone;
        bytes = StatusFrame::BuildAnswer(replyText, printer.status, withFrame, fault);
        bareStatus = printer.device.bareStatusAnswers;
        pieceSize = printer.device.answerPieceSize;
        piecePauseMs = printer.device.answerPiecePauseMs;
    });
    if (kind == "status" && !withFrame && !bareStatus) {
        // A printer without status frames has nothing to say to a status request: it ends the link, so the
        // client learns it at once rather than at its time-out.
        entry.note = JoinNotes(entry.note, "no frame");
        journal_.Append(std::move(entry));
        endLink_ = true;
        return true;
    }
    // Recorded before sending, so that whoever has read the answer finds it in the journal.
    entry.note = JoinNotes(entry.note, FaultName(fault));
    entry.answered = true;
    entry.reply = replyText;
    uint64_t seq = journal_.Append(std::move(entry));
    bool sent = pieceSize == 0 ? SocketIo::SendAll(fd_, bytes, wake_.Fd(), kSendTimeoutMs)
                               : SendInPieces(bytes, pieceSize, piecePauseMs);
    // The entry was written as answered before the send, so a failed send has to correct it by its
    // sequence number.
    if (!sent) {
        journal_.MarkNotAnswered(seq, "send failed");
    }
    // Asked whether or not the send succeeded. If a restart waited for this answer, the signal
    // wakes the server's restart loop, after the state lock has been released.
    if (state_.WithLock([this](PrinterModel& printer) { return DeviceCommands::AnswerSent(printer, id_); })) {
        state_.RestartDue().Signal();
    }
    return sent;
}

bool PrinterLink::PaceDownload() {
    // Counts the byte and reads the pace under one lock. If the pace was switched off since the
    // byte was read, this gives 0 and there is no pause.
    const int paceMs = state_.WithLock([](PrinterModel& printer) {
        if (printer.device.downloadPaceMs > 0) {
            ++printer.device.pacedBytes;
        }
        return printer.device.downloadPaceMs;
    });
    return paceMs == 0 || SocketIo::Sleep(wake_.Fd(), paceMs) != SocketIo::Wait::kWoken;
}

// pieceSize must not be 0, or the loop would not advance; Answer sends in one go in that case. 10
// bytes in pieces of 4 go out as 4, 4 and 2 with two pauses. The send time-out starts anew for
// each piece.
bool PrinterLink::SendInPieces(const std::string& bytes, size_t pieceSize, int pauseMs) {
    for (size_t at = 0; at < bytes.size(); at += pieceSize) {
        if (at > 0 && SocketIo::Sleep(wake_.Fd(), pauseMs) == SocketIo::Wait::kWoken) {
            return false;
        }
        if (!SocketIo::SendAll(fd_, bytes.substr(at, pieceSize), wake_.Fd(), kSendTimeoutMs)) {
            return false;
        }
    }
    return true;
}

} // namespace kyvemu
