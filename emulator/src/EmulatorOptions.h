#pragma once
// The command line of kyvern-emulator.
//
//   kyvern-emulator [--listen HOST:PORT] [--profile FILE] [--control SOCKET] [--machine-control]
//                   [--ready-file FILE] [--journal FILE] [--usb-node PATH] [--usb-pty PATH [--usb-pty-status]]
//                   [--verbose]
//                   [--print-default-profile] [--help]
//
//   --listen       loopback address and port of the printer (default 127.0.0.1:9100; port 0: any free one)
//   --profile      JSON profile applied over the built-in default
//   --control      Unix socket of the control channel (none when not given)
//   --machine-control  also the machine's virtual printer: a second control channel on the socket under the
//                  machine root that kyvprinterctl drives (emulator/MachineControl.h), open to the machine's
//                  group; refused while another printer holds it
//   --ready-file   once listening, "host:port" of the printer and a line end are written here
//   --journal      every journal entry is appended here as a JSON line
//   --discovery    IPv4 address of an interface on which the printer answers discovery requests (none when
//                  not given): it joins 224.75.89.86 port 9100 there and calls a request's sender back
//   --usb-node     Unix socket standing for the printer's USB printer-class device (one transfer a
//                  connection; none when not given)
//   --usb-pty      symbolic link made to the slave of a pseudo-terminal in raw mode: the printer's USB
//                  printer-class device as a character node, one channel for commands, answers and status
//                  requests (none when not given)
//   --usb-pty-status  with --usb-pty: a second node of the printer at PATH-status, on which status readings
//                  do not wait for an exchange on the first
//   --card-station N=HOST:PORT  the vpcd reader whose cards station N (0 "Sis", 1 "Sic") moves in (repeatable)
//   --card-station N=HOST:PORT  the vpcd reader that the cards of station N (0 "Sis", 1 "Sic") connect to
//   --verbose      one line on standard error per command and link
#include <cstdint>
#include <string>
#include <vector>

namespace kyvemu {

struct EmulatorOptions {
    std::string host = "127.0.0.1";
    uint16_t port = 9100;
    std::string profilePath;
    std::string controlPath;
    bool machineControl = false;
    std::string readyFile;
    std::string journalPath;
    std::string discoveryInterface;
    std::string usbNodePath;
    std::string usbPtyPath;
    bool usbPtyStatusNode = false;
    std::vector<std::string> cardStations; // "N=host:port" (MaintenanceCommands::AddStation)
    bool verbose = false;
    bool printDefaultProfile = false;
    bool help = false;

    // Parses argv (without the program name). False with *error for an unknown option, a missing value, a
    // bad port, an address that is not loopback, or --usb-pty-status without --usb-pty.
    bool Parse(const std::vector<std::string>& args, std::string* error);

    static const char* Usage();
};

} // namespace kyvemu
