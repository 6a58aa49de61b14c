#pragma once
// KyvCom: talks to one card printer without the centre service. One run does one thing (a command, the
// status, a print file, a firmware file, registry data, a zero-byte write, or a command to a network
// printer) and ends with an exit code; answers go to standard output, errors to standard error.
//
// Where this tool goes its own way, and why:
// - "-i host -read" waits for the printer's answer no longer than the "-t" time-out (30000 ms by default): a
//   printer that has nothing to say would otherwise keep the tool waiting for ever. It sends nothing and
//   leaves the connection open while it waits. "-i host cmd" too ends within the "-t" time-out, from connecting
//   to the answer, with 7 and "no answer within N ms" (or "no connection within N ms"): a printer that accepts
//   the connection and then stays silent would otherwise hold the tool for as long as the system lets it.
// - After a root name, "-r" takes only "\" or "/" as the separator: with any character, a mistyped root
//   ("HKEY_CURRENT_USERS\Software") would silently read another key ("\Software" of HKEY_CURRENT_USER).
// - Failures that the tool's own messages leave silent print one line on standard error saying what failed
//   ("Error: ..."): a reply or status that cannot be read, a registry key refused or unreadable, the queued
//   jobs, the spooler data, the network failures.
// - A text longer than 255 characters, or a "-t" value that is not a number, is refused with the usage (2)
//   instead of being cut; "-rsync" for a printer name holding "\" or "/" is refused (1), since it would name
//   another key than the printer's own.
// - A "-p" printer that the spooler does not know is refused before anything is sent, naming it and the
//   machine's printers (3), not found out later as busy (8) or as a broken communication.
// - A user outside the group "kyvern", whom the machine's spooler refuses, is told so ("can't read the spooler
//   data of printer ... (5)" and that the user must be in the group), with an exit code of its own (9), not
//   the "printer busy" code: nothing is wrong with the printer.
#include "KyvComOptions.h"

#include <string>
#include <vector>

namespace kyvcom {

enum ExitCode : int {
    kExitDone = 0,
    kExitRegistry = 1,    // the registry key of -r is not accepted, or its value "data" cannot be read
    kExitUsage = 2,       // usage printed: an unknown option, or nothing to do
    kExitPrinter = 3,     // no suite printer; the link could not be opened, written or read; short file I/O
    kExitFile = 5,        // a file cannot be opened or is empty
    kExitMemory = 6,      // not enough memory
    kExitNetwork = 7,     // network failure
    kExitPrinterBusy = 8, // the printer still has print jobs, or its spooler data cannot be read
    kExitNotMember = 9,   // the machine refused the user: not root and not in the group "kyvern"
};

class KyvComTool {
public:
    // Runs one command line (the arguments without the program name) and returns the exit code. Writes to
    // standard output and standard error; blocks for the printer's answers. Never throws.
    int Run(const std::vector<std::string>& args);

private:
    int RunParsed();
    int FindPrinter();
    int CheckNotBusy();
    int RefuseUser(const std::string& what, uint32_t error);
    int SendZeroBlock();
    int SendTargetedFirmware();
    int SendFirmware();
    int SendPrintFile();
    int SendRegistryData();
    int SendCommand();
    int PrintStatus();
    int NetworkCommand();
    int NetworkRead();

    int ReadFirmwareFile(std::string* data);
    bool OpenLink(class PrinterLink* link, const char* failureWord);
    int WriteBlockToPrinter(const std::string& block);

    KyvComOptions options_;
    std::string printer_;
};

// The usage: the two title lines to standard output, the syntax to standard error.
void PrintUsageTitle();
void PrintUsage();

} // namespace kyvcom
