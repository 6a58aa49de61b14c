/*
 * Sends one command to the printer, reads the text reply and sorts the outcome into a ReplyClass,
 * logging each phase on the way. Run frames a plain text and hands it to RunRaw, which writes,
 * reads, stores the reply in narrow and wide form and classifies it. The next exchange overwrites
 * the stored reply, so a caller must take what it needs first. The free functions help callers
 * judge a reply or a lost session, and SetPrinterUnclaim shows a complete exchange.
 */
#include "PrinterInfo/CommandExchange.h"

#include "Logger/ILogger.h"
#include "Printer/PrinterInstance.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace utility {

namespace {

// Compares the whole text, case included, and only with texts whose bit the caller set. With
// refusals 0x21, "Time out" is a refusal but "ERROR CDE" is not; with 0 nothing is.
bool IsRefusal(const std::string& reply, unsigned refusals) {
    static const struct {
        unsigned bit;
        const char* text;
    } kTexts[] = {
        {kRefuseOk, "OK"},
        {kRefuseErrorCde, "ERROR CDE"},
        {kRefuseRibDetect, "ERR RIB DETECTION"},
        {kRefuseParams, "ERROR PARAMETRES"},
        {kRefuseOptMissing, "OPT NOT AVAILABLE."},
        {kRefuseTimeOut, "Time out"},
    };
    for (const auto& entry : kTexts) {
        if ((refusals & entry.bit) != 0 && reply == entry.text) {
            return true;
        }
    }
    return false;
}

} // namespace

// The words are copied but the pointers are kept. com is used without a null check, while printer
// is touched only when there is a logger.
CommandExchange::CommandExchange(quillon::ILogger* logger, const quillon::PrinterInstance* printer,
                                 quillon::IBidiCom* com, quillon::ComRequest* request, const ReaderWords& words)
    : logger_(logger), printer_(printer), com_(com), request_(request), words_(words) {}

// Builds a format, not the final line: level, printer name and qualified name stay as %s for the
// logger. One step with tag "WRITE" gives "[%s] [reader] [step] [WRITE] [Printer instance: "%s"]
// {%s}".
std::u16string CommandExchange::Format(const char16_t* step1, const char16_t* step2, const char16_t* tag,
                                       bool value) const {
    // Step words are fixed literals of the readers; they never hold a '%'.
    std::u16string format = u"[%s] [";
    format += words_.reader;
    format += u"] ";
    if (step1 != nullptr) {
        format += u"[";
        format += step1;
        format += u"] ";
    }
    if (step2 != nullptr) {
        format += u"[";
        format += step2;
        format += u"] ";
    }
    if (tag != nullptr) {
        format += u"[";
        format += tag;
        format += u"] ";
    }
    if (value) {
        format += u"[READ] [%s] ";
    }
    format += u"[Printer instance: \"%s\"] {%s}";
    return format;
}

void CommandExchange::LogLine(const char16_t* step1, const char16_t* step2, const char16_t* tag) const {
    if (logger_ == nullptr) {
        return;
    }
    const std::u16string format = Format(step1, step2, tag, false);
    logger_->Log(format.c_str(), words_.level, printer_->GetName(), words_.qualified);
}

void CommandExchange::LogValueLine(const char16_t* step1, const char16_t* step2) const {
    if (logger_ == nullptr) {
        return;
    }
    const std::u16string format = Format(step1, step2, nullptr, true);
    // The reply comes second because the value format places its %s after the level and before the
    // printer name. It goes in as an argument, so a '%' sent by the printer is not taken as a
    // format.
    logger_->Log(format.c_str(), words_.level, wideReply_, printer_->GetName(), words_.qualified);
}

ReplyClass CommandExchange::Run(const char* text, const char16_t* step1, const char16_t* step2, unsigned refusals,
                                bool largeReply) {
    char command[kExchangeCommandSize] = {};
    // ESC, text and CR must fit 47 bytes, so a text of up to 45 characters keeps its CR. "Pcla;0"
    // becomes 8 bytes.
    std::snprintf(command, sizeof(command), "\x1b%s\r", text);
    return RunRaw(command, step1, step2, refusals, largeReply);
}

ReplyClass CommandExchange::RunRaw(const std::string& commandText, const char16_t* step1, const char16_t* step2,
                                   unsigned refusals, bool largeReply) {
    // Cleared before anything can fail, so after a failed exchange Reply() is empty instead of
    // showing the previous answer.
    reply_.clear();
    wideReply_.clear();
    LogLine(step1, step2, nullptr);
    LogLine(step1, step2, u"WRITE");
    // The command buffer holds 48 bytes with its NUL; longer commands are cut as a bounded copy would.
    char command[kExchangeCommandSize] = {};
    std::strncpy(command, commandText.c_str(), sizeof(command) - 1);
    // Counts up to the NUL, so the terminator is not sent.
    const uint32_t length = static_cast<uint32_t>(std::strlen(command));
    if (com_->Write(request_, reinterpret_cast<const uint8_t*>(command), length) == 0) {
        if (!quietFailures_) {
            LogLine(step1, step2, u"WRITE] [fail");
            LogFail(step1, step2);
        }
        return ReplyClass::WriteFailed;
    }
    LogLine(step1, step2, u"WRITE] [pass");
    LogLine(step1, step2, u"READ");
    // One byte more than the capacity given to the read keeps the reply NUL-terminated whatever it holds.
    const size_t capacity = largeReply ? kExchangeLargeReplySize : kExchangeReplySize;
    std::vector<uint8_t> buffer(capacity + 1, 0);
    uint32_t bytesRead = 0;
    if (com_->Read(request_, buffer.data(), static_cast<uint32_t>(capacity), &bytesRead) == 0) {
        if (!quietFailures_) {
            LogLine(step1, step2, u"READ] [fail");
            LogFail(step1, step2);
        }
        return ReplyClass::ReadFailed;
    }
    // A reply fills at most capacity - 1 bytes before its NUL, as the wide reply has room for.
    buffer[capacity - 1] = 0;
    reply_ = reinterpret_cast<const char*>(buffer.data());
    wideReply_.reserve(reply_.size());
    // Going through unsigned char avoids sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
    for (unsigned char c : reply_) {
        wideReply_.push_back(static_cast<char16_t>(c));
    }
    LogLine(step1, step2, u"READ] [pass");
    LogValueLine(step1, step2);
    if (reply_.empty()) {
        return ReplyClass::Empty;
    }
    // Without a matching bit even an error text comes back as Value, so each caller must pass the
    // refusals it cares about.
    if (IsRefusal(reply_, refusals)) {
        return ReplyClass::Refused;
    }
    return ReplyClass::Value;
}

bool TextFits(const std::u16string& value, size_t fieldSize) {
    return value.size() + 1 <= fieldSize;
}

// Leading blanks and trailing text are accepted: " 12abc" gives 12. An empty reply gives false and
// leaves *number as it was.
bool ScanNumber(const std::string& reply, int* number) {
    return std::sscanf(reply.c_str(), "%d", number) == 1;
}

bool SessionTakenElsewhere(quillon::IBidiCom* com, quillon::ComRequest* request) {
    if (com == nullptr || request == nullptr || request->withSession == 0 ||
        request->error != quillon::kComErrorSessionLost) {
        return false;
    }
    // Costs another exchange with the printer, hence the checks above: it is made only for a
    // request that used a session and failed with the session-lost error.
    quillon::PrinterStatus status(request->logger);
    com->ReadStatus(request, &status, 0, 0, 1);
    return status.valid != 0 && status.session != request->session;
}

bool NumberText(int number, size_t fieldSize, std::u16string* text) {
    // Bounded by the field's characters: a text that does not fit fails instead of running past the field.
    const std::string digits = std::to_string(number);
    // The minus sign counts too: -12 fits a field of 4, -123 does not, and *text is then left
    // unchanged.
    if (digits.size() + 1 > fieldSize) {
        return false;
    }
    text->assign(digits.begin(), digits.end());
    return true;
}

int SetPrinterUnclaim(quillon::ILogger* logger, const quillon::PrinterInstance* printer, quillon::IBidiCom* com,
                      quillon::ComRequest* request) {
    static const ReaderWords kWords = {u"INFO   ", u"SetPrinterUnclaim", u"utility::SetPrinterUnclaim"};
    static const char16_t kStep[] = u"Send Printer Unclaim command";
    CommandExchange exchange(logger, printer, com, request, kWords);
    // The refusal set is 0 because "OK" is the wanted answer here; with kRefuseOk it would be
    // classed as Refused and the function would return 0.
    const ReplyClass result = exchange.Run("Pcla;0", kStep, nullptr, 0);
    // Run has already logged the fail lines, so logging here would double them.
    if (result == ReplyClass::WriteFailed || result == ReplyClass::ReadFailed) {
        return 0;
    }
    if (result == ReplyClass::Value && exchange.Reply() == "OK") {
        exchange.LogPass(kStep, nullptr);
        return 1;
    }
    exchange.LogFail(kStep, nullptr);
    return 0;
}

} // namespace utility
