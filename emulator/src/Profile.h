#pragma once
// Printer profiles: JSON files that set the printer's state at start. The built-in default profile is applied
// first; a profile file given on the command line is applied over it (only the keys it holds change).
//
// {
//   "identity": {                  identity reads, each seeding the fixed reply of its commands:
//     "model": "Kyvern Oravin",      "Rtp", "Rtp;a"
//     "model_id": 3,                 "Rtp;d"
//     "firmware": "F1301",           "Rfv"
//     "firmware_checksum": "...",    "Rck"
//     "serial": "...",               "Rsn"
//     "head_kit": "...",             "Rkn"
//     "zone": "..."                  "Rzp"
//   },
//   "status": {                    applied in this order:
//     "raw": "<64 hex digits>",      the 32 raw status bytes (extension count from their chain bits)
//     "config": "0x00520000", "info": ..., "warning": ..., "error": ...   (number, "0x.." or decimal text)
//     "extensions": [ ... ],         0 to 4 extension words
//     "flags": { "cover_open": true, ... }   named flags (StatusFlags)
//   },
//   "session": 0,                  session number the printer holds
//   "replies": { "Scs": "OK", ... }, fixed replies: command text or name -> reply text
//   "frames": true,                replies carry the binary status frame
//   "answer_delay_ms": 0,          every answer waits this long
//   "discovery": {                 the description sent back for a discovery request (--discovery)
//     "version": 2, "product_id": 3, "product_name": "...", "serial_number": "...", "host_name": "...",
//     "ip": "192.168.0.50", "dhcp": true, "oem": 0        (version 1 sends no OEM code)
//   }
// }
//
// Unknown keys, wrong types and out-of-range values are errors, named with their key.
#include "PrinterModel.h"

#include <string>

namespace kyvemu {

class Profile {
public:
    // The built-in default profile (JSON text).
    static const char* DefaultText();

    // Applies a profile text over the model. origin names it in error messages. False with *error (the model
    // may then be partly changed).
    static bool Apply(const std::string& text, const std::string& origin, PrinterModel* model, std::string* error);

    // Reads and applies a profile file.
    static bool ApplyFile(const std::string& path, PrinterModel* model, std::string* error);

    // The model of the default profile.
    static PrinterModel DefaultModel();
};

} // namespace kyvemu
