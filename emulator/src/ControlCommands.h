#pragma once
// The control channel's requests: one JSON object a line in, one JSON object a line out. Every request has
// "op"; every answer has "ok" (true, or false with "error"). The table in ControlCommands.cpp lists the ops;
// add a row to teach a new one.
//
//   {"op":"ping"}
//   {"op":"set_flag","name":"cover_open","on":true}       named status flag (see StatusFlags)
//   {"op":"set_flags","flags":{"no_ribbon":true,"ribbon_ended":false}}   several at once
//   {"op":"set_raw_status","hex":"<64 hex digits>"}       all 32 raw bytes (extensions per their chain bits)
//   {"op":"set_raw_byte","index":9,"value":2}             one raw byte (0-31)
//   {"op":"set_download_busy","flag":"laminator_updating","hold_ms":2000}
//                                                          bit an accepted "Df" holds set that long (0: off)
//   {"op":"set_word","word":"warning","value":"0x20000"}  one status word: config, info, warning, error
//   {"op":"set_extensions","words":[524288]}              0 to 4 extension words
//   {"op":"set_session","session":5}
//   {"op":"set_reply","command":"Rfv","reply":"F1400"}    fixed reply for a command text or name
//   {"op":"clear_reply","command":"Rfv"}
//   {"op":"set_silent","command":"Rmb;2","on":true}      the command text gets no answer (false: answered again)
//   {"op":"set_delay","ms":500}                           every answer waits that long (0: none)
//   {"op":"drop","count":1}                               swallow the next n answers (-1: all, 0: none)
//   {"op":"garbage","kind":"marker","count":1}            fault the next n frames: marker, session,
//                                                          ext-marker, short, none (-1: all)
//   {"op":"set_frames","on":false}                        replies without status frame
//   {"op":"set_power","on":false}                        switched off: connections refused, links closed;
//                                                          on: listens again on the same address
//   {"op":"set_stall","on":true}                         takes nothing and answers nothing on any link
//                                                          (false: goes on with what the links hold;
//                                                          "in_job":true: once a job stream begins;
//                                                          "job_link_only":true: only that job's link)
//   {"op":"set_mechanical_error","code":"4201 "}           what "Rec" answers until "Pec;0"
//   {"op":"job_data_follows_jobs","on":true}               raw byte 7 bit 0x04 clear while a job arrives
//   {"op":"set_discovery_answer","mode":"late","ms":500}  how a discovery request is answered: normal, bad
//                                                          (version 3), split (two pieces), silent, late (ms)
//   {"op":"close_links"}                                  -> "closed": number of links closed
//   {"op":"journal","from":1}                             -> "entries" (seq >= from), "next", "dropped"
//   {"op":"clear_journal"}
//   {"op":"state"}                                        -> raw status, session, flags, links, powered,
//                                                          address ...
//   {"op":"quit"}                                         answers, then the emulator ends (exit code 0)
//   {"op":"set_answer_pieces","size":3,"pause_ms":20}     answers in pieces with pauses (size 0: at once)
//   {"op":"set_restart","reset_off_ms":500,"download_effect":true,"update_ms":300,"restart_ms":300}
//                                                          "Srs" restart time; downloads that take effect
//   {"op":"set_download_pace","byte_ms":50}              a download's data taken byte by byte, 50 ms apart
//                                                          (0: as it comes; applies to one under way)
//   {"op":"set_bare_status","on":true}                    frameless status request answered by an empty text
//   {"op":"set_cards","cards":[true,false]}               the next cards of the smart-card stations
//   {"op":"set_lamination","ms":300}                      how long a lamination holds "laminating" (0: not)
//
// Thread safety: Handle may be called from any thread; it takes the printer state's lock briefly.
#include <string>

namespace kyvemu {

class Journal;
class PrinterServer;
class PrinterState;

struct ControlContext {
    PrinterState& state;
    Journal& journal;
    PrinterServer& server;
};

class ControlCommands {
public:
    // Handles one request line and returns the answer line (without line end). *quitAfter is set when the
    // program is to end once the answer is sent.
    static std::string Handle(const std::string& line, ControlContext& context, bool* quitAfter);
};

} // namespace kyvemu
