/*
 * Reads the ribbon, option, cleaning and standby records of a printer. Each query gives RunQuery
 * three parts: a function that copies one published item into the record, a body that asks the
 * printer directly, and a function that sets the failure defaults. Both sources write to a working
 * copy, and the caller's record is replaced only at the end, so a body may stop halfway without
 * leaving a mixed record behind. The bodies differ in how they take a refused command: ribbon and
 * cleaning store a marker and go on, while standby reports failure.
 */
#include "PrinterInformationQueries.h"

#include "properties/CoreServices/IDeviceCommunicationManager.h"
#include "PrinterQuerySupport.h"

#include "printerdata/PrinterDataConstants.h"

#include <string>

namespace coreservices {

namespace {

template <size_t N> void Store(char16_t (&field)[N], const std::u16string& text) {
    StoreText(field, N, text);
}

// Ribbon

constexpr Refusals kRibbonRefusals = {kRefusedOk, kRefusedCommand, kRefusedRibbon, kRefusedParameters, kRefusedTimeOut};

// These defaults belong to a query that failed as a whole: type and capacity are 0 here, while a
// single number that could not be read is -1.
void RibbonDefaults(RibbonInfo* info) {
    *info = RibbonInfo();
    Store(info->UIRibbonCap1, u"0");
}

// Returns -1 both for a refused answer and for one that does not start with a number, so callers
// cannot tell the two apart.
int RibbonNumber(IDeviceCommunicationManager& connection, const char* command) {
    std::string answer;
    int value = -1;
    if (!ReadAccepted(connection, command, &answer, kRibbonRefusals) || !LeadingInteger(answer, &value)) {
        return -1;
    }
    return value;
}

template <size_t N>
void RibbonText(IDeviceCommunicationManager& connection, const char* command, char16_t (&field)[N]) {
    std::string answer;
    Store(field, ReadAccepted(connection, command, &answer, kRibbonRefusals) ? Widen(answer) : kNotRead);
}

bool RibbonBody(IDeviceCommunicationManager& connection, quillonUI1::ILogger* logger, const QString& printerName,
                RibbonInfo* info) {
    PrinterRawStatus status(logger);
    if (!ReadRawStatus(connection, logger, printerName, &status)) {
        return false;
    }
    // The bit works in reverse: a byte 5 of 0x10 gives brand 0, and a byte with that bit clear
    // gives brand 1.
    info->UIRibbonBrand = (status.GetStatusBytes()[5] & 0x10) == 0 ? 1 : 0;
    if (info->UIRibbonBrand == 0) {
        // With brand 0 no ribbon command is sent; each text becomes a single space and both
        // numbers -1. Two units fit every field listed, the smallest having room for 6.
        for (char16_t* field : {info->UIRibbonCode, info->UIRibbonCap1, info->UIRibbonIntCode, info->UIRibbonSN,
                                info->UIRibbonK7, info->UIRibbonLabel}) {
            field[0] = u' ';
            field[1] = u'\0';
        }
        info->UIRibbonType = -1;
        info->UIRibbonCap = -1;
        return true;
    }
    RibbonText(connection, "Rrt;ref", info->UIRibbonCode);
    info->UIRibbonType = RibbonNumber(connection, "Rrt;type");
    info->UIRibbonCap = RibbonNumber(connection, "Rrt;progress");
    std::string answer;
    int quantity = 0;
    if (ReadAccepted(connection, "Rrt;qty", &answer, kRibbonRefusals) && LeadingInteger(answer, &quantity)) {
        // The number is written afresh, so an answer of "0120 x" is stored as "120". The field
        // holds five characters; 123456 would be stored as "<re>".
        Store(info->UIRibbonCap1, Widen(std::to_string(quantity)));
    } else {
        Store(info->UIRibbonCap1, kNotRead);
    }
    RibbonText(connection, "Rrt;m3", info->UIRibbonIntCode);
    RibbonText(connection, "Rrt;kyvsn", info->UIRibbonSN);
    RibbonText(connection, "Rrt;k7", info->UIRibbonK7);
    RibbonText(connection, "Rrt;label", info->UIRibbonLabel);
    return true;
}

// Options: the field, its status byte and mask; the ninth is set when its bit is clear.
const struct {
    int byte;
    uint8_t mask;
    bool inverted;
} kOptionBits[10] = {
    {1, 0x02, false}, {3, 0x40, false},  {1, 0x40, false},  {1, 0x10, false}, {1, 0x80, false},
    {2, 0x02, false}, {17, 0x08, false}, {21, 0x80, false}, {3, 0x08, true},  {3, 0x02, false},
};

void OptionDefaults(OptionInfo* info) {
    // A fresh OptionInfo has empty texts, so "0" has to be written into every field here.
    for (auto& field : info->UIOptionInfo) {
        Store(field, u"0");
    }
}

// Cleaning and standby

void CleaningDefaults(CleaningInfo* info) {
    for (int i = 0; i < 4; ++i) {
        Store(info->UICleaningInfo[i], u"/");
    }
    // A status that was read gives "0" or "1" here, so "2" stands for a state that is not known;
    // the query's body uses the same value.
    Store(info->UICleaningInfo[4], u"2");
}

// The number an accepted answer begins with.
bool ReadNumber(IDeviceCommunicationManager& connection, const char* command, int* value) {
    std::string answer;
    return ReadAccepted(connection, command, &answer) && LeadingInteger(answer, value);
}

std::u16string NumberOrSlash(IDeviceCommunicationManager& connection, const char* command) {
    int value = 0;
    return ReadNumber(connection, command, &value) ? Widen(std::to_string(value)) : u"/";
}

// The countdown is the answer to "Rco;r" less the answer to "Rco;s": 1000 and 400 give "600". A
// negative difference gives "/", as does a failed read of either number.
std::u16string CleaningCountdown(IDeviceCommunicationManager& connection) {
    int r = 0;
    int s = 0;
    if (!ReadNumber(connection, "Rco;r", &r) || !ReadNumber(connection, "Rco;s", &s)) {
        return u"/";
    }
    // LeadingInteger limits each number to the int range, but their difference can still exceed
    // it, as INT_MAX less -1 does, so the subtraction is done in long long.
    long long d = static_cast<long long>(r) - s;
    if (d > 0) {
        return Widen(std::to_string(d));
    }
    if (d < 0) {
        return u"/";
    }
    // At a difference of exactly zero a third number decides: "0" when "Rco;n" gives a non-zero
    // number, "/" when it gives zero or cannot be read.
    int n = 0;
    return ReadNumber(connection, "Rco;n", &n) && n != 0 ? u"0" : u"/";
}

void StandbyDefaults(StandbyInfo* info) {
    // The fifth text agrees with the rule in StandbyBody, where items 1 and 3 both at "0" make
    // item 5 "1".
    const char16_t* defaults[5] = {u"0", u"", u"0", u"", u"1"};
    for (int i = 0; i < 5; ++i) {
        Store(info->UIStandbyInfo[i], defaults[i]);
    }
}

bool StandbyBody(IDeviceCommunicationManager& connection, StandbyInfo* info, bool standbyOnly) {
    // A failed read only clears result and the later steps still run. What they store is then
    // lost, because RunQuery overwrites the copy with StandbyDefaults when the body returns false.
    bool result = true;
    std::string answer;
    if (standbyOnly) {
        Store(info->UIStandbyInfo[0], u"0");
    } else {
        bool accepted = ReadAccepted(connection, "Rsdc;1", &answer);
        if (accepted && (answer == "E" || answer == "D")) {
            Store(info->UIStandbyInfo[0], answer == "E" ? u"1" : u"0");
        } else {
            result = false;
        }
        int delay = 0;
        if (ReadNumber(connection, "Rsdc;2", &delay)) {
            Store(info->UIStandbyInfo[1], Widen(std::to_string(delay)));
        } else {
            result = false;
        }
    }
    int n = 0;
    if (ReadNumber(connection, "Rst", &n)) {
        // One number fills two items: 15 gives "1" and "15", while 0 gives "0" and an empty text.
        Store(info->UIStandbyInfo[2], n != 0 ? u"1" : u"0");
        Store(info->UIStandbyInfo[3], n != 0 ? Widen(std::to_string(n)) : u"");
    } else {
        result = false;
    }
    bool anyOn = std::u16string(info->UIStandbyInfo[0]) == u"1" || std::u16string(info->UIStandbyInfo[2]) == u"1";
    // In a full refresh item 5 is "1" only when items 1 and 3 are both off. With standbyOnly it is
    // "0" whatever "Rst" answered.
    Store(info->UIStandbyInfo[4], standbyOnly || anyOn ? u"0" : u"1");
    return result;
}

} // namespace

bool QueryRibbonInfo(quillonUI1::ILogger* logger, const QString& printerName, RibbonInfo* info, bool fromPrinterData) {
    return RunQuery<RibbonInfo>(
        logger, printerName, info, RibbonInfo(), fromPrinterData, printerdata::kGroupRibbon, 9,
        [](RibbonInfo& read, int id, const char16_t* text) {
            std::u16string value = text;
            switch (id) {
            case 1:
                read.UIRibbonBrand = WholeNumber(text);
                break;
            case 2:
                Store(read.UIRibbonCode, value);
                break;
            case 3:
                // A published "<re>" becomes -1, the same value RibbonNumber gives on the direct
                // way, so both sources agree. Without this test WholeNumber would turn it into 0.
                read.UIRibbonType = value == kNotRead ? -1 : WholeNumber(text);
                break;
            case 4:
                read.UIRibbonCap = value == kNotRead ? -1 : WholeNumber(text);
                break;
            case 5:
                Store(read.UIRibbonCap1, value);
                break;
            case 6:
                Store(read.UIRibbonIntCode, value);
                break;
            case 7:
                Store(read.UIRibbonSN, value);
                break;
            case 8:
                Store(read.UIRibbonK7, value);
                break;
            default:
                Store(read.UIRibbonLabel, value);
                break;
            }
        },
        [&](IDeviceCommunicationManager& connection, RibbonInfo& read) {
            return RibbonBody(connection, logger, printerName, &read);
        },
        RibbonDefaults);
}

bool QueryPrinterOptionInfo(quillonUI1::ILogger* logger, const QString& printerName, OptionInfo* info,
                            bool fromPrinterData) {
    return RunQuery<OptionInfo>(
        logger, printerName, info, OptionInfo(), fromPrinterData, printerdata::kGroupOption, 10,
        [](OptionInfo& read, int id, const char16_t* text) { Store(read.UIOptionInfo[id - 1], text); },
        [&](IDeviceCommunicationManager& connection, OptionInfo& read) {
            PrinterRawStatus status(logger);
            if (!ReadRawStatus(connection, logger, printerName, &status)) {
                return false;
            }
            for (int i = 0; i < 10; ++i) {
                // An item is "1" when its bit differs from the inverted flag. With status byte 3
                // at 0x48, item 2 (mask 0x40) is "1", and item 9 (mask 0x08, inverted) is "0".
                bool set = (status.GetStatusBytes()[kOptionBits[i].byte] & kOptionBits[i].mask) != 0;
                Store(read.UIOptionInfo[i], set != kOptionBits[i].inverted ? u"1" : u"0");
            }
            return true;
        },
        OptionDefaults);
}

bool QueryPrinterCleaningInfo(quillonUI1::ILogger* logger, const QString& printerName, CleaningInfo* info,
                              bool fromPrinterData) {
    return RunQuery<CleaningInfo>(
        logger, printerName, info, CleaningInfo(), fromPrinterData, printerdata::kGroupCleaning, 5,
        [](CleaningInfo& read, int id, const char16_t* text) { Store(read.UICleaningInfo[id - 1], text); },
        [&](IDeviceCommunicationManager& connection, CleaningInfo& read) {
            // Refused commands only store "/" and leave body true; it takes an exception to clear
            // it. Items not reached by then keep the empty text of the fresh record.
            bool body = true;
            try {
                Store(read.UICleaningInfo[0], NumberOrSlash(connection, "Rco;clp"));
                Store(read.UICleaningInfo[1], CleaningCountdown(connection));
                Store(read.UICleaningInfo[2], NumberOrSlash(connection, "Rco;n"));
                Store(read.UICleaningInfo[3], NumberOrSlash(connection, "Rco;cnac"));
            } catch (...) {
                body = false;
            }
            // The status step runs whatever came before, and its success makes the query's.
            PrinterRawStatus status(logger);
            // Without a status the query still succeeds if the commands ran without an exception,
            // and item 5 is then "2". Only an exception together with a failed status makes the
            // body return false.
            if (!ReadRawStatus(connection, logger, printerName, &status)) {
                Store(read.UICleaningInfo[4], u"2");
                return body;
            }
            Store(read.UICleaningInfo[4], (status.GetStatusBytes()[6] & 0x80) != 0 ? u"0" : u"1");
            return true;
        },
        CleaningDefaults);
}

bool QueryPrinterStandbyInfo(quillonUI1::ILogger* logger, const QString& printerName, StandbyInfo* info,
                             bool fromPrinterData, bool standbyOnly) {
    // This test has to come before the call, because *info is read to build an argument and
    // RunQuery's own null test would be too late.
    if (info == nullptr) {
        return false;
    }
    // The working copy starts from the caller's record, not from a fresh one as in the other
    // queries. That is how item 2 keeps its value when standbyOnly skips it. The flag matters only
    // to the body: a published group is copied with all five items.
    return RunQuery<StandbyInfo>(
        logger, printerName, info, *info, fromPrinterData, printerdata::kGroupStandby, 5,
        [](StandbyInfo& read, int id, const char16_t* text) { Store(read.UIStandbyInfo[id - 1], text); },
        [&](IDeviceCommunicationManager& connection, StandbyInfo& read) {
            return StandbyBody(connection, &read, standbyOnly);
        },
        StandbyDefaults);
}

} // namespace coreservices
