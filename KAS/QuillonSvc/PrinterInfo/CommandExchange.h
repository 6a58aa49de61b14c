#pragma once
// One printer command exchange of the printer-information readers: one command written on the caller's open
// session, one reply read, and the fixed log lines of the step. Holds no state between calls; runs on the
// caller's thread and takes no lock (the session manager locks each Write and Read on its own).
#include "BidiCom/ComRequest.h"
#include "BidiCom/IBidiCom.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace quillon {
class ILogger;
class PrinterInstance;
} // namespace quillon

namespace utility {

// The refusal texts of the printer command language, as bits of a reader's refusal set.
enum RefusalBits : unsigned {
    kRefuseOk = 0x01,         // "OK": a set-command's acknowledgement, never a value
    kRefuseErrorCde = 0x02,   // "ERROR CDE"
    kRefuseRibDetect = 0x04,  // "ERR RIB DETECTION"
    kRefuseParams = 0x08,     // "ERROR PARAMETRES"
    kRefuseOptMissing = 0x10, // "OPT NOT AVAILABLE."
    kRefuseTimeOut = 0x20,    // "Time out"
};

// How a reply read turned out.
enum class ReplyClass { WriteFailed, ReadFailed, Empty, Refused, Value };

constexpr size_t kExchangeCommandSize = 48;
constexpr size_t kExchangeReplySize = 512;
constexpr size_t kExchangeLargeReplySize = 513;

// The words that name one reader in its log lines.
struct ReaderWords {
    const char16_t* level;     // "DEBUG  " or "INFO   "
    const char16_t* reader;    // e.g. u"GetRibbonInfo"
    const char16_t* qualified; // e.g. u"utility::GetRibbonInfo"
};

class CommandExchange {
public:
    // logger may be null (then nothing is logged). All pointers must outlive the exchange object.
    CommandExchange(quillon::ILogger* logger, const quillon::PrinterInstance* printer, quillon::IBidiCom* com,
                    quillon::ComRequest* request, const ReaderWords& words);

    // Sends ESC text CR and reads the reply (capacity 512, or 513 when large). Logs the step, write, read and
    // read-value lines; on a write or read failure also the fail line of that phase and the step-fail line.
    // step2 may be null. The reply is in Reply()/WideReply() until the next call.
    ReplyClass Run(const char* text, const char16_t* step1, const char16_t* step2, unsigned refusals,
                   bool largeReply = false);

    // Same with a command already formatted (ESC ... CR, at most 47 bytes); used for formatted set-commands.
    ReplyClass RunRaw(const std::string& command, const char16_t* step1, const char16_t* step2, unsigned refusals,
                      bool largeReply = false);

    // Quiet: a write or read failure logs none of its fail lines (the caller logs its own). Off at the start.
    void SetQuietFailures(bool quiet) { quietFailures_ = quiet; }

    const std::string& Reply() const { return reply_; }
    const std::u16string& WideReply() const { return wideReply_; }

    // One log line "[L] [reader] [step1] [step2] [tag...] [Printer instance: "N"] {Q}"; null words are left out.
    // tag may hold several bracketed words written as "a] [b".
    void LogLine(const char16_t* step1, const char16_t* step2, const char16_t* tag) const;
    // The read-value line of a step, with the wide reply.
    void LogValueLine(const char16_t* step1, const char16_t* step2) const;
    void LogPass(const char16_t* step1, const char16_t* step2) const { LogLine(step1, step2, u"pass"); }
    void LogFail(const char16_t* step1, const char16_t* step2) const { LogLine(step1, step2, u"fail"); }

private:
    std::u16string Format(const char16_t* step1, const char16_t* step2, const char16_t* tag, bool value) const;

    quillon::ILogger* logger_;
    const quillon::PrinterInstance* printer_;
    quillon::IBidiCom* com_;
    quillon::ComRequest* request_;
    ReaderWords words_;
    bool quietFailures_ = false;
    std::string reply_;
    std::u16string wideReply_;
};

// Text rule: the wide reply fits a field of fieldSize characters (terminator included).
bool TextFits(const std::u16string& value, size_t fieldSize);
// Number rule: scans the narrow reply as "%d" into *number; false when no number. Fits: decimal text of the
// number plus terminator within fieldSize characters.
bool ScanNumber(const std::string& reply, int* number);
bool NumberText(int number, size_t fieldSize, std::u16string* text);

// True when the request's last operation was refused for a lost session while the printer answers and holds
// another session: the printer was not asked at all (a job whose stream freed its session). A printer that does
// not answer gives false.
bool SessionTakenElsewhere(quillon::IBidiCom* com, quillon::ComRequest* request);

// Sends ESC "Pcla;0" CR (release of the printer's claim at the end of a job) on the open session. 1 when the
// printer answered "OK" exactly, else 0. Logs at level "INFO   ". Never throws.
int SetPrinterUnclaim(quillon::ILogger* logger, const quillon::PrinterInstance* printer, quillon::IBidiCom* com,
                      quillon::ComRequest* request);

} // namespace utility
