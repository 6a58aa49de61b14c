/*
 * Turns one line of JSON into a change or a reading of the virtual printer and gives back one JSON
 * answer. Handle parses the line, finds the handler by its "op" in kOps and runs it; the handler
 * reads its fields through TextOf, BoolOf and NumberOf, which throw ControlError on a bad value.
 * Printer state is touched only inside context.state.WithLock, while calls to the server and the
 * journal are made outside it. Handle adds "ok" after a handler returns, and turns an exception
 * into "ok": false with an "error" text.
 */
#include "ControlCommands.h"

#include "FirmwareCommands.h"
#include "Journal.h"
#include "MaintenanceCommands.h"
#include "PrinterServer.h"
#include "PrinterState.h"
#include "StatusFlags.h"

#include <Poco/Dynamic/Var.h>
#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kyvemu {

namespace {

// A refusal whose text goes to the client unchanged as "error". Handlers throw it rather than fill
// in the answer, so a message should name the field and what it accepts.
class ControlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using Request = Poco::JSON::Object::Ptr;
using Handler = void (*)(const Request& request, ControlContext& context, Poco::JSON::Object& answer);

// Gives the value of a key that must be present. The value is copied into *holder and the returned
// reference points there, so it stays valid only as long as the caller's holder does.
const Poco::Dynamic::Var& Required(const Request& request, const std::string& key, Poco::Dynamic::Var* holder) {
    if (!request->has(key)) {
        throw ControlError("missing \"" + key + "\"");
    }
    *holder = request->get(key);
    return *holder;
}

std::string TextOf(const Request& request, const std::string& key) {
    Poco::Dynamic::Var value;
    // There is no conversion: {"name":5} is refused, not read as "5".
    if (!Required(request, key, &value).isString()) {
        throw ControlError("\"" + key + "\" must be a text");
    }
    return value.extract<std::string>();
}

bool BoolOf(const Request& request, const std::string& key) {
    Poco::Dynamic::Var value;
    // Only a JSON true or false passes; the text "true" is refused, so a misquoted value cannot
    // switch something by accident.
    if (!Required(request, key, &value).isBoolean()) {
        throw ControlError("\"" + key + "\" must be true or false");
    }
    return value.extract<bool>();
}

// A whole number in [min, max]: a JSON number, or a text in decimal or "0x" hexadecimal.
int64_t NumberOf(const Request& request, const std::string& key, int64_t min, int64_t max) {
    Poco::Dynamic::Var value;
    Required(request, key, &value);
    int64_t result = 0;
    if (value.isString()) {
        std::string text = value.extract<std::string>();
        char* end = nullptr;
        // strtoll reports an overflow through errno but does not reset it on success, so a value
        // left by an earlier call would make a good number look bad.
        errno = 0;
        // Base 0 lets the prefix choose the base: "0x10" gives 16 and "10" gives 10, while a
        // leading zero alone means octal, so "010" gives 8.
        long long parsed = std::strtoll(text.c_str(), &end, 0);
        // The end pointer catches trailing characters, as in "12x". An empty text needs its own
        // test, since strtoll would return 0 for it with the end pointer on the closing zero byte.
        if (text.empty() || end == nullptr || *end != '\0' || errno != 0) {
            throw ControlError("\"" + key + "\" is not a number: \"" + text + "\"");
        }
        result = parsed;
    } else if (value.isInteger()) {
        result = value.convert<int64_t>();
    } else {
        throw ControlError("\"" + key + "\" must be a number");
    }
    // Both bounds are included. Callers cast the result to narrower types such as int or uint16_t
    // without a further test, so the bounds they pass must fit the target type: SetSession passes
    // 0 to 0xFFFF for a uint16_t.
    if (result < min || result > max) {
        throw ControlError("\"" + key + "\" out of range: " + std::to_string(result) + " (" + std::to_string(min) +
                           " to " + std::to_string(max) + ")");
    }
    return result;
}

std::string HexOf(const std::array<uint8_t, 32>& raw) {
    // The length is passed along with the pointer because the status may hold zero bytes, which
    // would otherwise end the string early.
    return Journal::Hex(std::string(reinterpret_cast<const char*>(raw.data()), raw.size()));
}

// Does nothing itself: the "ok": true that Handle adds is the whole answer, which shows that
// requests are being handled.
void Ping(const Request&, ControlContext&, Poco::JSON::Object&) {}

void SetFlag(const Request& request, ControlContext& context, Poco::JSON::Object&) {
    std::string name = TextOf(request, "name");
    const StatusFlag* flag = StatusFlags::Find(name);
    if (flag == nullptr) {
        throw ControlError("unknown flag \"" + name + "\" (known: " + StatusFlags::Names() + ")");
    }
    bool on = BoolOf(request, "on");
    // The flag's bit number becomes a mask within its word: bit 5 gives 1u << 5 = 0x20, so the
    // other bits are not part of the change.
    context.state.WithLock([&](PrinterModel& printer) { printer.status.SetBits(flag->word, 1u << flag->bit, on); });
}

// {"op":"set_flags","flags":{"no_ribbon":false,"ribbon_ended":false}}: several named flags at once, so that no
// reading of the status sees half of a change (a ribbon fitted after a ribbon end).
void SetFlags(const Request& request, ControlContext& context, Poco::JSON::Object&) {
    Poco::Dynamic::Var value;
    // Required is called only for its "missing" message; a key that is present but holds something
    // other than an object gives a null pointer below and gets the message about its type.
    Required(request, "flags", &value);
    Poco::JSON::Object::Ptr flags = request->getObject("flags");
    if (!flags) {
        throw ControlError("\"flags\" must be an object of flag names and true or false");
    }
    // The changes are collected first and applied later under one lock. With
    // {"no_ribbon":false,"typo":true} the unknown name is refused before the printer is touched,
    // so no part of the request takes effect.
    std::vector<std::pair<const StatusFlag*, bool>> changes;
    for (const auto& entry : *flags) {
        const StatusFlag* flag = StatusFlags::Find(entry.first);
        if (flag == nullptr) {
            throw ControlError("unknown flag \"" + entry.first + "\" (known: " + StatusFlags::Names() + ")");
        }
        if (!entry.second.isBoolean()) {
            throw ControlError("flag \"" + entry.first + "\" must be true or false");
        }
        changes.emplace_back(flag, entry.second.extract<bool>());
    }
    context.state.WithLock([&](PrinterModel& printer) {
        for (const auto& change : changes) {
            printer.status.SetBits(change.first->word, 1u << change.first->bit, change.second);
        }
    });
}

void SetRawStatus(const Request& request, ControlContext& context, Poco::JSON::Object&) {
    std::string hex = TextOf(request, "hex");
    // Two digits for each of the 32 status bytes. The length is tested before the loop so that the
    // substr calls below stay inside the text.
    if (hex.size() != 64) {
        throw ControlError("\"hex\" must be 64 hexadecimal digits");
    }
    std::array<uint8_t, 32> raw{};
    for (size_t i = 0; i < 32; ++i) {
        // Byte i comes from digits 2i and 2i + 1: for i = 3 these are digits 6 and 7, and "7F"
        // there stores 127 in raw[3].
        std::string pair = hex.substr(2 * i, 2);
        char* end = nullptr;
        long value = std::strtol(pair.c_str(), &end, 16);
        // strtol skips leading blanks and takes a sign, so "+5" would pass as 5 without the tests
        // of the first character. A pair such as "5g" is caught by the end pointer, which stops at
        // the g.
        if (end == nullptr || *end != '\0' || pair[0] == '-' || pair[0] == '+' || pair[0] == ' ') {
            throw ControlError("\"hex\" holds a character that is not a hexadecimal digit");
        }
        raw[i] = static_cast<uint8_t>(value);
    }
    context.state.WithLock([&](PrinterModel& printer) { printer.status.SetRawBytes(raw); });
}

void SetRawByte(const Request& request, ControlContext& context, Poco::JSON::Object&) {
    int index = static_cast<int>(NumberOf(request, "index", 0, 31));
    uint8_t value = static_cast<uint8_t>(NumberOf(request, "value", 0, 255));
    // The bytes are read, changed and written back under one lock; with two separate locks, a
    // status change made in between would be overwritten with the old bytes.
    context.state.WithLock([&](PrinterModel& printer) {
        std::array<uint8_t, 32> raw = printer.status.RawBytes();
        raw[index] = value;
        printer.status.SetRawBytes(raw);
    });
}

void SetWord(const Request& request, ControlContext& context, Poco::JSON::Object&) {
    static const struct {
        const char* name;
        StatusWords::Word word;
    } kWords[] = {{"config", StatusWords::kConfig},
                  {"info", StatusWords::kInfo},
                  {"warning", StatusWords::kWarning},
                  {"error", StatusWords::kError}};
    std::string name = TextOf(request, "word");
    // The value is checked before the word's name is looked up, so a request with both wrong
    // reports the value. The ll suffix makes the bound a 64-bit number like the parameter it is
    // passed to.
    uint32_t value = static_cast<uint32_t>(NumberOf(request, "value", 0, 0xFFFFFFFFll));
    for (const auto& word : kWords) {
        if (name == word.name) {
            context.state.WithLock([&](PrinterModel& printer) { printer.status.SetWordValue(word.word, value); });
            return;
        }
    }
    throw ControlError("unknown word \"" + name + "\" (config, info, warning, error)");
}

void SetExtensions(const Request& request, ControlContext& context, Poco::JSON::Object&) {
    if (!request->isArray("words")) {
        throw ControlError("\"words\" must be an array");
    }
    Poco::JSON::Array::Ptr list = request->getArray("words");
    // This limit keeps the index into the fixed array below in range; more words than it holds are
    // refused, not cut off.
    if (list->size() > StatusWords::kMaxExtensions) {
        throw ControlError("at most 4 extension words");
    }
    uint32_t words[StatusWords::kMaxExtensions] = {0, 0, 0, 0};
    for (unsigned i = 0; i < list->size(); ++i) {
        // NumberOf reads from an object by key, so each array element is wrapped in a small object
        // under "word". Elements thus follow the same rules as other numbers, texts like "0x10"
        // included, and an error message names "word".
        Poco::JSON::Object::Ptr holder = new Poco::JSON::Object;
        holder->set("word", list->get(i));
        words[i] = static_cast<uint32_t>(NumberOf(holder, "word", 0, 0xFFFFFFFFll));
    }
    // The count goes along with the array because words beyond the list stay 0 and could not be
    // told from words sent as 0. An empty list passes a count of 0.
    int count = static_cast<int>(list->size());
    context.state.WithLock([&](PrinterModel& printer) { printer.status.SetExtensions(words, count); });
}

// Sets the same session number that "Psid" sets and "Rsid" reads, with 0 for a free printer, but
// without a command on a printer link.
void SetSession(const Request& request, ControlContext& context, Poco::JSON::Object&) {
    uint16_t session = static_cast<uint16_t>(NumberOf(request, "session", 0, 0xFFFF));
    context.state.WithLock([&](PrinterModel& printer) { printer.status.SetSession(session); });
}

// Stores a fixed reply that CommandTable::Answer looks up by the whole command text first, then by
// the command name. A reply for "Rco;n" leaves "Rco;cnac" alone, while one for "Rco" covers both.
// A second request for the same command replaces the first reply.
void SetReply(const Request& request, ControlContext& context, Poco::JSON::Object&) {
    std::string command = TextOf(request, "command");
    std::string reply = TextOf(request, "reply");
    if (command.empty()) {
        throw ControlError("\"command\" must not be empty");
    }
    if (reply.find('\0') != std::string::npos) {
        throw ControlError("\"reply\" must not hold a zero byte");
    }
    context.state.WithLock([&](PrinterModel& printer) { printer.replies[command] = reply; });
}

void ClearReply(const Request& request, ControlContext& context, Poco::JSON::Object& answer) {
    std::string command = TextOf(request, "command");
    // Only the exact key is erased: after clearing "Rco;n", a fixed reply stored for "Rco" still
    // answers that command before the handler table does. A key that is not there is no error and
    // gives "removed": false.
    size_t removed = context.state.WithLock([&](PrinterModel& printer) { return printer.replies.erase(command); });
    answer.set("removed", removed > 0);
}

// CommandTable::Answer compares the whole command text with this set, without falling back to the
// name, so silencing "Rco" does not silence "Rco;n". Silence also wins over a fixed reply for the
// same text.
void SetSilent(const Request& request, ControlContext& context, Poco::JSON::Object&) {
    std::string command = TextOf(request, "command");
    bool on = BoolOf(request, "on");
    if (command.empty()) {
        throw ControlError("\"command\" must not be empty");
    }
    context.state.WithLock([&](PrinterModel& printer) {
        if (on) {
            printer.silentCommands.insert(command);
        } else {
            printer.silentCommands.erase(command);
        }
    });
}

// {"op":"set_delay","ms":1500}: every answer waits; with "command":"Rfv" only the replies to that command text
// (ms 0 ends its delay).
void SetDelay(const Request& request, ControlContext& context, Poco::JSON::Object&) {
    int ms = static_cast<int>(NumberOf(request, "ms", 0, 600000));
    // Without a command only the general delay changes; delays set earlier for single commands
    // stay in their map.
    if (!request->has("command")) {
        context.state.WithLock([&](PrinterModel& printer) { printer.answerDelayMs = ms; });
        return;
    }
    std::string command = TextOf(request, "command");
    if (command.empty()) {
        throw ControlError("\"command\" must not be empty");
    }
    context.state.WithLock([&](PrinterModel& printer) {
        if (ms > 0) {
            printer.commandDelaysMs[command] = ms;
        } else {
            // Zero removes the entry rather than storing a delay of 0, so the map holds only
            // commands with a real delay.
            printer.commandDelaysMs.erase(command);
        }
    });
}

void Drop(const Request& request, ControlContext& context, Poco::JSON::Object&) {
    int count = static_cast<int>(NumberOf(request, "count", -1, 1000000));
    // The count replaces the one before and is not added to it: 3 followed by 2 leaves 2. The
    // lower bound lets -1 through as the only negative value.
    context.state.WithLock([&](PrinterModel& printer) { printer.dropCount = count; });
}

void Garbage(const Request& request, ControlContext& context, Poco::JSON::Object&) {
    std::string kind = TextOf(request, "kind");
    StatusFrame::Fault fault;
    if (!StatusFrame::FaultFromName(kind, &fault)) {
        throw ControlError("unknown frame fault \"" + kind + "\" (marker, session, ext-marker, short, none)");
    }
    // Without "count" the fault is set for a count of 1.
    int count = request->has("count") ? static_cast<int>(NumberOf(request, "count", -1, 1000000)) : 1;
    // The fault and its count change under one lock, so that a new fault is not seen with the old
    // count. The kind "none" forces the count to 0, whatever "count" the request holds.
    context.state.WithLock([&](PrinterModel& printer) {
        printer.fault = fault;
        printer.faultCount = fault == StatusFrame::Fault::kNone ? 0 : count;
    });
}

void SetFrames(const Request& request, ControlContext& context, Poco::JSON::Object&) {
    bool on = BoolOf(request, "on");
    context.state.WithLock([&](PrinterModel& printer) { printer.framesInReplies = on; });
}

// {"op":"set_stall","on":true}: the printer stops taking bytes and answering on every link (false: goes on
// with what waits in the connections). With "in_job":true it stalls once a job stream has begun to arrive;
// "job_link_only":true then stalls only the link of that job (the printer goes on answering on the others).
void SetStall(const Request& request, ControlContext& context, Poco::JSON::Object&) {
    const bool on = BoolOf(request, "on");
    const bool inJob = request->has("in_job") && BoolOf(request, "in_job");
    const bool jobLinkOnly = request->has("job_link_only") && BoolOf(request, "job_link_only");
    // Stalling only the job's link has no meaning for a stall that starts at once, so the
    // combination is refused before the state changes.
    if (jobLinkOnly && !inJob) {
        throw ControlError("\"job_link_only\" needs \"in_job\"");
    }
    // Each request replaces the whole stall state. "on" with "in_job" leaves stalled false and
    // arms stallInJob; "on" alone does the reverse. "on": false clears both, so it also disarms a
    // stall that no job has set off yet, and resetting stalledLink drops the link recorded for an
    // earlier one.
    context.state.WithLock([&](PrinterModel& printer) {
        printer.stalled = on && !inJob;
        printer.stalledLink = 0;
        printer.stallInJob = on && inJob;
        printer.stallJobLinkOnly = jobLinkOnly;
    });
}

void SetPower(const Request& request, ControlContext& context, Poco::JSON::Object&) {
    bool on = BoolOf(request, "on");
    std::string error;
    // Switching can fail, and the server's own error text then becomes the answer. The call is
    // made without holding the state lock.
    if (!context.server.SetPower(on, &error)) {
        throw ControlError(error);
    }
}

// Sets the text that "Rec" answers; "Pec;0" on a printer link puts it back to "0". It need not be
// a number, but it may be neither empty nor hold a zero byte.
void SetMechanicalError(const Request& request, ControlContext& context, Poco::JSON::Object&) {
    std::string code = TextOf(request, "code");
    if (code.empty() || code.find('\0') != std::string::npos) {
        throw ControlError("\"code\" must be a text without zero bytes");
    }
    context.state.WithLock([&](PrinterModel& printer) { printer.mechanicalErrorCode = code; });
}

void SetJobDataFollowsJobs(const Request& request, ControlContext& context, Poco::JSON::Object&) {
    bool on = BoolOf(request, "on");
    context.state.WithLock([&](PrinterModel& printer) { printer.jobDataTakenFollowsJobs = on; });
}

void SetDiscoveryAnswer(const Request& request, ControlContext& context, Poco::JSON::Object&) {
    const std::string mode = TextOf(request, "mode");
    // The mode is stored as plain text, so this list is the place where a misspelt mode is caught.
    // A new mode has to be added here and in the message.
    if (mode != "normal" && mode != "bad" && mode != "split" && mode != "silent" && mode != "late") {
        throw ControlError("unknown discovery answer \"" + mode + "\" (normal, bad, split, silent, late)");
    }
    // A missing "ms" stores 0 and does not keep the time of an earlier request.
    const int ms = request->has("ms") ? static_cast<int>(NumberOf(request, "ms", 0, 600000)) : 0;
    context.state.WithLock([&](PrinterModel& printer) {
        printer.discovery.answer = mode;
        printer.discovery.lateMs = ms;
    });
}

// Answers with the value the server returns for the closing, under "closed".
void CloseLinks(const Request&, ControlContext& context, Poco::JSON::Object& answer) {
    answer.set("closed", context.server.CloseLinks());
}

void ReadJournal(const Request& request, ControlContext& context, Poco::JSON::Object& answer) {
    // Without "from" the reading starts at sequence number 0. The upper bound is the largest value
    // NumberOf can return, so the cast to an unsigned number changes nothing.
    uint64_t from = request->has("from") ? static_cast<uint64_t>(NumberOf(request, "from", 0, INT64_MAX)) : 0;
    // "bytes": false leaves the bytes out (a bench that reads the times while whole streams arrive).
    const bool withBytes = !request->has("bytes") || request->getValue<bool>("bytes");
    Poco::JSON::Array::Ptr entries = new Poco::JSON::Array;
    for (const auto& entry : context.journal.EntriesFrom(from)) {
        entries->add(Journal::ToObject(entry, withBytes));
    }
    answer.set("entries", entries);
    answer.set("next", context.journal.NextSeq());
    answer.set("dropped", context.journal.Dropped());
}

void ClearJournal(const Request&, ControlContext& context, Poco::JSON::Object&) {
    context.journal.Clear();
}

void State(const Request&, ControlContext& context, Poco::JSON::Object& answer) {
    // The printer's values are read under one lock and so belong to the same moment: a change made
    // by SetFlags appears here whole or not at all.
    context.state.WithLock([&](PrinterModel& printer) {
        answer.set("raw", HexOf(printer.status.RawBytes()));
        answer.set("session", static_cast<int>(printer.status.Session()));
        answer.set("ext_count", printer.status.ExtensionCount());
        Poco::JSON::Object flags;
        // Walks the whole flag table, so a flag added there appears in the answer without a change
        // here. Flags that are off are listed too, as false.
        for (const auto& flag : StatusFlags::All()) {
            flags.set(flag.name, printer.status.TestBits(flag.word, 1u << flag.bit));
        }
        answer.set("flags", flags);
        answer.set("frames", printer.framesInReplies);
        answer.set("stalled", printer.stalled);
        answer.set("stalled_link", printer.stalledLink);
        answer.set("delay_ms", printer.answerDelayMs);
        answer.set("drop", printer.dropCount);
        answer.set("firmware_downloads", printer.firmwareDownloads);
        answer.set("paced_bytes", printer.device.pacedBytes);
        answer.set("mechanical_error_code", printer.mechanicalErrorCode);
        answer.set("test_cards", printer.encoding.testCards);
        answer.set("encoded_cards", printer.encoding.encodedCards);
        Poco::JSON::Array tracks;
        // The tracks go into an array, so a client finds them by position, in the order the
        // printer model holds them.
        for (const std::string& track : printer.device.cardTracks) {
            tracks.add(track);
        }
        answer.set("card_tracks", tracks);
    });
    // These come from the server after the state lock is released, so they may be slightly newer
    // than the printer values above.
    answer.set("powered", context.server.Powered());
    answer.set("address", context.server.Address());
    answer.set("links", context.server.LinkCount());
}

// Has no work of its own: Handle recognises the op by name and sets *quitAfter, which leaves the
// ending to the caller once it has the answer.
void Quit(const Request&, ControlContext&, Poco::JSON::Object&) {}

// {"op":"set_answer_pieces","size":3,"pause_ms":20}: answers go out in pieces (size 0: at once).
void SetAnswerPieces(const Request& request, ControlContext& context, Poco::JSON::Object&) {
    const size_t size = static_cast<size_t>(NumberOf(request, "size", 0, 1 << 20));
    const int pauseMs = request->has("pause_ms") ? static_cast<int>(NumberOf(request, "pause_ms", 0, 10000)) : 0;
    // Size and pause are set together, and a missing "pause_ms" stores 0, so a pause from an
    // earlier request does not carry over to a new piece size.
    context.state.WithLock([&](PrinterModel& printer) {
        printer.device.answerPieceSize = size;
        printer.device.answerPiecePauseMs = pauseMs;
    });
}

// {"op":"set_restart","reset_off_ms":500,"download_effect":true,"update_ms":300,"restart_ms":300}: how long a
// reset keeps connections refused, and whether (and how) a firmware download takes effect. Keys optional.
void SetRestart(const Request& request, ControlContext& context, Poco::JSON::Object&) {
    context.state.WithLock([&](PrinterModel& printer) {
        // Only the keys present change their setting: {"update_ms":300} leaves the other three as
        // they were, and a request with none of them is accepted and changes nothing.
        DeviceCommandsState& device = printer.device;
        if (request->has("reset_off_ms")) {
            device.resetOffMs = static_cast<int>(NumberOf(request, "reset_off_ms", 0, 600000));
        }
        if (request->has("download_effect")) {
            device.downloadTakesEffect = BoolOf(request, "download_effect");
        }
        if (request->has("update_ms")) {
            device.updateMs = static_cast<int>(NumberOf(request, "update_ms", 0, 600000));
        }
        if (request->has("restart_ms")) {
            device.restartMs = static_cast<int>(NumberOf(request, "restart_ms", 0, 600000));
        }
    });
}

// {"op":"set_download_busy","flag":"laminator_updating","hold_ms":2000}: the bit an accepted "Df" raises and
// how long it stays (FirmwareCommands).
void SetDownloadBusy(const Request& request, ControlContext& context, Poco::JSON::Object&) {
    const std::string flag = TextOf(request, "flag");
    const int holdMs = static_cast<int>(NumberOf(request, "hold_ms", 0, 600000));
    std::string error;
    // The flag name is judged inside the lock by FirmwareCommands, and WithLock hands its result
    // back. The exception is thrown only after the lock is released.
    const bool known = context.state.WithLock(
        [&](PrinterModel& printer) { return FirmwareCommands::SetDownloadBusy(printer, flag, holdMs, &error); });
    if (!known) {
        throw ControlError(error);
    }
}

// {"op":"set_download_pace","byte_ms":50}: a download's data is taken one byte at a time, that long after the
// one before (0: as it comes); "state" counts the bytes so taken ("paced_bytes").
void SetDownloadPace(const Request& request, ControlContext& context, Poco::JSON::Object&) {
    const int paceMs = static_cast<int>(NumberOf(request, "byte_ms", 0, 60000));
    context.state.WithLock([&](PrinterModel& printer) { printer.device.downloadPaceMs = paceMs; });
}

// {"op":"set_bare_status","on":true}: without status frames, a status request is answered by an empty text.
void SetBareStatus(const Request& request, ControlContext& context, Poco::JSON::Object&) {
    const bool on = BoolOf(request, "on");
    context.state.WithLock([&](PrinterModel& printer) { printer.device.bareStatusAnswers = on; });
}

// {"op":"set_cards","cards":[true,false]}: the cards that come next into a smart-card station (true answers the
// reader, false stays silent; MaintenanceCommands.h).
void SetCards(const Request& request, ControlContext& context, Poco::JSON::Object&) {
    Poco::Dynamic::Var value;
    Required(request, "cards", &value);
    // A value that is not an array gives a null pointer here, which is answered with the message
    // about its type; a missing key was already refused by Required.
    Poco::JSON::Array::Ptr list = request->getArray("cards");
    if (!list) {
        throw ControlError("\"cards\" must be a list");
    }
    // The list is checked and copied in full before the printer sees it, so one wrong element
    // refuses the whole request. The order is kept: in [true,false] the card that answers is at
    // the front.
    std::deque<bool> cards;
    for (size_t i = 0; i < list->size(); ++i) {
        if (!list->get(i).isBoolean()) {
            throw ControlError("\"cards\" must hold true or false");
        }
        cards.push_back(list->get(i).extract<bool>());
    }
    context.state.WithLock([&](PrinterModel& printer) { MaintenanceCommands::SetCards(printer, cards); });
}

// {"op":"set_lamination","ms":300}: how long a lamination keeps the "laminating" flag set (0: not at all).
void SetLamination(const Request& request, ControlContext& context, Poco::JSON::Object&) {
    const int ms = static_cast<int>(NumberOf(request, "ms", 0, 600000));
    context.state.WithLock([&](PrinterModel& printer) { MaintenanceCommands::SetLaminationMs(printer, ms); });
}

// One row for each op. Handle takes the first row whose name matches, so names must be unique; a
// new op needs a handler with the Handler signature and a row here. The name sent is the one in
// the row, which can differ from the function's, as with "job_data_follows_jobs".
const struct {
    const char* op;
    Handler handler;
} kOps[] = {
    {"ping", Ping},
    {"set_flag", SetFlag},
    {"set_flags", SetFlags},
    {"set_raw_status", SetRawStatus},
    {"set_raw_byte", SetRawByte},
    {"set_download_busy", SetDownloadBusy},
    {"set_word", SetWord},
    {"set_extensions", SetExtensions},
    {"set_session", SetSession},
    {"set_reply", SetReply},
    {"clear_reply", ClearReply},
    {"set_silent", SetSilent},
    {"set_delay", SetDelay},
    {"drop", Drop},
    {"garbage", Garbage},
    {"set_frames", SetFrames},
    {"set_power", SetPower},
    {"set_stall", SetStall},
    {"set_mechanical_error", SetMechanicalError},
    {"job_data_follows_jobs", SetJobDataFollowsJobs},
    {"set_discovery_answer", SetDiscoveryAnswer},
    {"close_links", CloseLinks},
    {"journal", ReadJournal},
    {"clear_journal", ClearJournal},
    {"state", State},
    {"quit", Quit},
    {"set_answer_pieces", SetAnswerPieces},
    {"set_restart", SetRestart},
    {"set_bare_status", SetBareStatus},
    {"set_download_pace", SetDownloadPace},
    {"set_cards", SetCards},
    {"set_lamination", SetLamination},
};

std::string Stringify(const Poco::JSON::Object& object) {
    std::ostringstream out;
    // Without an indent argument Poco writes the object on a single line, and line breaks inside
    // texts are escaped, so an answer stays one line.
    object.stringify(out);
    return out.str();
}

} // namespace

// Answers every request that ends in a standard exception as well as those that succeed, so a bad
// line costs the client only an error answer. *quitAfter is cleared first and becomes true only
// after a "quit" that succeeded.
std::string ControlCommands::Handle(const std::string& line, ControlContext& context, bool* quitAfter) {
    *quitAfter = false;
    Poco::JSON::Object answer;
    try {
        Poco::JSON::Parser parser;
        Poco::Dynamic::Var parsed = parser.parse(line);
        // Valid JSON may also be an array or a bare value: "[1]" parses but is refused here,
        // before extract asks for an object.
        if (parsed.type() != typeid(Poco::JSON::Object::Ptr)) {
            throw ControlError("a request must be a JSON object");
        }
        Request request = parsed.extract<Poco::JSON::Object::Ptr>();
        std::string op = TextOf(request, "op");
        for (const auto& entry : kOps) {
            if (op == entry.op) {
                entry.handler(request, context, answer);
                // Set only once the handler has returned, so "ok": true means that the whole
                // request was carried out.
                answer.set("ok", true);
                *quitAfter = op == "quit";
                return Stringify(answer);
            }
        }
        throw ControlError("unknown op \"" + op + "\"");
    } catch (const ControlError& e) {
        // A handler may have put values into the answer before it threw; clearing them keeps a
        // refusal down to "ok" and "error".
        answer.clear();
        answer.set("ok", false);
        answer.set("error", e.what());
    } catch (const Poco::Exception& e) {
        // This covers malformed JSON and failed Poco conversions. Poco::Exception derives from
        // std::exception, so its clause must stand before the general one, or the prefix and the
        // fuller displayText would be lost.
        answer.clear();
        answer.set("ok", false);
        answer.set("error", "bad request: " + e.displayText());
    } catch (const std::exception& e) {
        answer.clear();
        answer.set("ok", false);
        answer.set("error", e.what());
    }
    return Stringify(answer);
}

} // namespace kyvemu
