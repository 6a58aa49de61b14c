#pragma once
// One thing the wire parser recognised in the bytes of a link.
#include <string>
#include <vector>

namespace kyvemu {

struct WireEvent {
    enum class Kind {
        kCommand,    // ESC text CR at top level
        kDataBlock,  // a command carrying raw data: header, data bytes, trailer, CR
        kJobCommand, // a command inside a job stream (recorded with the job; run for its effect only, or
                     // answered when betweenDocuments)
        kJob,        // a whole job stream, from the command before "<HEADER>" to the command after "<END>"
        kGarbage,    // bytes skipped outside any command
    };

    Kind kind = Kind::kGarbage;
    std::string raw;      // the bytes exactly as received
    std::string text;     // command text without ESC and CR; data block: its header text ("Df;12;")
    std::string payload;  // data block: the data bytes
    std::string trailer;  // data block: the bytes between the data and the closing CR
    bool complete = true; // data block, job: the framing ended as it should (false at a cut)
    // Job command: it came after a document's end tag ("</DOC>") and before the next document tag, when the
    // printer has taken the document; it is answered as a top-level command.
    bool betweenDocuments = false;
    std::vector<std::string> tags; // job: the tags met, without their angle brackets
};

} // namespace kyvemu
