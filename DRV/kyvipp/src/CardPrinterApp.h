#pragma once
// kyvipp, the printer application: every spooler printer of the suite's card drivers as an IPP Everywhere
// printer on loopback, so that the machine's print system (CUPS, driverless) and any IPP client print cards
// through the suite's spooler and its centre. Built on PAPPL's main loop; its state lives under the machine
// root ("<root>/ipp/").
#include <string>

namespace kyvipp {

// The program's version (reported in printer-firmware-* and on the web pages).
constexpr const char* kVersion = "1.0.0";

// Default TCP port of the IPP server (a -o server-port=N option of "kyvipp server" gives another; 0 takes a
// free one).
constexpr int kDefaultPort = 8631;

// The interval, in seconds, at which the printers follow the spooler's and the centre's changes.
constexpr int kSyncIntervalSeconds = 2;

// Runs papplMainloop with the program's driver, device scheme and system callback. Returns its exit code.
int RunCardPrinterApp(int argc, char* argv[]);

// What the state folder under the machine root is.
std::string StateFolder();

} // namespace kyvipp
