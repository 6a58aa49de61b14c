/*
 * Collects five cleaning items from the printer and publishes them as one group. Four come from
 * numeric command replies, through ReadCounter or ReadNumber on a shared CommandExchange, and the
 * fifth from a bit of the printer status. An item that cannot be read gets a placeholder and the
 * remaining items are still read. The passed flag gathers the failures of the command steps; it
 * decides whether a lost session is checked for and which result is logged at the end.
 */
#include "PrinterInfo/CommandExchange.h"
#include "PrinterInfo/PrinterInfoReaders.h"

#include "Logger/ILogger.h"
#include "Printer/PrinterInstance.h"
#include "printerstatus/PrinterStatus.h"

namespace utility {

namespace {

constexpr unsigned kCleaningRefusals = kRefuseOk | kRefuseErrorCde | kRefuseParams | kRefuseTimeOut;
constexpr size_t kCleaningField = 33;
const char16_t kNoCount[] = u"/";

// One number step; logs its pass or fail line. False when no number came.
bool ReadNumber(CommandExchange& exchange, const char* command, const char16_t* step1, const char16_t* step2,
                int* number) {
    // A failed write or read returns without a line from this function; a reply that is no number
    // gets the fail line.
    const ReplyClass result = exchange.Run(command, step1, step2, kCleaningRefusals);
    if (result == ReplyClass::WriteFailed || result == ReplyClass::ReadFailed) {
        return false;
    }
    if (result == ReplyClass::Value && ScanNumber(exchange.Reply(), number)) {
        exchange.LogPass(step1, step2);
        return true;
    }
    exchange.LogFail(step1, step2);
    return false;
}

// A counter item: the number in decimal, "/" when unreadable or too long. False when it failed.
bool ReadCounter(CommandExchange& exchange, const char* command, const char16_t* step1, const char16_t* step2,
                 std::u16string* item) {
    int number = 0;
    // Two ways to fail: no number came, or its text does not fit the field. Both leave "/" in the
    // item.
    if (ReadNumber(exchange, command, step1, step2, &number) && NumberText(number, kCleaningField, item)) {
        return true;
    }
    *item = kNoCount;
    return false;
}

} // namespace

void GetCleaningInfo(quillon::ILogger* logger, const quillon::PrinterInstance* printer, quillon::IBidiCom* com,
                     quillon::ComRequest* request, IPrinterDataPublisher* publisher) {
    static const ReaderWords kWords = {u"DEBUG  ", u"GetCleaningInfo", u"utility::GetCleaningInfo"};
    CommandExchange exchange(logger, printer, com, request, kWords);
    exchange.LogLine(nullptr, nullptr, nullptr);
    bool passed = true;
    std::u16string items[5];
    try {
        // The &= keeps an earlier failure but still makes the call, so one unreadable counter does
        // not stop the next from being read.
        passed &= ReadCounter(exchange, "Rco;clp", u"Info1", u"1", &items[0]);

        // Cards since the last cleaning: r - s; when equal, the printer's count n tells "never cleaned" (0).
        items[1] = kNoCount;
        int r = 0;
        int s = 0;
        if (!ReadNumber(exchange, "Rco;r", u"Info2", u"2a", &r) ||
            !ReadNumber(exchange, "Rco;s", u"Info2", u"2b", &s)) {
            passed = false;
        } else {
            // Widened before subtracting because the difference can leave the int range:
            // 2147483647 - (-1) is 2147483648. With r = 120 and s = 100 the item becomes "20". A
            // negative difference keeps "/" and does not count as a failure.
            const long long d = static_cast<long long>(r) - s;
            if (d > 0) {
                const std::string digits = std::to_string(d);
                if (digits.size() + 1 <= kCleaningField) {
                    items[1].assign(digits.begin(), digits.end());
                }
            } else if (d == 0) {
                // With r and s both 50, n = 3 gives "0", while n = 0 keeps the "/".
                int n = 0;
                if (!ReadNumber(exchange, "Rco;n", u"Info2", u"3", &n)) {
                    passed = false;
                } else if (n != 0) {
                    items[1] = u"0";
                }
            }
        }

        passed &= ReadCounter(exchange, "Rco;n", u"Info3", nullptr, &items[2]);
        passed &= ReadCounter(exchange, "Rco;cnac", u"Info4", nullptr, &items[3]);

        quillon::PrinterStatus status(logger);
        status.Clear();
        const int32_t read = com->ReadStatus(request, &status, 0, 1, 1);
        // "2" stands for a status that could not be read. Otherwise bit 0x80 of byte 6 decides:
        // set gives "0", clear gives "1". An unread status does not clear passed.
        if (read == 0 || status.valid == 0) {
            items[4] = u"2";
        } else {
            items[4] = (status.rawStatus[6] & 0x80) != 0 ? u"0" : u"1";
        }
    } catch (...) {
        exchange.LogLine(u"Exception", nullptr, nullptr);
        // The four counters are dropped together, even those already read, while a status item
        // that was already set is kept.
        for (int i = 0; i < 4; ++i) {
            items[i] = kNoCount;
        }
        if (items[4].empty()) {
            items[4] = u"2";
        }
        passed = false;
    }
    // As the ribbon reader: refused for a session the printer no longer holds, nothing was read and nothing is
    // published over the counters.
    if (!passed && SessionTakenElsewhere(com, request)) {
        exchange.LogLine(u"session lost", nullptr, u"nothing published");
        return;
    }
    if (publisher != nullptr) {
        std::vector<PrinterDataItem> publish;
        for (int i = 0; i < 5; ++i) {
            // Item numbers start at 1, so items[0] is published as 1 and items[4] as 5.
            publish.push_back({i + 1, items[i]});
        }
        publisher->Publish(kGroupCleaning, printer->GetName(), publish);
    }
    exchange.LogLine(nullptr, nullptr, passed ? u"pass" : u"fail");
}

} // namespace utility
