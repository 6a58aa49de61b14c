/*
 * Turns the argument list into an EmulatorOptions, starting from the defaults in the struct. Parse
 * walks the words once and leaves the listen address to ParseListen; conditions between options
 * are checked after the walk. Most values are stored as plain text, and it is up to their users to
 * check them.
 */
#include "EmulatorOptions.h"

#include "PrinterServer.h"

namespace kyvemu {

namespace {

// Kept by hand beside the chain of comparisons in Parse: a new option has to be added in both
// places.
const char kUsage[] =
    "usage: kyvern-emulator [--listen HOST:PORT] [--profile FILE] [--control SOCKET] [--machine-control]\n"
    "                       [--ready-file FILE] [--journal FILE] [--discovery INTERFACE-IP] [--usb-node PATH]\n"
    "                       [--usb-pty PATH [--usb-pty-status]] [--card-station N=HOST:PORT] [--verbose]\n"
    "                       [--print-default-profile] [--help]\n"
    "A virtual card printer on a loopback address (127.x.y.z; default 127.0.0.1:9100, port 0: any free port).\n";

bool ParseListen(const std::string& value, std::string* host, uint16_t* port, std::string* error) {
    size_t colon = value.rfind(':');
    std::string hostPart = colon == std::string::npos ? value : value.substr(0, colon);
    std::string portPart = colon == std::string::npos ? "9100" : value.substr(colon + 1);
    if (hostPart == "localhost") {
        hostPart = "127.0.0.1";
    }
    if (!PrinterServer::IsLoopback(hostPart)) {
        *error = "refusing to listen on \"" + hostPart + "\": only loopback addresses 127.x.y.z are allowed";
        return false;
    }
    // The order matters: std::stoul throws on empty or non-numeric text, so it runs only on one to
    // five digits, at most 99999. "65536" passes the first three tests and fails the last.
    if (portPart.empty() || portPart.size() > 5 || portPart.find_first_not_of("0123456789") != std::string::npos ||
        std::stoul(portPart) > 65535) {
        *error = "bad port \"" + portPart + "\" (0 to 65535)";
        return false;
    }
    *host = hostPart;
    *port = static_cast<uint16_t>(std::stoul(portPart));
    return true;
}

} // namespace

const char* EmulatorOptions::Usage() {
    return kUsage;
}

// Repeating an option overwrites its earlier value, except for --card-station, which collects.
// After a failure the options read before it keep their new values.
bool EmulatorOptions::Parse(const std::vector<std::string>& args, std::string* error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the following word and moves i past it, so the loop does not read it as an option.
        // arg is a reference to the option's own element and still names it after the step.
        auto value = [&](std::string* out) {
            if (i + 1 >= args.size()) {
                *error = "option " + arg + " needs a value";
                return false;
            }
            *out = args[++i];
            return true;
        };
        if (arg == "--listen") {
            std::string listen;
            if (!value(&listen) || !ParseListen(listen, &host, &port, error)) {
                return false;
            }
        } else if (arg == "--profile") {
            if (!value(&profilePath)) {
                return false;
            }
        } else if (arg == "--control") {
            if (!value(&controlPath)) {
                return false;
            }
        } else if (arg == "--machine-control") {
            machineControl = true;
        } else if (arg == "--ready-file") {
            if (!value(&readyFile)) {
                return false;
            }
        } else if (arg == "--journal") {
            if (!value(&journalPath)) {
                return false;
            }
        } else if (arg == "--discovery") {
            if (!value(&discoveryInterface)) {
                return false;
            }
        } else if (arg == "--usb-node") {
            if (!value(&usbNodePath)) {
                return false;
            }
        } else if (arg == "--usb-pty") {
            if (!value(&usbPtyPath)) {
                return false;
            }
        } else if (arg == "--usb-pty-status") {
            usbPtyStatusNode = true;
        } else if (arg == "--card-station") {
            std::string station;
            if (!value(&station)) {
                return false;
            }
            // Kept unparsed; MaintenanceCommands::AddStation checks it when EmulatorApp builds the
            // model.
            cardStations.push_back(station);
        } else if (arg == "--verbose") {
            verbose = true;
        } else if (arg == "--print-default-profile") {
            printDefaultProfile = true;
        } else if (arg == "--help" || arg == "-h") {
            // Parsing goes on after this, so "--help" followed by an unknown option still returns
            // false.
            help = true;
        } else {
            *error = "unknown option \"" + arg + "\"";
            return false;
        }
    }
    // Checked after the loop so that the two options may come in either order.
    if (usbPtyStatusNode && usbPtyPath.empty()) {
        *error = "--usb-pty-status needs --usb-pty";
        return false;
    }
    return true;
}

} // namespace kyvemu
