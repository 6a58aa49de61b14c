/*
 * Fills the identity record of a printer, either from the published group or by asking the printer
 * item by item. The item id, from 1 to 35, ties the parts together: id - 1 indexes both the
 * command table and the list of text fields, so the two must keep the same order. RunQuery picks
 * the source and hands over a working copy; on the direct way the body sends a command, judges the
 * answer and stores it. Two items leave that path: the port comes from the spooler, and the DHCP
 * item is a number.
 */
#include "properties/CoreServices/IDeviceCommunicationManager.h"
#include "PrinterInformationQueries.h"
#include "PrinterQuerySupport.h"

#include "printerdata/PrinterDataConstants.h"

#include "platform/PrinterApi.h"
#include "platform/WinError.h"

#include <vector>

namespace coreservices {

namespace {

// A text field of the record: where it is and how much it holds.
struct TextField {
    char16_t* field;
    size_t room;
};

// The identity items in item order with their commands (null: the spooler port, or the DHCP number) and
// whether their refusals include "OPT NOT AVAILABLE.".
struct IdentityItem {
    const char* command;
    bool optional;
};
// Only item 7 has a null command, so the loop must deal with it before it sends anything: a
// std::string cannot be built from a null pointer. Item 12, for example, is kItems[11], {"Rip;1",
// true}.
constexpr IdentityItem kItems[35] = {
    {"Rzp", false},       {"Rsn", false},       {"Rfv", false},       {"Rpws", true},       {"Rtp;a", false},
    {"Rkn", false},       {nullptr, false},     {"Rehn", true},       {"Rip", true},        {"Rmac;2", true},
    {"Rmip", true},       {"Rip;1", true},      {"Renm", true},       {"Regw", true},       {"Rews", true},
    {"Rstc;4", false},    {"Rstc;0", false},    {"Rstc;1", false},    {"Rstc;3", false},    {"Rstc;2", false},
    {"Rco;cl", false},    {"Rco;gcl", false},   {"Rksn", false},      {"Rflo;m", false},    {"Rcpu", false},
    {"Rauth", false},     {"Rwifi;all", true},  {"Rvtods", false},    {"Clcd;Rfv", true},   {"Clcd;Rbmp", true},
    {"Clam;1;Rfv", true}, {"Clam;2;Rfv", true}, {"Clam;1;Rsn", true}, {"Clam;2;Rsn", true}, {"Rmoo;m", false},
};
constexpr int kPortItem = 7;
constexpr int kDhcpItem = 12;
constexpr int kWifiItem = 27;
constexpr int kLastItem = 35;

constexpr Refusals kOptionalRefusals = {kRefusedOk, kRefusedCommand, kRefusedParameters, kRefusedOption,
                                        kRefusedTimeOut};

// Taking the array by reference keeps its length, so UIPrinterKit1 gives room 5: four characters
// and the terminator.
template <size_t N> TextField Field(char16_t (&field)[N]) {
    return TextField{field, N};
}

// The text field of item id (null for the DHCP number).
TextField TextOf(PrinterInfo& info, int id) {
    // The id must be from 1 to 35. Callers take item 12 out first, because its null field with
    // room 0 must not reach StoreText.
    const TextField fields[35] = {
        Field(info.UIPrinterZone),        Field(info.UIPrinterSN),        Field(info.UIPrinterFW),
        Field(info.UIPrinterRPWS),        Field(info.UIPrinterModel),     Field(info.UIPrinterKit2),
        Field(info.UIPrinterPort),        Field(info.UIPrinterHostname),  Field(info.UIPrinterIP),
        Field(info.UIPrinterMAC),         Field(info.UIPrinterMulticast), TextField{nullptr, 0},
        Field(info.UIPrinterSubMask),     Field(info.UIPrinterGateway),   Field(info.UIPrinterWinsSrv),
        Field(info.UIPrinterKit1),        Field(info.UIPrinterXYSmart),   Field(info.UIPrinterPLLW),
        Field(info.UIPrinterInsDuvo1),    Field(info.UIPrinterInsDuvo2),  Field(info.UIPrinterClean1),
        Field(info.UIPrinterClean2),      Field(info.UIPrinterFKeySN),    Field(info.UIPrinterFActSrc),
        Field(info.UIPrinterCpuNb),       Field(info.UIPrinterFAutKey),   Field(info.UIPrinterWifiAll),
        Field(info.UIPrinterRibbonState), Field(info.UIPrinterLcdFW),     Field(info.UIPrinterLcdBMP),
        Field(info.UIPrinterLam1FW),      Field(info.UIPrinterLam2FW),    Field(info.UIPrinterLam1SN),
        Field(info.UIPrinterLam2SN),      Field(info.UIPrinterCActSrc),
    };
    return fields[id - 1];
}

// The port of the printer's queue, cut to 128 characters; "<re>" when the spooler does not tell.
std::u16string SpoolerPort(const QString& printerName) {
    platform::PRINTER_DEFAULTSW defaults{u"RAW", nullptr, platform::PRINTER_ACCESS_USE};
    platform::PrinterHandle printer = nullptr;
    if (!platform::OpenPrinterW(WideName(printerName), &printer, &defaults)) {
        return kNotRead;
    }
    std::u16string port = kNotRead;
    uint32_t needed = 0;
    // The first call passes no buffer and is expected to fail, which tells the size needed; any
    // other outcome leaves "<re>".
    if (!platform::GetPrinterW(printer, 2, nullptr, 0, &needed) &&
        platform::GetLastError() == platform::kErrorInsufficientBuffer && needed > 0) {
        std::vector<uint8_t> buffer(needed, 0);
        if (platform::GetPrinterW(printer, 2, buffer.data(), needed, &needed)) {
            const auto* information = reinterpret_cast<const platform::PRINTER_INFO_2W*>(buffer.data());
            // pPortName is only valid while buffer lives, so the text is copied here. The cut to
            // 128 characters makes it fit the 129-unit field, where StoreText would otherwise put
            // "<re>" for a longer name.
            port = information->pPortName != nullptr ? std::u16string(information->pPortName) : u"";
            port = port.substr(0, 128);
        }
    }
    platform::ClosePrinter(printer);
    return port;
}

bool IdentityBody(IDeviceCommunicationManager& connection, const QString& printerName, PrinterInfo* info) {
    // Item 35 goes between items 24 and 25.
    std::vector<int> order;
    for (int id = 1; id <= 24; ++id) {
        order.push_back(id);
    }
    order.push_back(kLastItem);
    for (int id = 25; id < kLastItem; ++id) {
        order.push_back(id);
    }
    for (int id : order) {
        const IdentityItem& item = kItems[id - 1];
        if (id == kPortItem) {
            TextField field = TextOf(*info, id);
            StoreText(field.field, field.room, SpoolerPort(printerName));
            continue;
        }
        Refusals refusals = item.optional ? kOptionalRefusals : kBaseRefusals;
        std::string answer;
        bool accepted = false;
        if (id == kWifiItem) {
            bool sent = false;
            // With capacity 513 the answer is cut to 512 characters, just what the 513-unit field
            // holds beside its terminator. The default capacity would let a longer answer through,
            // and StoreText would turn it into "<re>".
            answer = ExchangeCommand(connection, item.command, &sent, 513);
            accepted = IsAccepted(sent, answer, refusals);
        } else {
            accepted = ReadAccepted(connection, item.command, &answer, refusals);
        }
        if (id == kDhcpItem) {
            // The || binds tighter than the ?:, so the number is 1 for an unaccepted answer as
            // well as for one containing "Auto", and 0 only for an accepted answer without it.
            info->UIPrinterDHCP = !accepted || Widen(answer).find(u"Auto") != std::u16string::npos ? 1 : 0;
            continue;
        }
        TextField field = TextOf(*info, id);
        StoreText(field.field, field.room, accepted ? Widen(answer) : kNotRead);
    }
    // Refused or unsent items are marked one by one with "<re>" and do not fail the body, so one
    // missing option does not cost the caller the other items.
    return true;
}

} // namespace

bool QueryPrinterInfo(quillonUI1::ILogger* logger, const QString& printerName, PrinterInfo* info,
                      bool fromPrinterData) {
    return RunQuery<PrinterInfo>(
        logger, printerName, info, PrinterInfo(), fromPrinterData, printerdata::kGroupIdentity, kLastItem,
        [](PrinterInfo& read, int id, const char16_t* text) {
            // WholeNumber turns a published text that is not a number into 0, whereas the record's
            // own default is 1.
            if (id == kDhcpItem) {
                read.UIPrinterDHCP = WholeNumber(text);
                return;
            }
            TextField field = TextOf(read, id);
            StoreText(field.field, field.room, text);
        },
        [&](IDeviceCommunicationManager& connection, PrinterInfo& read) {
            return IdentityBody(connection, printerName, &read);
        },
        [](PrinterInfo* read) { *read = PrinterInfo(); });
}

} // namespace coreservices
