#pragma once
// What the printer answers to each command. Three layers, looked up in this order (a command silenced over
// the control channel gets no answer at all):
//
// 1. Fixed replies of the printer model (profile "replies", control "set_reply"): the whole command text,
//    then the command name (the text before the first ';'). A fixed reply runs no handler.
// 2. The handler table: commands whose answer depends on or changes the printer state (sessions, claims,
//    the session read, the status text, echo, synchronisation markers). One row per command name.
// 3. Anything else: "ERROR CDE".
//
// Data commands (the firmware downloads) have a table of their own: how their header announces the data
// length, how long their trailer is, and the handler that checks the block.
//
// To teach the printer a read with a fixed answer, add it to the default profile's "replies". To teach a
// command with state, add a handler row in CommandTable.cpp (FlagSwitch makes an on/off command of a
// status flag in one line).
//
// All functions run under the printer state's lock (the caller holds it) and must not block.
#include "PrinterModel.h"
#include "WireEvent.h"
#include "WireParser.h"

#include <functional>
#include <string>
#include <vector>

namespace kyvemu {

// Reply texts of the printer.
extern const char kReplyOk[];
extern const char kReplyUnknownCommand[];
extern const char kReplyBadParameters[];

struct CommandRequest {
    std::string text;                // the command text without ESC and CR
    std::vector<std::string> fields; // text split at ';' (fields[0] is the command name)
};

struct CommandAnswer {
    bool silent = false; // send nothing (synchronisation markers)
    std::string reply;   // reply text (the status frame is added by the link)
    std::string note;    // for the journal
    // A command that keeps the printer busy (a cleaning run): the link waits holdMs before it answers, then
    // runs afterHold under the printer state's lock (it may change the reply).
    int holdMs = 0;
    std::function<void(PrinterModel& printer, CommandAnswer& answer)> afterHold;
};

using CommandHandler = std::function<CommandAnswer(PrinterModel& printer, const CommandRequest& request)>;

struct CommandSpec {
    const char* name;
    CommandHandler handler;
};

using DataHandler = std::function<CommandAnswer(PrinterModel& printer, const WireEvent& block)>;

struct DataCommandSpec {
    const char* name;
    // Parses a complete header ("Df;12;") into the data length; false when the text is not this command's
    // header (yet). *acceptable false for a header whose length is out of range.
    std::function<bool(const std::string& text, size_t* length, bool* acceptable)> parseHeader;
    size_t trailerLength; // bytes between the data and the closing CR
    DataHandler handler;
};

class CommandTable {
public:
    // The largest data block accepted (a firmware image).
    static constexpr size_t kMaxDataLength = size_t(128) << 20;

    // The base rows, then those of the device access library's commands (DeviceCommands).
    static const std::vector<CommandSpec>& Commands();
    static const std::vector<DataCommandSpec>& DataCommands();

    static CommandRequest Split(const std::string& text);

    // The answer to a top-level command, with its effect on the printer applied.
    static CommandAnswer Answer(PrinterModel& printer, const std::string& text);
    // The answer to a data block, with its effect applied.
    static CommandAnswer AnswerData(PrinterModel& printer, const WireEvent& block);
    // A command met inside a job stream: its handler runs for the effect; nothing is answered.
    static void ApplyInJob(PrinterModel& printer, const std::string& text);

    // The header test the wire parser asks at each ';' (see WireParser::DataHeaderMatcher).
    static WireParser::HeaderMatch MatchDataHeader(const std::string& text, size_t* length, size_t* trailer);

    // Makes a command "<name>;1" / "<name>;0" that sets or clears the named status flag and answers "OK";
    // any other argument is answered "ERROR PARAMETRES".
    static CommandHandler FlagSwitch(const char* flagName);

private:
    static std::vector<CommandSpec> BaseCommands();
};

} // namespace kyvemu
