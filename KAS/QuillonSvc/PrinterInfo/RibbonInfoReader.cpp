#include "PrinterInfo/CommandExchange.h"
#include "PrinterInfo/PrinterInfoReaders.h"
#include "PrinterInfo/RibbonPresence.h"

#include "Logger/ILogger.h"
#include "Printer/PrinterInstance.h"

#include <exception>

namespace utility {

namespace {

constexpr unsigned kRibbonRefusals = kRefuseOk | kRefuseErrorCde | kRefuseRibDetect | kRefuseParams | kRefuseTimeOut;
const char16_t kFailed[] = u"<re>";

enum class Rule { Text, Number };

// One step: its value is the item's text, or "<re>" on any failure. False when it failed.
bool ReadItem(CommandExchange& exchange, const char* command, const char16_t* step, Rule rule, size_t fieldSize,
              std::u16string* item) {
    const ReplyClass result = exchange.Run(command, step, nullptr, kRibbonRefusals);
    bool passed = false;
    if (result == ReplyClass::Value) {
        if (rule == Rule::Text) {
            passed = TextFits(exchange.WideReply(), fieldSize);
            if (passed) {
                *item = exchange.WideReply();
            }
        } else {
            int number = 0;
            passed = ScanNumber(exchange.Reply(), &number) && NumberText(number, fieldSize, item);
        }
    }
    if (result != ReplyClass::WriteFailed && result != ReplyClass::ReadFailed) {
        if (passed) {
            exchange.LogPass(step, nullptr);
        } else {
            exchange.LogFail(step, nullptr);
        }
    }
    if (!passed) {
        *item = kFailed;
    }
    return passed;
}

} // namespace

void GetRibbonInfo(quillon::ILogger* logger, const quillon::PrinterInstance* printer, quillon::IBidiCom* com,
                   quillon::ComRequest* request, int ribbonType, int ribbonKnown, int progressOnly,
                   IPrinterDataPublisher* publisher) {
    static const ReaderWords kWords = {u"DEBUG  ", u"GetRibbonInfo", u"utility::GetRibbonInfo"};
    CommandExchange exchange(logger, printer, com, request, kWords);
    exchange.LogLine(nullptr, nullptr, nullptr);
    bool passed = true;
    // items[0] is item 1 (present) ... items[8] is item 9 (label).
    std::u16string items[9];
    if (ribbonKnown == 0) {
        if (progressOnly == 0) {
            // What a ribbon that is not known publishes, also from the status alone (RibbonPresence.h).
            PublishRibbonAbsent(printer, publisher);
            exchange.LogLine(nullptr, nullptr, u"pass");
            return;
        }
        items[0] = u"0";
        for (int i = 1; i < 9; ++i) {
            items[i] = u" ";
        }
    } else {
        items[0] = u"1";
        try {
            if (progressOnly == 0) {
                passed &= ReadItem(exchange, "Rrt;ref", u"code", Rule::Text, 129, &items[1]);
                if (ribbonType == -1 || !NumberText(ribbonType, 17, &items[2])) {
                    items[2] = kFailed;
                    passed = false;
                }
                passed &= ReadItem(exchange, "Rrt;qty", u"capacity", Rule::Number, 6, &items[4]);
                passed &= ReadItem(exchange, "Rrt;m3", u"internal code", Rule::Text, 9, &items[5]);
                passed &= ReadItem(exchange, "Rrt;kyvsn", u"SN", Rule::Text, 17, &items[6]);
                passed &= ReadItem(exchange, "Rrt;k7", u"K7", Rule::Text, 17, &items[7]);
                passed &= ReadItem(exchange, "Rrt;label", u"label", Rule::Text, 65, &items[8]);
            }
            passed &= ReadItem(exchange, "Rrt;progress", u"progress", Rule::Number, 5, &items[3]);
        } catch (...) {
            exchange.LogLine(u"Exception", nullptr, nullptr);
            for (int i = 1; i < 9; ++i) {
                items[i] = kFailed;
            }
            passed = false;
        }
    }
    // Refused because the printer no longer holds the caller's session (a job whose stream freed it with its
    // last card): nothing was read, so what is published stays; the next reader in a session of its own finds it.
    if (!passed && SessionTakenElsewhere(com, request)) {
        exchange.LogLine(u"session lost", nullptr, u"nothing published");
        return;
    }
    if (publisher != nullptr) {
        std::vector<PrinterDataItem> publish;
        for (int i = 0; i < 9; ++i) {
            if (progressOnly == 0 || i == 3) {
                publish.push_back({i + 1, items[i]});
            }
        }
        publisher->Publish(kGroupRibbon, printer->GetName(), publish);
    }
    exchange.LogLine(nullptr, nullptr, passed ? u"pass" : u"fail");
}

} // namespace utility
