/*
 * Asks the printer three questions (delay switch, delay, stand-by time) and turns the replies into
 * five texts that are published as one group. Each question is handled on its own, so a bad reply
 * puts defaults in its own items and the next question is still asked. The group is published
 * after failures and exceptions too, so its consumer gets five items whenever there is a
 * publisher. The passed flag affects the closing log line, not what is published.
 */
#include "PrinterInfo/CommandExchange.h"
#include "PrinterInfo/PrinterInfoReaders.h"

#include "Logger/ILogger.h"
#include "Printer/PrinterInstance.h"

namespace utility {

namespace {

constexpr unsigned kStandbyRefusals = kRefuseOk | kRefuseErrorCde | kRefuseParams | kRefuseTimeOut;
constexpr size_t kStandbyField = 33;
// What the group holds when the printer gives no usable delay or time (the printer's own numbers).
const char16_t kDefaultDelay[] = u"1800";
const char16_t kDefaultTime[] = u"600";

// Tells a broken transfer from a reply that came but cannot be used. The reader adds its own fail
// line just for the second kind.
bool IsFailure(ReplyClass result) {
    return result == ReplyClass::WriteFailed || result == ReplyClass::ReadFailed;
}

} // namespace

void GetStandbyInfo(quillon::ILogger* logger, const quillon::PrinterInstance* printer, quillon::IBidiCom* com,
                    quillon::ComRequest* request, IPrinterDataPublisher* publisher) {
    static const ReaderWords kWords = {u"DEBUG  ", u"GetStandbyInfo", u"utility::GetStandbyInfo"};
    CommandExchange exchange(logger, printer, com, request, kWords);
    exchange.LogLine(nullptr, nullptr, nullptr);
    bool passed = true;
    // In publishing order: delay switch, delay, stand-by switch, stand-by time, and "1" when both
    // switches are off.
    std::u16string items[5] = {u"0", kDefaultDelay, u"0", kDefaultTime, u"1"};
    try {
        // Delay switch: "E" enabled, "D" disabled.
        ReplyClass result = exchange.Run("Rsdc;1", u"info1", nullptr, kStandbyRefusals);
        if (result == ReplyClass::Value && (exchange.Reply() == "E" || exchange.Reply() == "D")) {
            items[0] = exchange.Reply() == "E" ? u"1" : u"0";
            exchange.LogPass(u"info1", nullptr);
        } else {
            items[0] = u"0";
            passed = false;
            if (!IsFailure(result)) {
                exchange.LogFail(u"info1", nullptr);
            }
        }

        // Delay: 0 or a number too long for the field means the default, which is no failure.
        int number = 0;
        result = exchange.Run("Rsdc;2", u"info2", nullptr, kStandbyRefusals);
        if (result == ReplyClass::Value && ScanNumber(exchange.Reply(), &number)) {
            std::u16string text;
            // A reply of "900" is stored as "900". A reply of "0" stores "1800" and leaves passed
            // untouched, whereas a reply that is no number stores "1800" and clears it.
            if (number != 0 && NumberText(number, kStandbyField, &text)) {
                items[1] = text;
                exchange.LogPass(u"info2", nullptr);
            } else {
                items[1] = kDefaultDelay;
            }
        } else {
            items[1] = kDefaultDelay;
            passed = false;
            if (!IsFailure(result)) {
                exchange.LogFail(u"info2", nullptr);
            }
        }

        // Stand-by time: 0 switches it off.
        result = exchange.Run("Rst", u"info34", nullptr, kStandbyRefusals);
        // One reply fills two items: "900" gives "1" and "900", and "0" gives "0" and "600". A
        // number that does not fit keeps the switch on with the default time, but counts as a
        // failure.
        if (result == ReplyClass::Value && ScanNumber(exchange.Reply(), &number)) {
            if (number == 0) {
                items[2] = u"0";
                items[3] = kDefaultTime;
                exchange.LogPass(u"info34", nullptr);
            } else {
                items[2] = u"1";
                std::u16string text;
                if (NumberText(number, kStandbyField, &text)) {
                    items[3] = text;
                    exchange.LogPass(u"info34", nullptr);
                } else {
                    items[3] = kDefaultTime;
                    passed = false;
                    exchange.LogFail(u"info34", nullptr);
                }
            }
        } else {
            items[2] = u"0";
            items[3] = kDefaultTime;
            passed = false;
            if (!IsFailure(result)) {
                exchange.LogFail(u"info34", nullptr);
            }
        }

        // Derived last, because it needs both switches settled: "0" and "0" give "1", and either
        // switch at "1" gives "0".
        items[4] = (items[0] != u"1" && items[2] != u"1") ? u"1" : u"0";
    } catch (...) {
        exchange.LogLine(u"Exception", nullptr, nullptr);
        // Items already read are dropped as well, so the published group is wholly the default set
        // and not a mix.
        items[0] = u"0";
        items[1] = kDefaultDelay;
        items[2] = u"0";
        items[3] = kDefaultTime;
        items[4] = u"1";
        passed = false;
    }
    if (publisher != nullptr) {
        std::vector<PrinterDataItem> publish;
        for (int i = 0; i < 5; ++i) {
            // Item numbers start at 1, so items[0] is published as number 1 and items[4] as number
            // 5.
            publish.push_back({i + 1, items[i]});
        }
        publisher->Publish(kGroupStandby, printer->GetName(), publish);
    }
    exchange.LogLine(nullptr, nullptr, passed ? u"pass" : u"fail");
}

} // namespace utility
