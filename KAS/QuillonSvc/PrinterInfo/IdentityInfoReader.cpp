/*
 * Reads the printer's identity values with a fixed table of commands and publishes them as items
 * of the identity group. The public readers only pick table rows; RunIdentitySteps sends those
 * commands in the given order through one CommandExchange, turns the replies into texts and
 * publishes them in one call at the end. A failed step leaves a fallback text and the run goes on,
 * so one refused command does not cost the others. The port name needs no command: it comes from
 * the spooler.
 */
#include "PrinterInfo/CommandExchange.h"
#include "PrinterInfo/PrinterInfoReaders.h"

#include "Logger/ILogger.h"
#include "Printer/PrinterInstance.h"
#include "platform/PrinterApi.h"
#include "platform/WinError.h"

#include <vector>

namespace utility {

namespace {

constexpr unsigned kIdentityRefusals = kRefuseOk | kRefuseErrorCde | kRefuseParams | kRefuseTimeOut;
const char16_t kFailed[] = u"<re>";

// kText keeps the reply as it is, kPort sends no command and asks the spooler, and kDhcp reduces
// the reply to "1" or "0".
enum StepKind { kText, kPort, kDhcp };

struct IdentityStep {
    // Tag and command are null for the port step, so the step's kind must be checked before either
    // is used.
    const char16_t* tag;
    const char* command;
    // The item number published, independent of the row's position: id 35 stands in row 20,
    // counting from 0.
    int id;
    // Limit handed to TextFits for text steps; the port and DHCP steps do not look at it.
    size_t width;
    bool opt; // "OPT NOT AVAILABLE." is a refusal too
    StepKind kind;
    bool largeReply; // the Wi-Fi list: 513-byte reply
};

// The identity group's read steps in the order they are sent.
const IdentityStep kIdentitySteps[] = {
    {u"zone", "Rzp", 1, 33, false, kText, false},
    {u"SN", "Rsn", 2, 33, false, kText, false},
    {u"FW", "Rfv", 3, 33, false, kText, false},
    {u"RPWS", "Rpws", 4, 33, true, kText, false},
    {u"model", "Rtp;a", 5, 33, false, kText, false},
    {u"hk1", "Rkn", 6, 33, false, kText, false},
    {nullptr, nullptr, 7, 129, false, kPort, false},
    {u"hostname", "Rehn", 8, 33, true, kText, false},
    {u"IP", "Rip", 9, 33, true, kText, false},
    {u"MAC", "Rmac;2", 10, 33, true, kText, false},
    {u"Multicast", "Rmip", 11, 33, true, kText, false},
    {u"DHCP", "Rip;1", 12, 5, true, kDhcp, false},
    {u"Subnet", "Renm", 13, 33, true, kText, false},
    {u"Gateway", "Regw", 14, 33, true, kText, false},
    {u"WINS", "Rews", 15, 33, true, kText, false},
    {u"hk2", "Rstc;4", 16, 5, false, kText, false},
    {u"xy", "Rstc;0", 17, 25, false, kText, false},
    {u"lines", "Rstc;1", 18, 25, false, kText, false},
    {u"fkeysn", "Rksn", 23, 65, false, kText, false},
    {u"factsrc", "Rflo;m", 24, 65, false, kText, false},
    {u"cactsrc", "Rmoo;m", 35, 65, false, kText, false},
    {u"cpunb", "Rcpu", 25, 65, false, kText, false},
    {u"fautkey", "Rauth", 26, 65, false, kText, false},
    {u"wifiall", "Rwifi;all", 27, 513, true, kText, true},
    {u"ribbonstate", "Rvtods", 28, 9, false, kText, false},
    {u"LCDFW", "Clcd;Rfv", 29, 33, true, kText, false},
    {u"LCDBMP", "Clcd;Rbmp", 30, 17, true, kText, false},
    {u"LAM1FW", "Clam;1;Rfv", 31, 33, true, kText, false},
    {u"LAM2FW", "Clam;2;Rfv", 32, 33, true, kText, false},
    {u"LAM1SN", "Clam;1;Rsn", 33, 33, true, kText, false},
    {u"LAM2SN", "Clam;2;Rsn", 34, 33, true, kText, false},
    {u"ic1", "Rstc;3", 19, 13, false, kText, false},
    {u"ic2", "Rstc;2", 20, 33, false, kText, false},
    {u"c1", "Rco;cl", 21, 25, false, kText, false},
    {u"c2", "Rco;gcl", 22, 25, false, kText, false},
};
constexpr size_t kStepCount = sizeof(kIdentitySteps) / sizeof(kIdentitySteps[0]);
// A row index, not an id: rows 31 to 34 carry ids 19 to 22. A row inserted above them shifts this
// number, and a row appended after them joins the counters-only run.
constexpr size_t kFirstCounterStep = 31; // "Rstc;3": the counters-only run starts here

// The spooler's port name of the printer, at most 128 characters; "<re>" when it cannot be read.
std::u16string SpoolerPort(const std::u16string& printerName) {
    platform::PRINTER_DEFAULTSW defaults = {};
    defaults.pDatatype = u"RAW";
    defaults.pDevMode = nullptr;
    defaults.DesiredAccess = platform::PRINTER_ALL_ACCESS;
    platform::PrinterHandle handle = nullptr;
    if (!platform::OpenPrinterW(printerName.c_str(), &handle, &defaults)) {
        return kFailed;
    }
    std::u16string port = kFailed;
    uint32_t needed = 0;
    // This call passes no buffer, so it is expected to fail with the insufficient-buffer error and
    // only report the size in needed. Another error, or a size of 0, leaves port at "<re>".
    const bool sized = platform::GetPrinterW(handle, 2, nullptr, 0, &needed);
    if ((sized || platform::GetLastError() == platform::kErrorInsufficientBuffer) && needed != 0) {
        std::vector<uint8_t> block(needed, 0);
        if (platform::GetPrinterW(handle, 2, block.data(), needed, &needed) && needed <= block.size()) {
            const auto* info = reinterpret_cast<const platform::PRINTER_INFO_2W*>(block.data());
            if (info->pPortName != nullptr) {
                // pPortName points into block, so the name is copied out before block is
                // destroyed.
                std::u16string name(info->pPortName);
                port = name.substr(0, 128);
            }
        }
    }
    platform::ClosePrinter(handle);
    return port;
}

// Runs the steps given by index and publishes their ids. The all-read flag decides the last line.
void RunIdentitySteps(quillon::ComRequest* request, quillon::ILogger* logger, const quillon::PrinterInstance* printer,
                      quillon::IBidiCom* com, const ReaderWords& words, const std::vector<size_t>& steps,
                      unsigned extraRefusals, IPrinterDataPublisher* publisher) {
    CommandExchange exchange(logger, printer, com, request, words);
    exchange.LogLine(nullptr, nullptr, nullptr);
    bool allRead = true;
    // One slot per step, at the same index as in steps; the publishing loop relies on this pairing
    // to join each text with its id.
    std::vector<std::u16string> fields(steps.size());
    try {
        for (size_t i = 0; i < steps.size(); ++i) {
            const IdentityStep& step = kIdentitySteps[steps[i]];
            if (step.kind == kPort) {
                fields[i] = SpoolerPort(printer->GetName());
                continue;
            }
            const unsigned optional = step.opt ? static_cast<unsigned>(kRefuseOptMissing) : 0u;
            const unsigned refusals = kIdentityRefusals | optional | extraRefusals;
            const ReplyClass result = exchange.Run(step.command, step.tag, nullptr, refusals, step.largeReply);
            // A failed write or read marks the run as failed even for the DHCP step, although the
            // text of that step is still "1".
            if (result == ReplyClass::WriteFailed || result == ReplyClass::ReadFailed) {
                fields[i] = step.kind == kDhcp ? u"1" : kFailed;
                allRead = false;
                continue;
            }
            if (step.kind == kDhcp) {
                // Address by DHCP unless the printer says otherwise; no answer is no failure here.
                if (result == ReplyClass::Value) {
                    exchange.LogPass(step.tag, nullptr);
                    // A reply with "Auto" anywhere in it gives "1", another value "0". A refusal
                    // gives "1" below and leaves allRead as it was.
                    fields[i] = exchange.WideReply().find(u"Auto") != std::u16string::npos ? u"1" : u"0";
                } else {
                    fields[i] = u"1";
                }
                continue;
            }
            // A reply that does not fit is dropped whole and published as "<re>", not cut.
            if (result == ReplyClass::Value && TextFits(exchange.WideReply(), step.width)) {
                fields[i] = exchange.WideReply();
                exchange.LogPass(step.tag, nullptr);
            } else {
                fields[i] = kFailed;
                allRead = false;
                exchange.LogFail(step.tag, nullptr);
            }
        }
    } catch (...) {
        exchange.LogLine(u"Exception", nullptr, nullptr);
        allRead = false;
        // Values already read are overwritten too, so after an exception the published items are
        // all fallbacks, not a mix.
        for (size_t i = 0; i < steps.size(); ++i) {
            fields[i] = kIdentitySteps[steps[i]].kind == kDhcp ? u"1" : kFailed;
        }
    }
    // Fallback texts are published like real ones, so a failed step replaces the value stored
    // earlier.
    if (publisher != nullptr) {
        std::vector<PrinterDataItem> publish;
        for (size_t i = 0; i < steps.size(); ++i) {
            publish.push_back({kIdentitySteps[steps[i]].id, fields[i]});
        }
        publisher->Publish(kGroupIdentity, printer->GetName(), publish);
    }
    exchange.LogLine(nullptr, nullptr, allRead ? u"pass" : u"fail");
}

// Finds a row by its published id: 26 gives row 22. An id that is not in the table gives row 0,
// the zone step, so callers must pass ids the table holds.
size_t StepOf(int id) {
    for (size_t i = 0; i < kStepCount; ++i) {
        if (kIdentitySteps[i].id == id) {
            return i;
        }
    }
    return 0;
}

} // namespace

void GetPrinterInfo(quillon::ComRequest* request, quillon::ILogger* logger, const quillon::PrinterInstance* printer,
                    quillon::IBidiCom* com, int countersOnly, IPrinterDataPublisher* publisher) {
    static const ReaderWords kWords = {u"DEBUG  ", u"GetPrinterInfo", u"utility::GetPrinterInfo"};
    std::vector<size_t> steps;
    // A non-zero countersOnly starts at row 31 and runs to the end, four commands instead of the
    // whole table.
    for (size_t i = countersOnly != 0 ? kFirstCounterStep : 0; i < kStepCount; ++i) {
        steps.push_back(i);
    }
    RunIdentitySteps(request, logger, printer, com, kWords, steps, 0, publisher);
}

void GetPrinterFlipInfo(quillon::ComRequest* request, quillon::ILogger* logger, const quillon::PrinterInstance* printer,
                        quillon::IBidiCom* com, IPrinterDataPublisher* publisher) {
    static const ReaderWords kWords = {u"DEBUG  ", u"GetPrinterFlipInfo", u"utility::GetPrinterFlipInfo"};
    RunIdentitySteps(request, logger, printer, com, kWords, {StepOf(23), StepOf(24), StepOf(26)}, 0, publisher);
}

void GetPrinterColorInfo(quillon::ComRequest* request, quillon::ILogger* logger,
                         const quillon::PrinterInstance* printer, quillon::IBidiCom* com,
                         IPrinterDataPublisher* publisher) {
    static const ReaderWords kWords = {u"DEBUG  ", u"GetPrinterColorInfo", u"utility::GetPrinterColorInfo"};
    // Rows 20 and 22: Rmoo;m is sent first, then Rauth, which the flip reader sends as well.
    RunIdentitySteps(request, logger, printer, com, kWords, {StepOf(35), StepOf(26)}, 0, publisher);
}

} // namespace utility
