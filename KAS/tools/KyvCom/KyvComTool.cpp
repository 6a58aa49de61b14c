/*
 * Carries out one command line and turns its outcome into an exit code. Run parses the arguments
 * into options_, and RunParsed picks a single action by a fixed priority. A network host goes its
 * own way without the spooler; for the rest the user is checked, FindPrinter fills printer_, and
 * the queue must be empty, except for a status request. The actions then open a PrinterLink on
 * printer_, so none of them may run before FindPrinter. A helper that returns an exit code uses
 * kExitDone for "go on", and any other code is passed up unchanged.
 */
#include "KyvComTool.h"

#include "../MachineUser.h"
#include "FirmwareBlock.h"
#include "NetworkPrinter.h"
#include "PrinterDetector.h"
#include "PrinterLink.h"
#include "QueuedJobsCheck.h"
#include "RegistryDataKey.h"
#include "WholeFile.h"

#include "platform/PrinterApi.h"
#include "platform/Security.h"
#include "platform/Spooler.h"
#include "platform/WinError.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <new>

namespace kyvcom {

namespace {

constexpr char kEsc = 0x1B;
constexpr char kCr = 0x0D;

// Reply and status buffers of the printer link, and the answers of a network printer.
constexpr size_t kLinkBufferSize = 4096;
constexpr size_t kNetworkCommandReply = 255;
constexpr size_t kNetworkReadReply = 4095;

// The busy check: readings of the printer's queue and the pause after each that still shows a job.
constexpr int kBusyReadings = 4;
constexpr int kBusyPauseMs = 250;

// The time-out of the zero-byte write of -sendblk.
constexpr uint32_t kZeroBlockTimeoutMs = 1000;

// Closes the file on early returns; unique_ptr does not call it for a null pointer, so a failed
// fopen needs no check here.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

void Error(const std::string& text) {
    std::fputs(text.c_str(), stderr);
}

} // namespace

// puts adds a line end of its own, so a blank line follows each title. The flush brings the title
// out before the text that callers then write to standard error, even when standard output is a
// buffered file or pipe.
void PrintUsageTitle() {
    std::puts("\nKyvCom - Kyvern Printer Communication Tool\n");
    std::puts("Revision: 3.14.1.89\n");
    std::fflush(stdout);
}

void PrintUsage() {
    PrintUsageTitle();
    std::fputs("USAGE: KyvCom [-pPrinterName|-i{ip|host}] [-tNNNN] [-ffirmwarefile] [-oprnfile]\n"
               "\t [-bprnfile] [-dxfirmwarebinfile] [-rregkey|-rsync] [cmd]\n",
               stderr);
    std::fputs("              [-status] [-sendblk] [-usbprint]\n", stderr);
}

// options_ is not reset here, so each command line needs a new object: values from an earlier run
// would stay in force.
int KyvComTool::Run(const std::vector<std::string>& args) {
    try {
        if (args.empty()) {
            PrintUsage();
            return kExitUsage;
        }
        std::string reason;
        switch (ParseKyvComArguments(args, &options_, &reason)) {
        case ParseStatus::kOk:
            break;
        case ParseStatus::kUsage:
            PrintUsage();
            return kExitUsage;
        case ParseStatus::kBadValue:
            Error("Error: " + reason + "\n");
            PrintUsage();
            return kExitUsage;
        }
        // Inside the try block, so an exception from an action also becomes an exit code.
        // bad_alloc must be caught before std::exception, its base class, or lack of memory would
        // end with kExitPrinter instead of kExitMemory.
        return RunParsed();
    } catch (const std::bad_alloc&) {
        Error("Error: not enough memory\n");
        return kExitMemory;
    } catch (const std::exception& e) {
        Error(std::string("Error: ") + e.what() + "\n");
        return kExitPrinter;
    }
}

int KyvComTool::RunParsed() {
    // -i wins over every printer option, and -read has an effect only together with it. Without
    // -read the command text is sent as it stands, even when it is empty.
    if (!options_.networkHost.empty()) {
        return options_.readFlag ? NetworkRead() : NetworkCommand();
    }
    // Asked before the spooler is used. The text fits what would be read: the named printer's
    // data, or the whole list when the printer must be detected.
    if (!kyvtools::MachineServesUser("", options_.printerName.empty()
                                             ? std::string("Error: can't read the spooler's printers (5)")
                                             : "Error: can't read the spooler data of printer " + options_.printerName +
                                                   " (5)")) {
        return kExitNotMember;
    }
    if (int code = FindPrinter(); code != kExitDone) {
        return code;
    }
    // Comes before the busy check, so the status can be read while jobs are waiting. It also wins
    // over the options below: "-status -ffw.bin" prints the status and sends nothing.
    if (options_.statusFlag) {
        return PrintStatus();
    }
    if (int code = CheckNotBusy(); code != kExitDone) {
        return code;
    }
    // From here the first option that is set decides and the later ones are dropped; with -f and
    // -b together only the firmware goes out.
    if (options_.blockFlag) {
        return SendZeroBlock();
    }
    if (options_.hasFirmwareTarget && !options_.firmwareFile.empty()) {
        return SendTargetedFirmware();
    }
    if (!options_.firmwareFile.empty()) {
        return SendFirmware();
    }
    if (!options_.printFile.empty()) {
        return SendPrintFile();
    }
    if (!options_.registryKey.empty()) {
        return SendRegistryData();
    }
    if (!options_.commandText.empty()) {
        return SendCommand();
    }
    // Reached with a free printer but nothing to send, as for "-pName" alone.
    PrintUsage();
    return kExitUsage;
}

// Prints the reason with the command that adds the user to the group, and returns the code for the
// caller to pass on. The group name fills two places in the format and the user name two, so the
// arguments must keep this order.
int KyvComTool::RefuseUser(const std::string& what, uint32_t error) {
    const std::string user = platform::CurrentUserName();
    std::fprintf(stderr,
                 "Error: %s (%u): the user %s is not in the group %s, whose members use the machine's printers "
                 "(sudo usermod -aG %s %s, then log in again)\n",
                 what.c_str(), error, user.c_str(), platform::kMachineGroup, platform::kMachineGroup, user.c_str());
    return kExitNotMember;
}

// Sets printer_ from -p after a trial open, or else from the detection among the spooler's
// printers.
int KyvComTool::FindPrinter() {
    if (!options_.printerName.empty()) {
        printer_ = options_.printerName;
        // The name is checked where it is given: a printer the spooler does not know, or a user it refuses,
        // is told so before anything goes out.
        platform::PrinterHandle handle = nullptr;
        const platform::PRINTER_DEFAULTSA defaults{nullptr, nullptr, platform::PRINTER_ACCESS_USE};
        // The handle serves only as a test and is closed at once; the actions open their own link
        // later.
        if (platform::OpenPrinterA(printer_.c_str(), &handle, &defaults)) {
            platform::ClosePrinter(handle);
            return kExitDone;
        }
        // Read right after the failed open, before another call can replace the value.
        const uint32_t error = platform::GetLastError();
        if (error == platform::kErrorAccessDenied) {
            return RefuseUser("can't read the spooler data of printer " + printer_, error);
        }
        if (error == platform::kErrorInvalidPrinterName) {
            std::vector<platform::spooler::PrinterRecord> printers;
            std::string known;
            if (platform::spooler::EnumPrinterRecords(&printers) == 0) {
                for (const auto& printer : printers) {
                    // Printers A and B give "A", "B" with the quotes. The inner parentheses build
                    // a std::string first, which the separator, a plain character pointer, needs
                    // to be joined by +.
                    known += (known.empty() ? "" : ", ") + ("\"" + printer.name + "\"");
                }
            }
            std::fprintf(stderr, "Error: no printer \"%s\" on this machine (%u); %s%s\n", printer_.c_str(), error,
                         known.empty() ? "it has no printers" : "its printers: ", known.c_str());
            return kExitPrinter;
        }
        return kExitDone; // the later steps say what fails
    }
    unsigned long error = 0;
    // A failed detection prints its own line and then still falls through to the common "No Kyvern
    // Printer detected" with kExitPrinter. Only a refused user leaves earlier, with
    // kExitNotMember.
    switch (DetectKyvernPrinter(&printer_, &error)) {
    case DetectStatus::kFound:
        return kExitDone;
    case DetectStatus::kNoMemory:
        std::fprintf(stderr, "Error (%s): Memory allocation failed (%lu)\n", "DetectKyvernPrinter", error);
        break;
    case DetectStatus::kEnumFailed:
        std::fprintf(stderr, "Error (%s): EnumPrinters failed (%lu)\n", "DetectKyvernPrinter", error);
        if (error == platform::kErrorAccessDenied) {
            return RefuseUser("can't read the spooler's printers", static_cast<uint32_t>(error));
        }
        break;
    case DetectStatus::kNone:
        break;
    }
    PrintUsageTitle();
    Error("No Kyvern Printer detected\n");
    return kExitPrinter;
}

// Gives a short queue time to drain: four readings with pauses of 250 ms hold the tool for about a
// second before it gives up with kExitPrinterBusy.
int KyvComTool::CheckNotBusy() {
    uint32_t jobs = 0;
    uint32_t error = 0;
    const QueueStatus status = CheckQueuedJobs(printer_, kBusyReadings, kBusyPauseMs, &jobs, &error);
    if (status == QueueStatus::kEmpty) {
        return kExitDone;
    }
    if (!options_.registryKey.empty()) {
        // Whoever left data to send learns that it was not sent.
        RegistryDataKey key;
        // A key that can't be resolved is passed over without a message, because the run still
        // ends with the queue error below.
        if (ResolveRegistryDataKey(options_.registryKey, printer_, &key)) {
            ResetRegistryData(key);
        }
    }
    // jobs is printed only for this status; in the other branches the error code tells what went
    // wrong, and a refused user gets kExitNotMember instead of the busy code.
    if (status == QueueStatus::kJobsQueued) {
        std::fprintf(stderr, "Error: printer %s still has %u print job(s)\n", printer_.c_str(), jobs);
    } else if (error == platform::kErrorAccessDenied) {
        return RefuseUser("can't read the spooler data of printer " + printer_, error);
    } else {
        std::fprintf(stderr, "Error: can't read the spooler data of printer %s (%u)\n", printer_.c_str(), error);
    }
    return kExitPrinterBusy;
}

// Prints the failure itself, so callers only return kExitPrinter. failureWord is the word shown in
// brackets, which tells the actions apart.
bool KyvComTool::OpenLink(PrinterLink* link, const char* failureWord) {
    if (link->Open(printer_, options_.usbFlag)) {
        return true;
    }
    std::fprintf(stderr, "Error: communication with printer broken (%s)\n", failureWord);
    return false;
}

int KyvComTool::SendZeroBlock() {
    PrinterLink link;
    if (!OpenLink(&link, "open")) {
        return kExitPrinter;
    }
    // A fixed second instead of the -t value. SetTimeout takes no link, and the actions that use
    // it call it after opening and before the first transfer.
    SetTimeout(kZeroBlockTimeoutMs);
    if (!link.Write(std::string())) {
        Error("Error: communication with printer broken (write)\n");
        return kExitPrinter;
    }
    return kExitDone;
}

// Returns kExitDone only for a file that was read whole and is not empty, so the block builders
// always get data here. A file that can't be opened or is empty gives kExitFile, a short read
// kExitPrinter.
int KyvComTool::ReadFirmwareFile(std::string* data) {
    switch (ReadWholeFile(options_.firmwareFile, data)) {
    case FileReadStatus::kOk:
        return kExitDone;
    case FileReadStatus::kCannotOpen:
        std::fprintf(stderr, "Error: can't open firmware file (%s)\n", options_.firmwareFile.c_str());
        return kExitFile;
    case FileReadStatus::kEmpty:
        Error("Error: the size of the firmware file is null\n");
        return kExitFile;
    case FileReadStatus::kNoMemory:
        Error("Error: not enough memory\n");
        return kExitMemory;
    case FileReadStatus::kShortRead:
        Error("Error: incomplete input reading\n");
        return kExitPrinter;
    }
    // Needed for a status outside the listed cases: without it the function could end with no
    // return value.
    return kExitPrinter;
}

int KyvComTool::WriteBlockToPrinter(const std::string& block) {
    PrinterLink link;
    if (!OpenLink(&link, "open")) {
        return kExitPrinter;
    }
    if (!link.Write(block)) {
        Error("Error: communication with printer broken (write)\n");
        return kExitPrinter;
    }
    return kExitDone;
}

int KyvComTool::SendTargetedFirmware() {
    std::string data;
    if (int code = ReadFirmwareFile(&data); code != kExitDone) {
        return code;
    }
    return WriteBlockToPrinter(BuildTargetedFirmwareBlock(data, options_.firmwareTarget));
}

// The file is read before the link is opened, so a bad file never touches the printer. With -o the
// block goes to a file, yet RunParsed has by then already required a printer with an empty queue.
int KyvComTool::SendFirmware() {
    std::string data;
    if (int code = ReadFirmwareFile(&data); code != kExitDone) {
        return code;
    }
    const std::string block = BuildFirmwareBlock(data);
    if (options_.firmwareOutputFile.empty()) {
        return WriteBlockToPrinter(block);
    }
    // "wb" empties an existing file; the e closes the descriptor in programs started by exec.
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(options_.firmwareOutputFile.c_str(), "wbe"));
    if (!out) {
        std::fprintf(stderr, "Error: can't open output file (%s)\n", options_.firmwareOutputFile.c_str());
        return kExitFile;
    }
    const bool written = std::fwrite(block.data(), 1, block.size(), out.get()) == block.size();
    // fwrite may only fill a buffer, so a full disk can show first in fclose; both results count.
    // release() hands the file over, or unique_ptr would close it a second time. The close runs
    // before the test, so it also happens after a failed write.
    const bool closed = std::fclose(out.release()) == 0;
    if (!written || !closed) {
        Error("Error: write error\n");
        return kExitPrinter;
    }
    return kExitDone;
}

// The file's bytes go out as they are, with no frame or length added. An empty file is worded as a
// warning but still ends with kExitFile.
int KyvComTool::SendPrintFile() {
    std::string data;
    switch (ReadWholeFile(options_.printFile, &data)) {
    case FileReadStatus::kOk:
        break;
    case FileReadStatus::kCannotOpen:
        std::fprintf(stderr, "Error: can't open file (%s)\n", options_.printFile.c_str());
        return kExitFile;
    case FileReadStatus::kEmpty:
        Error("Warning: null size file\n");
        return kExitFile;
    case FileReadStatus::kNoMemory:
        Error("Error: not enough memory\n");
        return kExitMemory;
    case FileReadStatus::kShortRead:
        Error("Error: incomplete input reading\n");
        return kExitPrinter;
    }
    PrinterLink link;
    if (!OpenLink(&link, "open")) {
        return kExitPrinter;
    }
    SetTimeout(options_.timeoutMs);
    if (!link.Write(data)) {
        Error("Error: communication with printer broken (write)\n");
        return kExitPrinter;
    }
    return kExitDone;
}

int KyvComTool::SendRegistryData() {
    RegistryDataKey key;
    if (!ResolveRegistryDataKey(options_.registryKey, printer_, &key)) {
        std::fprintf(stderr, "Error: registry key not accepted (%s)\n", options_.registryKey.c_str());
        return kExitRegistry;
    }
    std::string data;
    // The data is read in full before the link is opened, so an unreadable key ends with
    // kExitRegistry and nothing reaches the printer.
    if (const uint32_t error = ReadRegistryData(key, &data); error != platform::kErrorSuccess) {
        if (error == platform::kErrorNotEnoughMemory) {
            Error("Error: not enough memory\n");
            return kExitMemory;
        }
        std::fprintf(stderr, "Error: can't read the value \"%s\" of the registry key %s\\%s (%u)\n", kDataValueName,
                     platform::registry::RootName(key.root), key.path.c_str(), error);
        return kExitRegistry;
    }
    PrinterLink link;
    // sent gathers both failures, opening and writing, so that the reset of the Sync key below
    // stands in one place. For other keys a failure leaves the registry as it was.
    bool sent = OpenLink(&link, "open");
    if (sent && !link.Write(data)) {
        Error("Error: communication with printer broken (write)\n");
        sent = false;
    }
    if (sent) {
        return kExitDone;
    }
    if (key.isSync) {
        // The data was not delivered: the printer's Sync key says so.
        ResetRegistryData(key);
    }
    return kExitPrinter;
}

// Sends the text between ESC and CR, so "AB" goes out as 1B 41 42 0D, then reads a reply of up to
// kLinkBufferSize bytes. A failed read ends with kExitPrinter even though the command has already
// been written.
int KyvComTool::SendCommand() {
    PrinterLink link;
    if (!OpenLink(&link, "OpenTomble")) {
        return kExitPrinter;
    }
    SetTimeout(options_.timeoutMs);
    std::string command;
    command += kEsc;
    command += options_.commandText;
    command += kCr;
    if (!link.Write(command)) {
        Error("Error: communication with printer broken (WriteTomble)\n");
        return kExitPrinter;
    }
    std::string reply;
    if (!link.Read(kLinkBufferSize, &reply)) {
        std::fprintf(stderr, "Error: communication with printer broken (ReadTomble) (%u)\n", link.LastError());
        return kExitPrinter;
    }
    link.Close();
    // fwrite with the size, because the reply may hold zero bytes at which a string function would
    // stop.
    std::fwrite(reply.data(), 1, reply.size(), stdout);
    std::fputc('\n', stdout);
    return kExitDone;
}

int KyvComTool::PrintStatus() {
    PrinterLink link;
    if (!OpenLink(&link, "OpenTomble")) {
        return kExitPrinter;
    }
    SetTimeout(options_.timeoutMs);
    std::string status;
    // Two readings must succeed; if the first fails, the second is not tried.
    if (!link.ReadStatus(kLinkBufferSize, &status) || !link.ReadStatus(kLinkBufferSize, &status)) {
        std::fprintf(stderr, "Error: communication with printer broken (ReadStatus) (%u)\n", link.LastError());
        return kExitPrinter;
    }
    link.Close();
    // The buffer holds the reply text, its zero and the binary status bytes.
    const size_t zero = status.find('\0');
    // For "OK", a zero, 0x01 and 0x20, the zero is at 2, start is 3 and "01 20 " is printed.
    // Without a zero, or with nothing behind it, start equals the size and "(no status)" is
    // printed, which still counts as success.
    const size_t start = zero == std::string::npos ? status.size() : zero + 1;
    if (start >= status.size()) {
        std::puts("(no status)");
        return kExitDone;
    }
    for (size_t i = start; i < status.size(); ++i) {
        // Without the cast a byte such as 0xF0 could be widened as a negative number and printed
        // as fffffff0.
        std::printf("%02x ", static_cast<unsigned char>(status[i]));
    }
    std::fputc('\n', stdout);
    return kExitDone;
}

// Uses neither printer_ nor the spooler, so it needs no group membership.
int KyvComTool::NetworkCommand() {
    NetworkPrinter printer(options_.networkHost);
    std::string answer;
    if (!printer.SendCommand(options_.commandText, kNetworkCommandReply, options_.timeoutMs, &answer)) {
        Error("Error: network printer " + options_.networkHost + ": " + printer.Error() + "\n");
        return kExitNetwork;
    }
    // The answer's text ends at its zero byte; the status frame behind it is not text.
    const std::string text = answer.substr(0, answer.find('\0'));
    // If the answer holds no zero, find gives npos and substr keeps all of it.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    return kExitDone;
}

int KyvComTool::NetworkRead() {
    NetworkPrinter printer(options_.networkHost);
    std::string answer;
    if (!printer.ReadAnswer(kNetworkReadReply, options_.timeoutMs, &answer)) {
        Error("Error: network printer " + options_.networkHost + ": " + printer.Error() + "\n");
        return kExitNetwork;
    }
    // Splits the answer at its zeros: "OK", zero, "ST", zero gives the text "OK" and the status
    // "ST". If the zero is the last byte, substr starts at the very end and gives an empty string,
    // which is allowed; anything behind a second zero is dropped.
    const size_t zero = answer.find('\0');
    const std::string text = answer.substr(0, zero);
    std::string rest;
    if (zero != std::string::npos) {
        rest = answer.substr(zero + 1);
        rest = rest.substr(0, rest.find('\0'));
    }
    // Counts all bytes received, zeros included, so that example shows 6 although only four
    // characters are printed.
    std::printf("Received %d byte(s)", static_cast<int>(answer.size()));
    if (text.empty()) {
        std::printf("\tAnswer: NULL");
    } else {
        std::printf("\tAnswer: >%s<", text.c_str());
    }
    std::printf("\tStatus: >%s<", rest.c_str());
    std::fflush(stdout);
    return kExitDone;
}

} // namespace kyvcom
