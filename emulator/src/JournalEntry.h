#pragma once
// One record of the journal: something the printer received on a link, and what it answered.
#include <cstdint>
#include <string>
#include <vector>

namespace kyvemu {

struct JournalEntry {
    uint64_t seq = 0;   // 1, 2, ... in arrival order, set by the journal
    int64_t timeUs = 0; // wall clock when recorded, microseconds since 1970, set by the journal
    int link = 0;       // link id: 1, 2, ... in the order the connections were accepted
    // "command": ESC text CR; "data": a command that carries a raw data block (firmware download);
    // "job": a job stream from its header to its end; "garbage": bytes skipped outside any command;
    // "status": a status sent because the client half-closed the connection without a command, or asked for it
    // with an urgent byte (note "on request"); "discovery" and "wake-up": a multicast datagram (link 0; text
    // "port N" or the host name to wake, note "ttl T; from A:P").
    std::string kind;
    std::string bytes;             // the bytes exactly as received (empty for "status")
    std::string text;              // command text without ESC and CR; for "data" the header ("Df;12;")
    bool answered = false;         // an answer was sent
    std::string reply;             // the reply text sent, without its zero and frame
    std::string note;              // what else happened: "dropped", "silent", "checksum header+data", "incomplete" ...
    uint64_t dataLength = 0;       // "data": announced byte count; "job": total bytes of the stream
    bool complete = true;          // "data"/"job": the framing ended as it should
    std::vector<std::string> tags; // "job": the tags met, in order ("HEADER", "/HEADER", "DOC Duplex=0" ...)
};

} // namespace kyvemu
